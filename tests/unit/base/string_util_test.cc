/*
 * Runs the string conversions and checks of base::string_util against tables of inputs and exact
 * outputs. The UTF-8 table feeds decoding in both error modes and the two validity checks, so they
 * have to agree on each row. Other tests slide one special character through texts of many
 * lengths, because a fast path working in blocks can go wrong at one offset only. The remaining
 * tests cover plain JSON strings, JSON literals, code pages, case folding and replacement. No
 * state passes from one test to another.
 */
#include "base/string_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using base::InvalidUtf8;

struct Utf8Case {
  const char* name;
  // Held as std::string and not as a char pointer, so that a row can carry a NUL: the "embedded
  // nul" row passes the length 3 explicitly.
  std::string input;
  std::u16string replaced;  // expected in replacement mode
  bool valid;               // false: empty result in strict mode
};

// The number of U+FFFD in a row is part of the contract. A sequence cut short gives one for all
// its bytes: E4 BD gives one. A byte that cannot follow its lead ends the sequence at once, and
// each stray continuation counts by itself: 80 may not follow E0, so E0 80 AF gives three.
const Utf8Case kUtf8Cases[] = {
    {"empty", "", u"", true},
    {"ascii", "abc", u"abc", true},
    {"embedded nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3), true},
    {"two bytes", "\xC3\xA9", u"\u00E9", true},
    {"three bytes", "\xE4\xBD\xA0\xE5\xA5\xBD", u"你好", true},
    {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600", true},
    {"last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
    {"last before surrogates", "\xED\x9F\xBF", u"\uD7FF", true},
    {"first after surrogates", "\xEE\x80\x80", u"\uE000", true},
    {"lone continuation", "a\x80z", u"a\uFFFDz", false},
    {"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD", false},
    {"overlong C1", "\xC1\xBF", u"\uFFFD\uFFFD", false},
    {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
    {"overlong four bytes", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"surrogate high", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"surrogate low", "\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD", false},
    {"above 10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"lead F5", "\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"lead FF", "\xFF", u"\uFFFD", false},
    {"truncated two bytes at end", "a\xC3", u"a\uFFFD", false},
    {"truncated three bytes at end", "\xE4\xBD", u"\uFFFD", false},
    {"truncated four bytes at end", "\xF0\x9F\x98", u"\uFFFD", false},
    {"truncated then ascii", "\xE4\xBDz", u"\uFFFDz", false},
    {"truncated then valid", "\xF0\x9F\xE4\xBD\xA0", u"\uFFFD你", false},
    {"valid around invalid", "\xE4\xBD\xA0\xFE\xE5\xA5\xBD", u"你\uFFFD好", false},
};

TEST(StringUtil, UTF8ToUTF16FollowsWellFormedSequences) {
  for (const Utf8Case& c : kUtf8Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base::UTF8ToUTF16(c.input, InvalidUtf8::kReplacement), c.replaced);
    // Strict mode returns the same empty text for invalid input and for the valid empty row, so
    // only the IsValidUTF8 check tells those two apart.
    EXPECT_EQ(base::UTF8ToUTF16(c.input, InvalidUtf8::kEmpty), c.valid ? c.replaced : u"");
    EXPECT_EQ(base::IsValidUTF8(c.input), c.valid);
    // NUL is well-formed UTF-8 (U+0000), so the "embedded nul" row is the one where the two
    // validity checks differ.
    const bool has_nul = c.input.find('\0') != std::string::npos;
    EXPECT_EQ(base::IsValidUTF8WithoutNul(c.input), c.valid && !has_nul);
    // The same sequence after runs of ASCII long enough for block checks, of
    // one and of several blocks at once, and with ASCII after it.
    for (size_t run : {37, 130}) {
      // 37 is 2 * 16 + 5 and 130 is 2 * 64 + 2, so the sequence starts a few bytes into a block,
      // after whole blocks of plain ASCII.
      const std::string padded = std::string(run, 'a') + c.input;
      EXPECT_EQ(base::IsValidUTF8(padded), c.valid) << run;
      // A truncated sequence stays invalid here because 'b' is not a continuation byte and cannot
      // complete it.
      EXPECT_EQ(base::IsValidUTF8(padded + std::string(run, 'b')), c.valid) << run;
      EXPECT_EQ(base::IsValidUTF8WithoutNul(padded + std::string(run, 'b')), c.valid && !has_nul) << run;
      // Called without a mode, which pins replacement as the default.
      EXPECT_EQ(base::UTF8ToUTF16(padded), std::u16string(run, u'a') + c.replaced) << run;
    }
  }
}

TEST(StringUtil, ValidUTF8WithoutNulHasNoNulByteAnywhere) {
  // A NUL at every place of texts around the sizes checked at once (16 and
  // 64 bytes), among ASCII and after a sequence beyond it.
  for (const std::string& head : {std::string(), std::string("\xE4\xBD\xA0")}) {
    // The sizes lie on and next to 16, 64 and 128. The three-byte head shifts them, so that 63
    // becomes a text of 66 bytes.
    for (size_t size : {1, 15, 16, 17, 63, 64, 65, 128, 129}) {
      std::string text = head + std::string(size, 'x');
      EXPECT_TRUE(base::IsValidUTF8WithoutNul(text)) << size;
      for (size_t at = 0; at < text.size(); ++at) {
        std::string with_nul = text;
        with_nul[at] = '\0';
        EXPECT_FALSE(base::IsValidUTF8WithoutNul(with_nul)) << size << " at " << at;
        // Past the head a NUL is an ordinary character and the text stays valid. Inside the head
        // it breaks the three-byte sequence: at 1 the text starts E4 00 A0, which is malformed.
        // With an empty head the text is valid for every position.
        EXPECT_EQ(base::IsValidUTF8(with_nul), at >= head.size()) << size << " at " << at;
      }
    }
  }
}

// A plain string has an opening and a separate closing quote, and between them no quote, no
// backslash and no byte below 0x20. Well-formed UTF-8 is not required, so a caller still has to
// deal with bad bytes.
TEST(StringUtil, PlainJsonStringsAreQuotedTextsWithoutEscapes) {
  const struct {
    const char* name;
    std::string text;
    bool plain;
  } cases[] = {
      {"empty string", "\"\"", true},
      {"word", "\"abc\"", true},
      {"not UTF-8 inside", "\"a\xFF\xE4\xBD\"", true},  // JSON.parse keeps the replacements
      {"DEL and non-ASCII", "\"\x7F\xE4\xBD\xA0\"", true},
      {"empty", "", false},
      {"one quote", "\"", false},
      {"number", "12", false},
      {"object", "{\"a\":1}", false},
      {"no closing quote", "\"abc", false},
      {"quote inside", "\"a\"b\"", false},
      {"escape", "\"a\\nb\"", false},
      {"tab", "\"a\tb\"", false},
      {"NUL", std::string("\"a\0b\"", 5), false},
      {"unit separator", "\"a\x1F\"", false},
      {"space", "\"a b\"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base::IsPlainJsonString(c.text), c.plain);
  }
  // Each character that ends a plain text, at every place of a long one
  // (inside and past the blocks checked at once).
  for (char bad : {'"', '\\', '\n', '\0', '\x1F'}) {
    // The text is 72 bytes long and index 1 + at runs from 1 to 70, so both outer quotes stay in
    // place and only the inner byte can cause the refusal.
    for (size_t at = 0; at < 70; ++at) {
      std::string text = "\"" + std::string(70, 'x') + "\"";
      EXPECT_TRUE(base::IsPlainJsonString(text));
      text[1 + at] = bad;
      EXPECT_FALSE(base::IsPlainJsonString(text)) << static_cast<int>(bad) << " at " << at;
    }
  }
}

TEST(StringUtil, EveryTruncatedPrefixOfAValidSequenceIsInvalid) {
  const std::string sequences[] = {"\xC3\xA9", "\xE4\xBD\xA0", "\xF0\x9F\x98\x80"};
  for (const std::string& s : sequences) {
    // Starts at 1 because the empty prefix is valid, and stops before the full length, which is
    // valid too.
    for (size_t len = 1; len < s.size(); ++len) {
      SCOPED_TRACE(len);
      EXPECT_EQ(base::UTF8ToUTF16(s.substr(0, len), InvalidUtf8::kEmpty), u"");
      // The whole prefix becomes one U+FFFD, and the character after it must not be swallowed: F0
      // 9F 98 followed by x gives U+FFFD and x.
      EXPECT_EQ(base::UTF8ToUTF16(s.substr(0, len) + "x", InvalidUtf8::kReplacement), u"\uFFFDx");
    }
  }
}

TEST(StringUtil, EveryCodePointRoundTrips) {
  std::u16string all;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates are not characters of their own; alone they would turn into U+FFFD and could not
    // come back unchanged.
    if (cp >= 0xD800 && cp <= 0xDFFF)
      continue;
    if (cp < 0x10000) {
      all.push_back(static_cast<char16_t>(cp));
    } else {
      // For U+1F600 the offset is 0xF600: its upper bits, 0x3D, give D83D and its lower ten bits,
      // 0x200, give DE00.
      all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  const std::string utf8 = base::UTF16ToUTF8(all);
  // Strict mode makes one malformed sequence anywhere empty the whole result, so no single bad
  // code point can hide in the long text.
  EXPECT_EQ(base::UTF8ToUTF16(utf8, InvalidUtf8::kEmpty), all);
}

// ASCII goes in blocks; a character that is not ASCII, or a lone surrogate,
// at any offset and in any length must convert as it would alone.
TEST(StringUtil, AsciiBlocksAtEveryOffsetConvertLikeSingleCharacters) {
  // One character for each UTF-8 length beyond ASCII, two to four bytes, and a lone high
  // surrogate, which is written as U+FFFD.
  const std::u16string specials[] = {u"\u00E9", u"\u58A8", std::u16string(1, char16_t(0xD83D)), u"\U0001F600"};
  for (const std::u16string& special : specials) {
    for (size_t len = 0; len <= 20; ++len) {
      // With pos equal to len the inner loop ends before it inserts the special, so that round
      // checks pure ASCII of this length.
      for (size_t pos = 0; pos <= len; ++pos) {
        std::u16string text;
        std::string expected;
        for (size_t k = 0; k < len; ++k) {
          if (k == pos) {
            text += special;
            expected += base::UTF16ToUTF8(special);
          }
          // At most 20 letters are used, all different, so a block copied to the wrong place
          // changes the text.
          text.push_back(static_cast<char16_t>('a' + k));
          expected.push_back(static_cast<char>('a' + k));
        }
        const std::string utf8 = base::UTF16ToUTF8(text);
        ASSERT_EQ(utf8, expected) << "length " << len << ", special at " << pos;
        // The size check is needed because the surrogate pair of U+1F600 also begins with D83D,
        // and that one does come back.
        const std::u16string back = special[0] == 0xD83D && special.size() == 1
                                        ? std::u16string()  // a lone surrogate comes back as U+FFFD
                                        : base::UTF8ToUTF16(utf8, InvalidUtf8::kEmpty);
        if (!back.empty() || text.empty()) {
          EXPECT_EQ(back, text) << "length " << len << ", special at " << pos;
        }
      }
    }
  }
}

TEST(StringUtil, UTF16ToUTF8ReplacesUnpairedSurrogates) {
  struct Case {
    std::u16string input;
    std::string expected;
  };
  // Each unpaired unit becomes its own EF BF BD, also when a low surrogate stands before a high
  // one. The literals are split before "a" because a hex escape would take that letter as another
  // digit.
  const Case cases[] = {
      {u"", ""},
      {u"a\u00E9你", "a\xC3\xA9\xE4\xBD\xA0"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},
      {std::u16string(1, char16_t(0xDE00)) + u"a", "\xEF\xBF\xBD" "a"},
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::u16string{char16_t(0xD83D), u'x', char16_t(0xDE00)}, "\xEF\xBF\xBDx\xEF\xBF\xBD"},
      {u"\u63D0\U0001F600", "\xE6\x8F\x90\xF0\x9F\x98\x80"},
      {std::u16string(1, char16_t(0xD800)) + u"a", "\xEF\xBF\xBD" "a"},
      {std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(base::UTF16ToUTF8(c.input), c.expected);
}

// What JSON.stringify writes for a string: the engine's own output for each.
TEST(StringUtil, JsonStringLiteralIsWhatJsonStringifyWrites) {
  struct Case {
    std::u16string input;
    std::string expected;
  };
  const Case cases[] = {
      {u"", R"("")"},
      {u"plain text, 16+ characters long", R"("plain text, 16+ characters long")"},
      {u"q\"b\\s/", R"("q\"b\\s/")"},
      {u"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::u16string{0, 1, 0x1F, 0x20, 0x7F}, "\"\\u0000\\u0001\\u001f \x7F\""},
      {u"a\u00E9你\u2028", "\"a\xC3\xA9\xE4\xBD\xA0\xE2\x80\xA8\""},
      {u"\U0001F600", "\"\xF0\x9F\x98\x80\""},
      {std::u16string{char16_t(0xD83D)}, R"("\ud83d")"},
      {std::u16string{char16_t(0xDE00), u'a'}, R"("\ude00a")"},
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, R"("\ude00\ud83d")"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(base::UTF16ToJsonStringUTF8(c.input), c.expected);
}

// Plain characters go in blocks; one that needs an escape or is not ASCII, at
// any offset and in any length, must be written as it would be alone.
TEST(StringUtil, JsonStringLiteralBlocksAtEveryOffset) {
  const std::u16string specials[] = {u"\"", u"\\", u"\n", std::u16string(1, char16_t(1)), u"\u00E9",
                                     std::u16string(1, char16_t(0xD83D)), u"\U0001F600"};
  for (const std::u16string& special : specials) {
    const std::string alone = base::UTF16ToJsonStringUTF8(special);
    // Drops the outer quotes to leave the escaped form alone: a newline gives four characters with
    // quotes, of which the middle two, backslash and n, remain.
    const std::string escaped = alone.substr(1, alone.size() - 2);
    for (size_t len = 0; len <= 36; ++len) {
      for (size_t pos = 0; pos <= len; ++pos) {
        std::u16string text;
        std::string expected = "\"";
        for (size_t k = 0; k < len; ++k) {
          if (k == pos) {
            text += special;
            expected += escaped;
          }
          // The remainder restarts the alphabet after z, since 'a' + 26 would already be a brace.
          text.push_back(static_cast<char16_t>('a' + k % 26));
          expected.push_back(static_cast<char>('a' + k % 26));
        }
        expected += '"';
        ASSERT_EQ(base::UTF16ToJsonStringUTF8(text), expected) << "length " << len << ", special at " << pos;
      }
    }
  }
}

TEST(StringUtil, CodePageConversion) {
  struct Case {
    const char* name;
    std::string bytes;
    // A pointer and not a std::string, so that the null row can be written.
    const char* code_page;
    std::u16string expected;
  };
  // Conversion is all or nothing: one invalid or cut-off character empties the result, even after
  // good ones. If the //IGNORE suffix were honoured, its row would drop FF and return 你.
  const Case cases[] = {
      {"gbk", "\xC4\xE3\xBA\xC3", "GBK", u"你好"},
      {"gbk with ascii", "Morvane \xC4\xE3\xBA\xC3!", "GBK", u"Morvane 你好!"},
      {"utf-8", "\xE4\xBD\xA0", "UTF-8", u"你"},
      {"astral", "\xF0\x9F\x98\x80", "UTF-8", u"\U0001F600"},
      {"empty input", "", "GBK", u""},
      {"unknown code page", "abc", "NO-SUCH-CODE-PAGE", u""},
      {"null code page", "abc", nullptr, u""},
      {"empty code page", "abc", "", u""},
      {"options in the name", "\xC4\xE3\xFF", "GBK//IGNORE", u""},
      {"invalid gbk", "\xC4\xE3\xFF\xFF", "GBK", u""},
      {"truncated gbk", "\xC4\xE3\xBA", "GBK", u""},
      {"invalid utf-8", "\xC0\xAF", "UTF-8", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base::CodePageToUTF16(c.bytes, c.code_page), c.expected);
  }
}

TEST(StringUtil, CodePageConversionOfLongInput) {
  std::string bytes;
  std::u16string expected;
  for (int i = 0; i < 5000; ++i) {
    // The literal is split because "a" would otherwise be read as part of the hex escape. The
    // three-byte period puts the two-byte character at even and odd offsets in turn, over 15000
    // bytes.
    bytes += "\xC4\xE3" "a";
    expected += u"你a";
  }
  EXPECT_EQ(base::CodePageToUTF16(bytes, "GBK"), expected);
}

TEST(StringUtil, EqualsIgnoreASCIICaseFoldsOnlyASCIILetters) {
  struct Case {
    std::u16string a, b;
    bool equal;
  };
  // The refused pairs differ by 0x20 just as letter cases do: @ and ` are 0x40 and 0x60, just
  // outside the alphabet, and É and é are C9 and E9.
  const Case cases[] = {
      {u"Mrvn", u"mRVN", true},   {u"", u"", true},         {u"a", u"ab", false},
      {u"\u00C9", u"\u00E9", false}, {u"@[", u"`{", false},  {u"uid1", u"UID1", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::EqualsIgnoreASCIICase(c.a, c.b), c.equal) << base::UTF16ToUTF8(c.a) << " / " << base::UTF16ToUTF8(c.b);
  }
}

TEST(StringUtil, ReplaceAllDoesNotSearchItsReplacement) {
  struct Case {
    std::string text, from, to, expected;
  };
  // The search goes on after the inserted text; if it looked there again, replacing "a" with "aa"
  // would not end. An empty search text changes nothing.
  const Case cases[] = {
      {"a<n>b<n>", "<n>", "\r\n", "a\r\nb\r\n"},
      {"aaa", "a", "aa", "aaaaaa"},
      {"abc", "", "x", "abc"},
      {"%A%%A%", "%A%", "", ""},
  };
  for (const Case& c : cases) {
    // ReplaceAll edits in place, so each row works on copies, one for the narrow and one for the
    // wide overload.
    std::string narrow = c.text;
    base::ReplaceAll(&narrow, c.from, c.to);
    EXPECT_EQ(narrow, c.expected) << c.text;
    std::u16string wide = base::UTF8ToUTF16(c.text);
    base::ReplaceAll(&wide, base::UTF8ToUTF16(c.from), base::UTF8ToUTF16(c.to));
    EXPECT_EQ(wide, base::UTF8ToUTF16(c.expected)) << c.text;
  }
}

}  // namespace
