/*
 * Checks the two mappings between GDK keyvals and Windows virtual key codes on a US keyboard.
 * Several keyvals can share one code, so the reverse direction has to pick one of them. The tables
 * test each direction, and the last test ties them together over the codes 0 to 0xFF.
 */
#include "base/key_codes.h"

#include <gtest/gtest.h>

namespace {

using base::KeyvalFromVirtualKey;
using base::VirtualKey;
using base::VirtualKeyFromKeyval;

struct KeyCase {
  const char* name;
  unsigned keyval;
  // The expected code and its extended flag; code 0 means that the keyval has none.
  VirtualKey key;
};

// Keyvals as gdkkeysyms.h numbers them.
const KeyCase kKeyCases[] = {
    {"lower-case letter", 0x061 /* a */, {'A', false}},
    {"last capital", 0x05a /* Z */, {'Z', false}},
    {"digit", 0x039 /* 9 */, {'9', false}},
    {"shifted digit", 0x040 /* at */, {'2', false}},
    {"last function key", 0xffd5 /* F24 */, {0x87, false}},
    {"keypad digit", 0xffb3 /* KP_3 */, {0x63, false}},
    {"navigation key is extended", 0xff51 /* Left */, {0x25, true}},
    {"keypad navigation is not", 0xff96 /* KP_Left */, {0x25, false}},
    {"keypad Enter is extended Return", 0xff8d /* KP_Enter */, {0x0D, true}},
    {"right Control is extended", 0xffe4 /* Control_R */, {0x11, true}},
    {"AltGr is right Alt", 0xfe03 /* ISO_Level3_Shift */, {0x12, true}},
    {"back tab is Tab", 0xfe20 /* ISO_Left_Tab */, {0x09, false}},
    {"punctuation", 0x07c /* bar */, {0xDC, false}},
    {"space", 0x020, {0x20, false}},
    {"character without a code", 0x0e9 /* eacute */, {0, false}},
    {"no key", 0, {0, false}},
};

TEST(KeyCodes, KeyvalsGiveTheCodesOfAUSKeyboard) {
  for (const KeyCase& c : kKeyCases)
    EXPECT_EQ(VirtualKeyFromKeyval(c.keyval), c.key) << c.name;
}

struct CodeCase {
  const char* name;
  unsigned vk;
  unsigned keyval;
};

// Where keys share a code these cases fix which one wins: 0x0D gives 0xff0d and not keypad Enter's
// 0xff8d, though both map to 0x0D. A result of 0 means no key.
const CodeCase kCodeCases[] = {
    {"letter gives the lower-case key", 'Q', 0x071},
    {"digit", '0', 0x030},
    {"function key", 0x7B /* F12 */, 0xffc9},
    {"keypad digit", 0x69 /* NUMPAD9 */, 0xffb9},
    {"main block before keypad", 0x21 /* PRIOR */, 0xff55},
    {"Return before keypad Enter", 0x0D, 0xff0d},
    {"left of a pair", 0x10 /* SHIFT */, 0xffe1},
    {"Tab before back tab", 0x09, 0xff09},
    {"Delete", 0x2E, 0xffff},
    {"punctuation", 0xBA /* OEM_1 */, 0x03b},
    {"code without a key", 0x07, 0},
    {"past the function keys", 0x88, 0},
};

TEST(KeyCodes, CodesGiveTheirUnshiftedKey) {
  for (const CodeCase& c : kCodeCases)
    EXPECT_EQ(KeyvalFromVirtualKey(c.vk), c.keyval) << c.name;
}

// Only this direction can round-trip: the at sign gives the code of 2, and that code leads back to
// the digit.
TEST(KeyCodes, EveryCodeOfAKeyLeadsBackToThatCode) {
  for (unsigned vk = 0; vk < 0x100; ++vk) {
    const unsigned keyval = KeyvalFromVirtualKey(vk);
    if (keyval) {
      // Codes without a key are skipped, and only the code is compared, not the extended flag.
      EXPECT_EQ(VirtualKeyFromKeyval(keyval).vk, vk) << std::hex << vk;
    }
  }
}

}  // namespace
