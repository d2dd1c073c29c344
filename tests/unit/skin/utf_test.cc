/*
 * Pins the conversions between UTF-8 and UTF-16: decoding can be limited to a number of units and
 * never leaves half a surrogate pair, and what is no valid text becomes U+FFFD in both directions.
 */
#include "skin/utf.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf, DecodesAndCutsWithoutSplittingPairs) {
  struct Case {
    const char* name;
    std::string utf8;
    // Counts UTF-16 units, not bytes: U+1F600 takes two units, so after "a" it fits a limit of 3
    // and is dropped whole at 2.
    size_t max_units;
    std::u16string expected;
  } cases[] = {
      {"long ASCII", std::string(37, 'a'), std::u16string::npos, std::u16string(37, u'a')},
      {"ASCII cut", "abcdefghijkl", 5, u"abcde"},
      {"ASCII then Chinese", "abcdefghij\xE6\x8F\x90", std::u16string::npos, u"abcdefghij\u63D0"},
      {"pair fits", "a\xF0\x9F\x98\x80", 3, u"a\U0001F600"},
      {"pair does not fit", "a\xF0\x9F\x98\x80" "b", 2, u"a"},
      {"invalid inside ASCII run", "abcdefgh\xFFijklmnop", std::u16string::npos, u"abcdefgh\uFFFDijklmnop"},
      {"zero units", "abc", 0, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ui::Utf8ToUtf16(c.utf8, c.max_units), c.expected);
  }
  std::u16string appended = u"x";
  ui::AppendUtf8AsUtf16("yz", &appended);
  EXPECT_EQ(appended, u"xyz");
}

TEST(Utf, EncodesLoneSurrogatesAsReplacement) {
  EXPECT_EQ(ui::Utf16ToUtf8(u"\u63D0\U0001F600"), "\xE6\x8F\x90\xF0\x9F\x98\x80");
  EXPECT_EQ(ui::Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"a"), "\xEF\xBF\xBD" "a");
  EXPECT_EQ(ui::Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

}  // namespace
