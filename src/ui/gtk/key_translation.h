#pragma once
// GDK key events as the kit's key messages: virtual-key code, WM_KEYDOWN or
// WM_SYSKEYDOWN (Alt held) and their up forms, the lParam with repeat count,
// scan code and extended-key bit, and the UTF-16 characters typed.

#include <string>

#include "ui/window_message.h"

namespace ui {

struct KeyMessage {
  UINT message = 0;
  unsigned vk = 0;  // 0: a key the kit does not know
  LPARAM lparam = 0;
  std::u16string chars;  // WM_CHAR units for a key press
};

// keyval and state are GDK's; hardware_keycode the X key code.
KeyMessage TranslateKeyEvent(unsigned keyval, unsigned hardware_keycode, unsigned state, bool down);
// Keeps GetKeyState up to date: the key and its left/right variant, and the
// lock keys' toggles.
void UpdateKeyState(unsigned vk, unsigned keyval, unsigned state, bool down);
// Keeps GetKeyState's Shift, Control, Alt and lock keys equal to the state of
// a mouse event (a key pressed while another window had the focus shows here).
void UpdateModifierState(unsigned state);

}  // namespace ui
