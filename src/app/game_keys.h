#pragma once
// The game window's shortcuts, in one table: which command a key press asks
// for. The window sees the keys before the page does (the kit's accelerator
// hook), so a page can neither take them away nor make them up.
//
//   Ctrl+M             mute or unmute the game
//   F12                save a screenshot of the game page
//   Ctrl+= / Ctrl++    zoom in (main keys or keypad)
//   Ctrl+-             zoom out
//   Ctrl+0             back to 100 %
//   F11                full screen on or off
//   Esc                leave full screen (only while full screen; else the page's)

#include <cstdint>

namespace app {

enum class GameCommand { kNone, kToggleMute, kScreenshot, kZoomIn, kZoomOut, kZoomReset, kToggleFullScreen,
                         kLeaveFullScreen };

// vk: the virtual-key code; the flags: modifiers held.
GameCommand GameCommandForKey(unsigned vk, bool ctrl, bool shift, bool alt, bool full_screen);
// Ctrl with the wheel: positive delta (away from the player) zooms in.
GameCommand GameCommandForWheel(int delta, bool ctrl);

}  // namespace app
