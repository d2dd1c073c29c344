/*
 * Maps a key press or wheel step and its modifiers to a command without keeping state; the caller
 * supplies the full-screen state, which only Esc depends on.
 */
#include "app/game_keys.h"

#include "ui/window_message.h"

namespace app {

GameCommand GameCommandForKey(unsigned vk, bool ctrl, bool shift, bool alt, bool full_screen) {
  if (alt)
    return GameCommand::kNone;
  if (!ctrl) {
    if (shift)
      return GameCommand::kNone;
    switch (vk) {
      case ui::VK_F11: return GameCommand::kToggleFullScreen;
      case ui::VK_F12: return GameCommand::kScreenshot;
      case ui::VK_ESCAPE: return full_screen ? GameCommand::kLeaveFullScreen : GameCommand::kNone;
      default: return GameCommand::kNone;
    }
  }
  switch (vk) {
    case 'M': return shift ? GameCommand::kNone : GameCommand::kToggleMute;
    // Shift is ignored here, unlike for the other Ctrl keys, because '+' may need it.
    case ui::VK_OEM_PLUS:  // '=' and, with Shift, '+'
    case ui::VK_ADD: return GameCommand::kZoomIn;
    case ui::VK_OEM_MINUS:
    case ui::VK_SUBTRACT: return shift ? GameCommand::kNone : GameCommand::kZoomOut;
    case '0':
    case ui::VK_NUMPAD0: return shift ? GameCommand::kNone : GameCommand::kZoomReset;
    default: return GameCommand::kNone;
  }
}

GameCommand GameCommandForWheel(int delta, bool ctrl) {
  if (!ctrl || delta == 0)
    return GameCommand::kNone;
  // Only the sign counts: deltas of 120 and 360 both ask for one zoom step.
  return delta > 0 ? GameCommand::kZoomIn : GameCommand::kZoomOut;
}

}  // namespace app
