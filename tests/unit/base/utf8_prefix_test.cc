#include "base/string_util.h"

#include <gtest/gtest.h>

namespace {

std::u16string Prefix(std::string_view utf8, size_t max_units) {
  std::u16string out;
  base::AppendUTF8AsUTF16(utf8, &out, max_units);
  return out;
}

TEST(Utf8Prefix, DecodesAndCutsWithoutSplittingPairs) {
  struct Case {
    const char* name;
    std::string utf8;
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
    EXPECT_EQ(Prefix(c.utf8, c.max_units), c.expected);
  }
  std::u16string appended = u"x";
  base::AppendUTF8AsUTF16("yz", &appended);
  EXPECT_EQ(appended, u"xyz");
}

// The decoder widens ASCII in blocks of 4, 8 and 16 bytes, short texts with
// overlapping writes: a non-ASCII or invalid sequence at any offset of a
// block, or straddling two blocks, must decode as the one-character decoder
// reads it, with and without a unit limit. The ASCII letters differ from one
// another so that a block written to the wrong place shows.
TEST(Utf8Prefix, BlockFastPathMatchesCharacterDecoding) {
  const std::string inserts[] = {"\xC3\xA9", "\xE6\x8F\x90", "\xF0\x9F\x98\x80", "\xFF", "\xE6\x8F", "\xC3"};
  auto reference = [](const std::string& utf8, size_t max_units) {
    std::u16string out;
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    while (p < end) {
      size_t length;
      const char32_t cp = base::DecodeUTF8Char(p, end, &length);
      std::u16string unit = cp >= 0x10000 ? std::u16string{static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
                                                            static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))}
                                          : std::u16string(1, static_cast<char16_t>(cp));
      if (out.size() + unit.size() > max_units) break;
      out += unit;
      p += length;
    }
    return out;
  };
  for (size_t length = 0; length <= 40; ++length) {
    std::string ascii;
    std::u16string wide;
    for (size_t i = 0; i < length; ++i) {
      ascii += static_cast<char>('!' + i * 7 % 94);
      wide += static_cast<char16_t>(ascii.back());
    }
    EXPECT_EQ(base::UTF8ToUTF16(ascii), wide);
    for (const std::string& insert : inserts) {
      for (size_t at = 0; at <= length; ++at) {
        std::string text = ascii;
        text.insert(at, insert);
        for (size_t max_units : {std::u16string::npos, at, at + 1, length}) {
          SCOPED_TRACE(testing::Message() << "length " << length << " at " << at << " max " << max_units);
          EXPECT_EQ(Prefix(text, max_units), reference(text, max_units));
        }
      }
    }
  }
}

}  // namespace
