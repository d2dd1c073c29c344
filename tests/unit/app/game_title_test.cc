#include "app/game_title.h"

#include <gtest/gtest.h>

#include "base/string_util.h"

namespace {

TEST(GameTitle, NoBarGivesNoTitle) {
  EXPECT_FALSE(app::GameTitleFromUrl(u"http://g/wd/play?m=game", "GBK").has_value());
  EXPECT_FALSE(app::GameTitleFromUrl(u"", "GBK").has_value());
}

TEST(GameTitle, TitleRuleTable) {
  struct Case {
    const char16_t* url;
    const char* code_page;
    const char16_t* title;
  } cases[] = {
      // Two GBK texts: "双线一区" and "墨梵".
      {u"http://g/wd/play?m=game|%CB%AB%CF%DF%D2%BB%C7%F8|%C4%AB%E8%F3", "GBK", u"双线一区-墨梵"},
      {u"http://g/wd/play?m=game|Morvane|%CB%AB%CF%DF", "GBK", u"Morvane-双线"},
      // One bar: both texts are the rest.
      {u"http://g/?m=game|abc", "GBK", u"abc-abc"},
      {u"http://g/?m=game|", "GBK", u"-"},
      // Three bars: B keeps the third bar.
      {u"http://g/?m=game|a|b|c", "GBK", u"a-b|c"},
      // "+" stays; plain text passes.
      {u"http://g/?|a+b|c d", "GBK", u"a+b-c d"},
      // A "%" with fewer than two characters at the end consumes what is there.
      // (The byte 0x04 is a control character, which the title drops.)
      {u"http://g/?|x%4|y%", "GBK", u"x-y?"},
      // Not hexadecimal: the sequence is consumed and one '?' stands for it.
      {u"http://g/?|a%zzb|%g1", "GBK", u"a?b-?"},
      // One hex digit then a non-digit: "%x" reads the digit.
      {u"http://g/?|%4z|ok", "GBK", u"-ok"},
      // Bytes that are not GBK give an empty text for that part only.
      {u"http://g/?|%FF%FF|ok", "GBK", u"-ok"},
      // Another code page.
      {u"http://g/?|%E5%A2%A8|%E6%A2%B5", "UTF-8", u"墨-梵"},
      // An unknown code page converts nothing.
      {u"http://g/?|a|b", "NO-SUCH-PAGE", u"-"},
      // A NUL byte ends the text.
      {u"http://g/?|ab%00cd|x", "GBK", u"ab-x"},
      // Code units above 0xFF keep only their low byte: U+0141 becomes 'A'.
      {u"http://g/?|\u0141|x", "GBK", u"A-x"},
      // Control characters (line breaks, ESC, DEL) are dropped from the title.
      {u"http://g/?m=game|EVIL%0A%1B[2J|TI%09TLE%7F", "GBK", u"EVIL[2J-TITLE"},
  };
  for (const Case& c : cases) {
    const auto title = app::GameTitleFromUrl(c.url, c.code_page);
    ASSERT_TRUE(title.has_value()) << base::UTF16ToUTF8(c.url);
    EXPECT_EQ(*title, c.title) << base::UTF16ToUTF8(c.url) << " -> " << base::UTF16ToUTF8(*title);
  }
}

}  // namespace
