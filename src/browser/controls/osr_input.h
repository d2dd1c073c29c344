#pragma once
// Input of the off-screen browser control: the engine's event flags of a
// mouse or key message, read from the message and the kit's key state
// (ui::GetKeyState: down = high bit, toggled = low bit). CefControl's message
// filter (osr_input.cc) builds the engine's events with them.
//
//   event.modifiers = comp::MouseModifiers(wparam);           // WM_MOUSEMOVE
//   key.modifiers = comp::KeyboardModifiers(wparam, lparam);  // WM_KEYDOWN

#include <cstdint>

#include "ui/window_message.h"

namespace comp {

// Shift, Control and the buttons from the message's MK_* flags; Alt, Num Lock
// and Caps Lock from the key state.
uint32_t MouseModifiers(ui::WPARAM wparam);

// wparam: the virtual key; lparam: the key message's lParam (bit 24 marks an
// extended key). Shift, Control, Alt and the locks from the key state, then
// the keypad and left/right flags of the key itself.
uint32_t KeyboardModifiers(ui::WPARAM wparam, ui::LPARAM lparam);

}  // namespace comp
