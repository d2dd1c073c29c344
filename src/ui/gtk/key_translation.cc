#include "ui/gtk/key_translation.h"

#include <gdk/gdk.h>

#include "base/key_codes.h"

namespace ui {
namespace {

// The table's code, else VK_PROCESSKEY for any other key that types a
// character (no code of its own, but it still types).
base::VirtualKey VirtualKey(unsigned keyval) {
  base::VirtualKey code = base::VirtualKeyFromKeyval(keyval);
  if (code.vk) return code;
  return {gdk_keyval_to_unicode(keyval) ? VK_PROCESSKEY : 0u, false};
}

}  // namespace

KeyMessage TranslateKeyEvent(unsigned keyval, unsigned hardware_keycode, unsigned state, bool down) {
  KeyMessage m;
  base::VirtualKey code = VirtualKey(keyval);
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
