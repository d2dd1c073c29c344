#include "ui/gtk/key_translation.h"

#include <gdk/gdk.h>

namespace ui {
namespace {

struct KeyCode {
  unsigned vk;
  bool extended;
};

KeyCode VirtualKey(unsigned keyval) {
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return {keyval - GDK_KEY_a + 'A', false};
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return {keyval - GDK_KEY_A + 'A', false};
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return {keyval - GDK_KEY_0 + '0', false};
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return {keyval - GDK_KEY_F1 + VK_F1, false};
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return {keyval - GDK_KEY_KP_0 + VK_NUMPAD0, false};
  switch (keyval) {
    case GDK_KEY_BackSpace: return {VK_BACK, false};
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: return {VK_TAB, false};
    case GDK_KEY_Clear: case GDK_KEY_KP_Begin: return {VK_CLEAR, false};
    case GDK_KEY_Return: return {VK_RETURN, false};
    case GDK_KEY_KP_Enter: return {VK_RETURN, true};
    case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: return {VK_SHIFT, false};
    case GDK_KEY_Control_L: return {VK_CONTROL, false};
    case GDK_KEY_Control_R: return {VK_CONTROL, true};
    case GDK_KEY_Alt_L: case GDK_KEY_Meta_L: return {VK_MENU, false};
    case GDK_KEY_Alt_R: case GDK_KEY_Meta_R: case GDK_KEY_ISO_Level3_Shift: return {VK_MENU, true};
    case GDK_KEY_Pause: return {VK_PAUSE, false};
    case GDK_KEY_Caps_Lock: return {VK_CAPITAL, false};
    case GDK_KEY_Escape: return {VK_ESCAPE, false};
    case GDK_KEY_space: return {VK_SPACE, false};
    // The block between the letters and the keypad sends extended keys;
    // the keypad's own versions (Num Lock off) do not.
    case GDK_KEY_Page_Up: return {VK_PRIOR, true};
    case GDK_KEY_Page_Down: return {VK_NEXT, true};
    case GDK_KEY_End: return {VK_END, true};
    case GDK_KEY_Home: return {VK_HOME, true};
    case GDK_KEY_Left: return {VK_LEFT, true};
    case GDK_KEY_Up: return {VK_UP, true};
    case GDK_KEY_Right: return {VK_RIGHT, true};
    case GDK_KEY_Down: return {VK_DOWN, true};
    case GDK_KEY_Insert: return {VK_INSERT, true};
    case GDK_KEY_Delete: return {VK_DELETE, true};
    case GDK_KEY_KP_Page_Up: return {VK_PRIOR, false};
    case GDK_KEY_KP_Page_Down: return {VK_NEXT, false};
    case GDK_KEY_KP_End: return {VK_END, false};
    case GDK_KEY_KP_Home: return {VK_HOME, false};
    case GDK_KEY_KP_Left: return {VK_LEFT, false};
    case GDK_KEY_KP_Up: return {VK_UP, false};
    case GDK_KEY_KP_Right: return {VK_RIGHT, false};
    case GDK_KEY_KP_Down: return {VK_DOWN, false};
    case GDK_KEY_KP_Insert: return {VK_INSERT, false};
    case GDK_KEY_KP_Delete: return {VK_DELETE, false};
    case GDK_KEY_Super_L: return {VK_LWIN, true};
    case GDK_KEY_Super_R: return {VK_RWIN, true};
    case GDK_KEY_KP_Multiply: return {VK_MULTIPLY, false};
    case GDK_KEY_KP_Add: return {VK_ADD, false};
    case GDK_KEY_KP_Separator: return {VK_SEPARATOR, false};
    case GDK_KEY_KP_Subtract: return {VK_SUBTRACT, false};
    case GDK_KEY_KP_Decimal: return {VK_DECIMAL, false};
    case GDK_KEY_KP_Divide: return {VK_DIVIDE, true};
    case GDK_KEY_Num_Lock: return {VK_NUMLOCK, true};
    case GDK_KEY_Scroll_Lock: return {VK_SCROLL, false};
    // US layout punctuation (VK_OEM_*).
    case GDK_KEY_semicolon: case GDK_KEY_colon: return {0xBA, false};
    case GDK_KEY_equal: case GDK_KEY_plus: return {0xBB, false};
    case GDK_KEY_comma: case GDK_KEY_less: return {0xBC, false};
    case GDK_KEY_minus: case GDK_KEY_underscore: return {0xBD, false};
    case GDK_KEY_period: case GDK_KEY_greater: return {0xBE, false};
    case GDK_KEY_slash: case GDK_KEY_question: return {0xBF, false};
    case GDK_KEY_grave: case GDK_KEY_asciitilde: return {0xC0, false};
    case GDK_KEY_bracketleft: case GDK_KEY_braceleft: return {0xDB, false};
    case GDK_KEY_backslash: case GDK_KEY_bar: return {0xDC, false};
    case GDK_KEY_bracketright: case GDK_KEY_braceright: return {0xDD, false};
    case GDK_KEY_apostrophe: case GDK_KEY_quotedbl: return {0xDE, false};
    default: break;
  }
  // Shifted digits and other symbols of the US layout.
  switch (keyval) {
    case GDK_KEY_exclam: return {'1', false};
    case GDK_KEY_at: return {'2', false};
    case GDK_KEY_numbersign: return {'3', false};
    case GDK_KEY_dollar: return {'4', false};
    case GDK_KEY_percent: return {'5', false};
    case GDK_KEY_asciicircum: return {'6', false};
    case GDK_KEY_ampersand: return {'7', false};
    case GDK_KEY_asterisk: return {'8', false};
    case GDK_KEY_parenleft: return {'9', false};
    case GDK_KEY_parenright: return {'0', false};
    default: break;
  }
  // Any other character key: no code of its own, but it still types.
  return {gdk_keyval_to_unicode(keyval) ? 0xE5u /* VK_PROCESSKEY */ : 0u, false};
}

}  // namespace

KeyMessage TranslateKeyEvent(unsigned keyval, unsigned hardware_keycode, unsigned state, bool down) {
  KeyMessage m;
  KeyCode code = VirtualKey(keyval);
  m.vk = code.vk;
  if (!m.vk) return m;
  const bool alt = (state & GDK_MOD1_MASK) != 0 || m.vk == VK_MENU;
  const bool sys = alt && !(state & GDK_CONTROL_MASK);
  m.message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // Repeat count 1, the scan code (X key codes are the PC set plus 8), the
  // extended-key bit; a release also has the previous-state and transition bits.
  uint32_t scan = hardware_keycode >= 8 ? (hardware_keycode - 8) & 0xFF : 0;
  uint32_t l = 1 | (scan << 16);
  if (code.extended) l |= static_cast<uint32_t>(kKeyExtendedBit);
  if (sys) l |= 1u << 29;
  if (!down) l |= (1u << 30) | (1u << 31);
  m.lparam = static_cast<LPARAM>(l);
  if (down && !(state & GDK_CONTROL_MASK)) {
    char32_t c = gdk_keyval_to_unicode(keyval);
    if (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter) c = U'\r';
    else if (keyval == GDK_KEY_BackSpace) c = 0x08;
    else if (keyval == GDK_KEY_Tab || keyval == GDK_KEY_ISO_Left_Tab) c = U'\t';
    else if (keyval == GDK_KEY_Escape) c = 0x1B;
    else if (keyval == GDK_KEY_Delete || keyval == GDK_KEY_KP_Delete) c = 0;
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      m.chars += static_cast<char16_t>(0xD800 + (c >> 10));
      m.chars += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else if (c != 0 && c < 0x10000 && (c < 0xD800 || c > 0xDFFF)) {
      m.chars += static_cast<char16_t>(c);
    }
  }
  return m;
}

void UpdateKeyState(unsigned vk, unsigned keyval, unsigned state, bool down) {
  SetKeyDown(vk, down);
  switch (keyval) {
    case GDK_KEY_Shift_L: SetKeyDown(VK_LSHIFT, down); break;
    case GDK_KEY_Shift_R: SetKeyDown(VK_RSHIFT, down); break;
    case GDK_KEY_Control_L: SetKeyDown(VK_LCONTROL, down); break;
    case GDK_KEY_Control_R: SetKeyDown(VK_RCONTROL, down); break;
    case GDK_KEY_Alt_L: case GDK_KEY_Meta_L: SetKeyDown(VK_LMENU, down); break;
    case GDK_KEY_Alt_R: case GDK_KEY_Meta_R: SetKeyDown(VK_RMENU, down); break;
    default: break;
  }
  // The modifier state of the event is what held before this key.
  if (vk != VK_SHIFT) SetKeyDown(VK_SHIFT, (state & GDK_SHIFT_MASK) != 0);
  if (vk != VK_CONTROL) SetKeyDown(VK_CONTROL, (state & GDK_CONTROL_MASK) != 0);
  if (vk != VK_MENU) SetKeyDown(VK_MENU, (state & GDK_MOD1_MASK) != 0);
  SetKeyToggled(VK_CAPITAL, (state & GDK_LOCK_MASK) != 0);
  SetKeyToggled(VK_NUMLOCK, (state & GDK_MOD2_MASK) != 0);
}

void UpdateModifierState(unsigned state) {
  struct Modifier {
    unsigned mask, vk, left, right;
  };
  static constexpr Modifier kModifiers[] = {{GDK_SHIFT_MASK, VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
                                            {GDK_CONTROL_MASK, VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
                                            {GDK_MOD1_MASK, VK_MENU, VK_LMENU, VK_RMENU}};
  for (const Modifier& m : kModifiers) {
    const bool down = (state & m.mask) != 0;
    if (down == ((GetKeyState(m.vk) & 0x8000) != 0)) continue;
    SetKeyDown(m.vk, down);
    // Released elsewhere: neither side is down any more.
    if (!down) {
      SetKeyDown(m.left, false);
      SetKeyDown(m.right, false);
    }
  }
  SetKeyToggled(VK_CAPITAL, (state & GDK_LOCK_MASK) != 0);
  SetKeyToggled(VK_NUMLOCK, (state & GDK_MOD2_MASK) != 0);
}

}  // namespace ui
