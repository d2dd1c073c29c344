/*
 * Translates between GDK key values and Windows virtual-key codes using two constant tables. Both
 * directions try kRanges first, where a key is found by its offset from the start of a run, and
 * then search kRows for single keys. Several keyvals can share one code, so the reverse direction
 * takes the first match and a round trip may return a different key. Table order therefore
 * matters: moving an entry can change what KeyvalFromVirtualKey answers.
 */
#include "base/key_codes.h"

namespace base {

namespace {

// GDK key values (gdkkeysyms.h) by their GDK names.
enum Keyval : unsigned {
  // For digits, letters, keypad digits and function keys only the two ends are named, since
  // kRanges covers what lies between.
  kSpace = 0x020, kExclam = 0x021, kQuotedbl = 0x022, kNumbersign = 0x023, kDollar = 0x024, kPercent = 0x025,
  kAmpersand = 0x026, kApostrophe = 0x027, kParenleft = 0x028, kParenright = 0x029, kAsterisk = 0x02a,
  kPlus = 0x02b, kComma = 0x02c, kMinus = 0x02d, kPeriod = 0x02e, kSlash = 0x02f, k0 = 0x030, k9 = 0x039,
  kColon = 0x03a, kSemicolon = 0x03b, kLess = 0x03c, kEqual = 0x03d, kGreater = 0x03e, kQuestion = 0x03f,
  kAt = 0x040, kA = 0x041, kZ = 0x05a, kBracketleft = 0x05b, kBackslash = 0x05c, kBracketright = 0x05d,
  kAsciicircum = 0x05e, kUnderscore = 0x05f, kGrave = 0x060, kLowerA = 0x061, kLowerZ = 0x07a,
  kBraceleft = 0x07b, kBar = 0x07c, kBraceright = 0x07d, kAsciitilde = 0x07e,
  // GTK usually reports Shift+Tab as ISO_Left_Tab and AltGr as ISO_Level3_Shift, so kRows maps
  // these to Tab and to the extended Alt.
  kISOLevel3Shift = 0xfe03, kISOLeftTab = 0xfe20,
  kBackSpace = 0xff08, kTab = 0xff09, kClear = 0xff0b, kReturn = 0xff0d, kPause = 0xff13, kScrollLock = 0xff14,
  kEscape = 0xff1b, kHome = 0xff50, kLeft = 0xff51, kUp = 0xff52, kRight = 0xff53, kDown = 0xff54,
  kPageUp = 0xff55, kPageDown = 0xff56, kEnd = 0xff57, kInsert = 0xff63, kNumLock = 0xff7f,
  kKPEnter = 0xff8d, kKPHome = 0xff95, kKPLeft = 0xff96, kKPUp = 0xff97, kKPRight = 0xff98, kKPDown = 0xff99,
  // KP_Begin is the keypad's 5 with Num Lock off, which Windows reports as VK_CLEAR.
  kKPPageUp = 0xff9a, kKPPageDown = 0xff9b, kKPEnd = 0xff9c, kKPBegin = 0xff9d, kKPInsert = 0xff9e,
  kKPDelete = 0xff9f, kKPMultiply = 0xffaa, kKPAdd = 0xffab, kKPSeparator = 0xffac, kKPSubtract = 0xffad,
  kKPDecimal = 0xffae, kKPDivide = 0xffaf, kKP0 = 0xffb0, kKP9 = 0xffb9, kF1 = 0xffbe, kF24 = 0xffd5,
  kShiftL = 0xffe1, kShiftR = 0xffe2, kControlL = 0xffe3, kControlR = 0xffe4, kCapsLock = 0xffe5,
  kMetaL = 0xffe7, kMetaR = 0xffe8, kAltL = 0xffe9, kAltR = 0xffea, kSuperL = 0xffeb, kSuperR = 0xffec,
  kDelete = 0xffff,
};

// Windows virtual-key codes.
enum Vk : unsigned {
  // These numbers overlap the keyvals above but mean other keys: 0x25 is kVkLeft here and kPercent
  // there. Letters and digits have no names because their codes equal the ASCII capitals and
  // digits, written as 'A' or '0' in the tables.
  kVkBack = 0x08, kVkTab = 0x09, kVkClear = 0x0C, kVkReturn = 0x0D, kVkShift = 0x10, kVkControl = 0x11,
  kVkMenu = 0x12, kVkPause = 0x13, kVkCapital = 0x14, kVkEscape = 0x1B, kVkSpace = 0x20, kVkPrior = 0x21,
  kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28,
  kVkInsert = 0x2D, kVkDelete = 0x2E, kVkLWin = 0x5B, kVkRWin = 0x5C, kVkNumpad0 = 0x60, kVkMultiply = 0x6A,
  kVkAdd = 0x6B, kVkSeparator = 0x6C, kVkSubtract = 0x6D, kVkDecimal = 0x6E, kVkDivide = 0x6F, kVkF1 = 0x70,
  kVkNumLock = 0x90, kVkScroll = 0x91,
  // US layout punctuation (VK_OEM_*).
  kVkOem1 = 0xBA, kVkOemPlus = 0xBB, kVkOemComma = 0xBC, kVkOemMinus = 0xBD, kVkOemPeriod = 0xBE,
  kVkOem2 = 0xBF, kVkOem3 = 0xC0, kVkOem4 = 0xDB, kVkOem5 = 0xDC, kVkOem6 = 0xDD, kVkOem7 = 0xDE,
};

// One keyval and its code. Both characters on a US key share a code, so kSemicolon and kColon each
// give 0xBA; the unshifted one is listed first and wins in reverse.
struct Row {
  unsigned keyval;
  unsigned vk;
  // Tells apart keys that share a code: Return and keypad Enter are both 0x0D, but only keypad
  // Enter is extended. The two Shift keys are both false, so this flag does not separate them.
  bool extended;
};

// Keys outside the letter, digit and function-key ranges. The first row of a
// code is the key KeyvalFromVirtualKey gives.
constexpr Row kRows[] = {
    {kBackSpace, kVkBack, false},     {kTab, kVkTab, false},          {kISOLeftTab, kVkTab, false},
    {kClear, kVkClear, false},        {kKPBegin, kVkClear, false},    {kReturn, kVkReturn, false},
    {kKPEnter, kVkReturn, true},      {kShiftL, kVkShift, false},     {kShiftR, kVkShift, false},
    {kControlL, kVkControl, false},   {kControlR, kVkControl, true},  {kAltL, kVkMenu, false},
    {kMetaL, kVkMenu, false},         {kAltR, kVkMenu, true},         {kMetaR, kVkMenu, true},
    {kISOLevel3Shift, kVkMenu, true}, {kPause, kVkPause, false},      {kCapsLock, kVkCapital, false},
    {kEscape, kVkEscape, false},      {kSpace, kVkSpace, false},
    // The block between the letters and the keypad sends extended keys; the
    // keypad's own versions (Num Lock off) do not.
    {kPageUp, kVkPrior, true},        {kPageDown, kVkNext, true},     {kEnd, kVkEnd, true},
    {kHome, kVkHome, true},           {kLeft, kVkLeft, true},         {kUp, kVkUp, true},
    {kRight, kVkRight, true},         {kDown, kVkDown, true},         {kInsert, kVkInsert, true},
    {kDelete, kVkDelete, true},       {kKPPageUp, kVkPrior, false},   {kKPPageDown, kVkNext, false},
    {kKPEnd, kVkEnd, false},          {kKPHome, kVkHome, false},      {kKPLeft, kVkLeft, false},
    {kKPUp, kVkUp, false},            {kKPRight, kVkRight, false},    {kKPDown, kVkDown, false},
    {kKPInsert, kVkInsert, false},    {kKPDelete, kVkDelete, false},  {kSuperL, kVkLWin, true},
    {kSuperR, kVkRWin, true},         {kKPMultiply, kVkMultiply, false}, {kKPAdd, kVkAdd, false},
    {kKPSeparator, kVkSeparator, false}, {kKPSubtract, kVkSubtract, false}, {kKPDecimal, kVkDecimal, false},
    {kKPDivide, kVkDivide, true},     {kNumLock, kVkNumLock, true},   {kScrollLock, kVkScroll, false},
    {kSemicolon, kVkOem1, false},     {kColon, kVkOem1, false},       {kEqual, kVkOemPlus, false},
    {kPlus, kVkOemPlus, false},       {kComma, kVkOemComma, false},   {kLess, kVkOemComma, false},
    {kMinus, kVkOemMinus, false},     {kUnderscore, kVkOemMinus, false}, {kPeriod, kVkOemPeriod, false},
    {kGreater, kVkOemPeriod, false},  {kSlash, kVkOem2, false},       {kQuestion, kVkOem2, false},
    {kGrave, kVkOem3, false},         {kAsciitilde, kVkOem3, false},  {kBracketleft, kVkOem4, false},
    {kBraceleft, kVkOem4, false},     {kBackslash, kVkOem5, false},   {kBar, kVkOem5, false},
    {kBracketright, kVkOem6, false},  {kBraceright, kVkOem6, false},  {kApostrophe, kVkOem7, false},
    {kQuotedbl, kVkOem7, false},
    // Shifted digits of the US layout.
    {kExclam, '1', false},            {kAt, '2', false},              {kNumbersign, '3', false},
    {kDollar, '4', false},            {kPercent, '5', false},         {kAsciicircum, '6', false},
    {kAmpersand, '7', false},         {kAsterisk, '8', false},        {kParenleft, '9', false},
    {kParenright, '0', false},
};

// Keys whose codes run in step with their keyvals.
struct Range {
  // Both ends are inclusive, and the codes must rise by one with each keyval across the whole run.
  unsigned first_keyval;
  unsigned last_keyval;
  // The last code is implied by the length: F1 to F24 is 24 keys, so 0x70 runs to 0x87, short of
  // kVkNumLock at 0x90.
  unsigned first_vk;
};

// The first range of a code is the one KeyvalFromVirtualKey uses.
constexpr Range kRanges[] = {
    {kLowerA, kLowerZ, 'A'}, {kA, kZ, 'A'}, {k0, k9, '0'}, {kF1, kF24, kVkF1}, {kKP0, kKP9, kVkNumpad0},
};

}  // namespace

// Upper and lower case give the same code, so the Shift state has to come from elsewhere: 'q' is
// 0x71 - 0x61 + 0x41 = 0x51, and 'Q' is 0x51 too. Keys found in a range are reported as not
// extended.
VirtualKey VirtualKeyFromKeyval(unsigned keyval) {
  for (const Range& range : kRanges) {
    if (keyval >= range.first_keyval && keyval <= range.last_keyval)
      return {keyval - range.first_keyval + range.first_vk, false};
  }
  // No keyval is in both tables, so for this direction the order of the two searches does not
  // affect the result.
  for (const Row& row : kRows) {
    if (row.keyval == keyval)
      return {row.vk, row.extended};
  }
  // An unknown keyval yields a value-initialised VirtualKey.
  return {};
}

// The extended flag is not an input, so keypad variants collapse: 0x0D gives kReturn, never
// kKPEnter, and 0x25 gives kLeft, never kKPLeft.
unsigned KeyvalFromVirtualKey(unsigned vk) {
  for (const Range& range : kRanges) {
    // The upper bound is derived from the keyval run's length. Code 0x41 matches the lowercase
    // range first and gives 0x61, so capitals are not returned.
    if (vk >= range.first_vk && vk <= range.first_vk + (range.last_keyval - range.first_keyval))
      return vk - range.first_vk + range.first_keyval;
  }
  // The ranges must be searched before these rows: '1' also appears here beside kExclam, and a row
  // match would turn the digit into '!'.
  for (const Row& row : kRows) {
    if (row.vk == vk)
      return row.keyval;
  }
  // Zero is unambiguous as "no key", since the smallest keyval in either table is 0x20.
  return 0;
}

}  // namespace base
