/*
 * Feeds an off-screen browser, which has no window of its own to receive input, from the messages
 * of the host window. MessageHandler drops out early unless the control is visible, enabled and
 * has both a browser and a window; it then turns mouse points into view coordinates and keys into
 * engine events, using the two modifier functions for the flags. The handled flag decides whether
 * the kit still gets the message: mouse moves, presses and releases leave it false, while wheel
 * and key events sent to the page set it.
 */
#include "browser/controls/osr_input.h"

#include "browser/controls/cef_control.h"
#include "ui/window.h"

namespace comp {

namespace {

// The high bit of the key state means the key is down, the low bit that it is toggled on. Caps
// Lock can therefore be on without being held, which is why the two tests are separate.
bool IsKeyDown(unsigned vk) { return (ui::GetKeyState(vk) & 0x8000) != 0; }
bool IsKeyToggled(unsigned vk) { return (ui::GetKeyState(vk) & 1) != 0; }

// Left wins when both sides are held; with neither down no side flag is added.
uint32_t LeftOrRight(unsigned left_vk, unsigned right_vk) {
  if (IsKeyDown(left_vk))
    return engine::kEventFlagIsLeft;
  if (IsKeyDown(right_vk))
    return engine::kEventFlagIsRight;
  return 0;
}

}  // namespace

// Mouse messages carry Shift, Control and the buttons in wparam, but not Alt or the lock keys, so
// those are read from the keyboard state. A left drag with Shift held has MK_LBUTTON and MK_SHIFT
// set and yields the flags for both, plus any lock that is on.
uint32_t MouseModifiers(ui::WPARAM wparam) {
  uint32_t modifiers = 0;
  if (wparam & ui::MK_SHIFT)
    modifiers |= engine::kEventFlagShiftDown;
  if (wparam & ui::MK_CONTROL)
    modifiers |= engine::kEventFlagControlDown;
  if (IsKeyDown(ui::VK_MENU))
    modifiers |= engine::kEventFlagAltDown;
  if (wparam & ui::MK_LBUTTON)
    modifiers |= engine::kEventFlagLeftMouseButton;
  if (wparam & ui::MK_MBUTTON)
    modifiers |= engine::kEventFlagMiddleMouseButton;
  if (wparam & ui::MK_RBUTTON)
    modifiers |= engine::kEventFlagRightMouseButton;
  if (IsKeyToggled(ui::VK_NUMLOCK))
    modifiers |= engine::kEventFlagNumLockOn;
  if (IsKeyToggled(ui::VK_CAPITAL))
    modifiers |= engine::kEventFlagCapsLockOn;
  return modifiers;
}

// Here wparam is the key and not a set of button bits, so Shift and Control also come from the
// keyboard state. The switch then adds where the key sits: on the keypad, or on the left or right
// side.
uint32_t KeyboardModifiers(ui::WPARAM wparam, ui::LPARAM lparam) {
  uint32_t modifiers = 0;
  if (IsKeyDown(ui::VK_SHIFT))
    modifiers |= engine::kEventFlagShiftDown;
  if (IsKeyDown(ui::VK_CONTROL))
    modifiers |= engine::kEventFlagControlDown;
  if (IsKeyDown(ui::VK_MENU))
    modifiers |= engine::kEventFlagAltDown;
  if (IsKeyToggled(ui::VK_NUMLOCK))
    modifiers |= engine::kEventFlagNumLockOn;
  if (IsKeyToggled(ui::VK_CAPITAL))
    modifiers |= engine::kEventFlagCapsLockOn;

  // The extended bit tells apart keys that share one virtual code. Its meaning flips between the
  // cases below: set, it marks the keypad's Enter; clear, it marks the keypad's arrows, Home or
  // Insert.
  const bool extended = (lparam & ui::kKeyExtendedBit) != 0;
  switch (wparam) {
    case ui::VK_RETURN:
      // The keypad's Enter is the extended one.
      if (extended)
        modifiers |= engine::kEventFlagIsKeyPad;
      break;
    case ui::VK_INSERT:
    case ui::VK_DELETE:
    case ui::VK_HOME:
    case ui::VK_END:
    case ui::VK_PRIOR:
    case ui::VK_NEXT:
    case ui::VK_UP:
    case ui::VK_DOWN:
    case ui::VK_LEFT:
    case ui::VK_RIGHT:
      // The dedicated block's keys are extended; the keypad's are not.
      if (!extended)
        modifiers |= engine::kEventFlagIsKeyPad;
      break;
    case ui::VK_NUMLOCK:
    case ui::VK_NUMPAD0:
    case ui::VK_NUMPAD0 + 1:
    case ui::VK_NUMPAD0 + 2:
    case ui::VK_NUMPAD0 + 3:
    case ui::VK_NUMPAD0 + 4:
    case ui::VK_NUMPAD0 + 5:
    case ui::VK_NUMPAD0 + 6:
    case ui::VK_NUMPAD0 + 7:
    case ui::VK_NUMPAD0 + 8:
    case ui::VK_NUMPAD0 + 9:
    case ui::VK_DIVIDE:
    case ui::VK_MULTIPLY:
    case ui::VK_SUBTRACT:
    case ui::VK_ADD:
    case ui::VK_DECIMAL:
    case ui::VK_CLEAR:
      modifiers |= engine::kEventFlagIsKeyPad;
      break;
    case ui::VK_SHIFT:
      modifiers |= LeftOrRight(ui::VK_LSHIFT, ui::VK_RSHIFT);
      break;
    case ui::VK_CONTROL:
      modifiers |= LeftOrRight(ui::VK_LCONTROL, ui::VK_RCONTROL);
      break;
    case ui::VK_MENU:
      modifiers |= LeftOrRight(ui::VK_LMENU, ui::VK_RMENU);
      break;
    case ui::VK_LWIN:
      modifiers |= engine::kEventFlagIsLeft;
      break;
    case ui::VK_RWIN:
      modifiers |= engine::kEventFlagIsRight;
      break;
    default:
      break;
  }
  return modifiers;
}

// The host window's messages, before the kit sees them. Mouse points are the
// window's client coordinates; the page gets them relative to the control.
ui::LRESULT CefControl::MessageHandler(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) {
  // Starts false so that each early return leaves the message to the kit.
  handled = false;
  if (!IsVisible() || !IsInternVisible() || !IsEnabled())
    return 0;
  auto host = browser_handler ? browser_handler->CurrentHost() : nullptr;
  ui::Window* window = GetWindow();
  if (!host || !window)
    return 0;

  const ui::UiRect& rc = GetPos();
  // The coordinates are signed, since a point can lie left of or above the client area during a
  // capture.
  const ui::UiPoint point{ui::GetXLParam(lparam), ui::GetYLParam(lparam)};
  const bool inside = rc.Contains(point);
  // With the control at left 200, top 50, the client point 260, 90 becomes 60, 40 in the page.
  // Points outside the control are not clamped and may come out negative.
  auto view_event = [&](ui::UiPoint p) {
    engine::MouseEvent event;
    event.x = p.x - rc.left;
    event.y = p.y - rc.top;
    event.modifiers = MouseModifiers(wparam);
    return event;
  };

  switch (msg) {
    case ui::WM_MOUSEMOVE:
      // While the window holds the capture, moves outside the control still reach the page, so a
      // drag or text selection can continue past its edge.
      if (inside || window->IsCaptured())
        host->SendMouseMoveEvent(view_event(point), false);
      return 0;

    case ui::WM_LBUTTONDOWN:
    case ui::WM_RBUTTONDOWN:
    case ui::WM_MBUTTONDOWN: {
      if (!inside)
        return 0;
      // Key messages are forwarded only while the control is focused, so a press in the page has
      // to take the focus first.
      SetFocus();
      const auto button = msg == ui::WM_LBUTTONDOWN   ? engine::MouseButtonType::kLeft
                          : msg == ui::WM_RBUTTONDOWN ? engine::MouseButtonType::kRight
                                                      : engine::MouseButtonType::kMiddle;
      host->SendMouseClickEvent(view_event(point), button, false, 1);
      return 0;
    }

    case ui::WM_LBUTTONUP:
    case ui::WM_RBUTTONUP:
    case ui::WM_MBUTTONUP: {
      // A release outside the control is passed on during a capture; without it the page would go
      // on believing the button is held.
      if (!inside && !window->IsCaptured())
        return 0;
      // Every release, the right button's too, is at the view point where the
      // page saw the press (a context menu opens where the mouse is).
      const auto button = msg == ui::WM_LBUTTONUP   ? engine::MouseButtonType::kLeft
                          : msg == ui::WM_RBUTTONUP ? engine::MouseButtonType::kRight
                                                    : engine::MouseButtonType::kMiddle;
      host->SendMouseClickEvent(view_event(point), button, true, 1);
      return 0;
    }

    case ui::WM_LBUTTONDBLCLK:
    case ui::WM_RBUTTONDBLCLK:
    case ui::WM_MBUTTONDBLCLK:
      if (!inside)
        return 0;
      host->SendMouseClickEvent(view_event(point), engine::MouseButtonType::kLeft, false, 2);
      handled = true;
      return 0;

    case ui::WM_MOUSEWHEEL: {
      // A screen point: only for the window on top there.
      ui::UiPoint client;
      // Wheel messages carry screen coordinates, unlike the other mouse messages, so the inside
      // test above does not apply; the converted client point is used both for the hit test and
      // for the event.
      if (!window->ClientPointUnder(point, &client) || !rc.Contains(client))
        return 0;
      const int delta = ui::GetWheelDelta(wparam);
      // Shift turns the wheel sideways: one notch of 120 is sent as 120, 0 with Shift and as 0,
      // 120 without.
      if (ui::GetKeyState(ui::VK_SHIFT) & 0x8000)
        host->SendMouseWheelEvent(view_event(client), delta, 0);
      else
        host->SendMouseWheelEvent(view_event(client), 0, delta);
      handled = true;
      return 0;
    }

    case ui::WM_MOUSELEAVE:
      if (!inside)
        return 0;
      host->SendMouseMoveEvent(view_event(point), true);
      handled = true;
      return 0;

    case ui::WM_CANCELMODE:
    case ui::WM_CAPTURECHANGED:
      // Tells the page that the capture has ended, so that it does not wait for a release that may
      // never arrive. No position is needed, hence no inside test.
      host->SendCaptureLostEvent();
      handled = true;
      return 0;

    case ui::WM_SETCURSOR: {
      // Over the page the window keeps the cursor the page asked for.
      ui::UiPoint cursor;
      if (!window->GetCursorClientPos(&cursor) || !rc.Contains(cursor))
        return 0;
      // Marked handled so that the kit does not set a cursor of its own; the default procedure's
      // result is returned as the answer.
      handled = true;
      return window->DefWindowProc(msg, wparam, lparam);
    }

    case ui::WM_KEYDOWN:
    case ui::WM_KEYUP:
    case ui::WM_CHAR:
    case ui::WM_SYSKEYDOWN:
    case ui::WM_SYSKEYUP:
    case ui::WM_SYSCHAR: {
      // Keys follow the focus, not the mouse position; without the focus they stay with the kit.
      if (!IsFocused())
        return 0;
      engine::KeyEvent event;
      if (msg == ui::WM_KEYDOWN || msg == ui::WM_SYSKEYDOWN)
        event.type = engine::KeyEventType::kRawKeyDown;
      else if (msg == ui::WM_KEYUP || msg == ui::WM_SYSKEYUP)
        event.type = engine::KeyEventType::kKeyUp;
      else
        event.type = engine::KeyEventType::kChar;
      // For the character messages wparam holds the character and not a virtual key, so this field
      // carries the text typed. The whole lparam goes along as the native code, with its repeat
      // count and scan code.
      event.windows_key_code = static_cast<int>(wparam);
      event.native_key_code = static_cast<int>(lparam);
      event.is_system_key = msg == ui::WM_SYSKEYDOWN || msg == ui::WM_SYSKEYUP || msg == ui::WM_SYSCHAR;
      event.modifiers = KeyboardModifiers(wparam, lparam);
      host->SendKeyEvent(event);
      handled = true;
      return 0;
    }

    default:
      return 0;
  }
}

}  // namespace comp
