/*
 * Tests the skin system's global tables by writing a small resource tree to a scratch directory,
 * running Startup on it and reading the results back through static getters. Fonts, colours,
 * classes and strings live in process-wide state, so each Startup replaces what the previous one
 * loaded and the tests must leave that state empty behind them. Class lists are also followed one
 * step further, into the attribute parser and into the callback that applies them to a control.
 */
#include "skin/global_manager.h"

#include <gtest/gtest.h>

#include "skin/lang_manager.h"
#include "skin/xml_document.h"
#include "test_util.h"

namespace {

using skin_test::U8;

class GlobalManagerTest : public ::testing::Test {
 protected:
  // Starting on a directory that does not exist empties the static tables, so nothing leaks into
  // the next test. The resource path is cleared second because Startup itself sets it.
  void TearDown() override {
    ui::GlobalManager::Startup(u"/nonexistent/", u"t", u"l");
    ui::GlobalManager::SetResourcePath(u"");
  }
  // Starts the skin system on a resource tree holding global_xml and lang.
  void Start(const std::string& global_xml, const std::string& lang = "") {
    // The files must be on disk before Startup, which reads them during the call. An empty lang
    // writes no language file.
    dir_.Write("themes/default/global.xml", global_xml);
    if (!lang.empty()) dir_.Write("lang/zh_CN/gdstrings.ini", lang);
    ui::GlobalManager::Startup(dir_.path16(), u"themes/default", u"lang/zh_CN");
  }
  skin_test::ScratchDir dir_;
};

TEST_F(GlobalManagerTest, StartupSetsTheThemeDirectoryWithATrailingSeparator) {
  // The backslash in the theme name comes out as a slash, and the second call shows that a
  // separator already present is not doubled.
  ui::GlobalManager::Startup(u"/r/", u"themes\\default", u"lang");
  EXPECT_EQ(ui::GlobalManager::GetResourcePath(), u"/r/themes/default/");
  ui::GlobalManager::Startup(u"/r/", u"themes/default/", u"lang");
  EXPECT_EQ(ui::GlobalManager::GetResourcePath(), u"/r/themes/default/");
}

TEST_F(GlobalManagerTest, ReadsFonts) {
  Start(
      "<Global>"
      "<Font name=\"system\" size=\"14\"/>"
      "<Font name=\"Sans\" bold=\"true\" underline=\"true\" italic=\"true\" default=\"true\"/>"
      "<Font name=\"Serif\" size=\"abc\"/>"
      "<Font id=\"caption\" name=\"Mono\" size=\"20\" default=\"true\"/>"
      "<Font id=\"caption\" name=\"Other\" size=\"30\"/>"
      "<Font id=\"noname\"/>"
      "<Font id=\"emptyname\" name=\"\"/>"
      "</Global>");
  const auto& fonts = ui::GlobalManager::GetFonts();
  // Seven Font elements give four fonts: the one without a name, the one with an empty name and
  // the second "caption" are dropped.
  ASSERT_EQ(fonts.size(), 4u);
  // Ids by count, "system" mapped, size default 12 and C-library reading.
  EXPECT_EQ(fonts[0], (ui::FontInfo{u"0", u"Noto Sans CJK SC", 14, false, false, false}));
  EXPECT_EQ(fonts[1], (ui::FontInfo{u"1", u"Sans", 12, true, true, true}));
  // A size that is present but not a number reads as 0; the default of 12 is for a missing
  // attribute.
  EXPECT_EQ(fonts[2], (ui::FontInfo{u"2", u"Serif", 0, false, false, false}));
  // The first font of an id stays; the later default flag wins.
  EXPECT_EQ(fonts[3], (ui::FontInfo{u"caption", u"Mono", 20, false, false, false}));
  EXPECT_EQ(ui::GlobalManager::GetDefaultFontId(), u"caption");
  // The empty id asks for the default font.
  EXPECT_EQ(ui::GlobalManager::GetFont(u"").face_name, u"Mono");
  EXPECT_EQ(ui::GlobalManager::GetFont(u"1").face_name, u"Sans");
  // An unknown id falls back to the default font.
  EXPECT_EQ(ui::GlobalManager::GetFont(u"nope").id, u"caption");
}

TEST_F(GlobalManagerTest, SecondDefaultFontWins) {
  Start("<Global><Font name=\"A\" default=\"true\"/><Font name=\"B\" default=\"true\"/></Global>");
  // Neither font has an id, so they are numbered "0" and "1", and "1" is font B.
  EXPECT_EQ(ui::GlobalManager::GetDefaultFontId(), u"1");
}

TEST_F(GlobalManagerTest, FontFallbackWithoutADefault) {
  Start("<Global><Font name=\"A\"/></Global>");
  // With no font flagged as default, the empty id still finds the only font loaded.
  EXPECT_EQ(ui::GlobalManager::GetFont(u"").face_name, u"A");
  ui::GlobalManager::Shutdown();
  EXPECT_TRUE(ui::GlobalManager::GetFonts().empty());
  // With the table empty, GetFont still returns a usable built-in font, so callers get a face name
  // and a size even after Shutdown.
  const ui::FontInfo fallback = ui::GlobalManager::GetFont(u"x");
  EXPECT_EQ(fallback.face_name, u"Noto Sans CJK SC");
  EXPECT_EQ(fallback.size, 12);
}

TEST_F(GlobalManagerTest, ReadsTextColors) {
  Start(
      "<Global>"
      "<TextColor name=\"opaque\" value=\"#FF112233\"/>"
      "<TextColor name=\"six\" value=\"#112233\"/>"
      "<TextColor name=\"nohash\" value=\"FF112233\"/>"
      "<TextColor name=\"junk\" value=\"#80abcdefZZ\"/>"
      "<TextColor name=\"later\" value=\"#FF000001\"/>"
      "<TextColor name=\"later\" value=\"#FF000002\"/>"
      "<TextColor value=\"#FFFFFFFF\"/>"
      "<TextColor name=\"novalue\"/>"
      "</Global>");
  EXPECT_EQ(ui::GlobalManager::GetTextColor(u"opaque"), 0xFF112233u);
  EXPECT_EQ(ui::GlobalManager::GetTextColor(u"six"), 0x00112233u);  // alpha 0: transparent
  // The first character is skipped whatever it is, so "FF112233" is read as F112233, seven digits,
  // which gives 0x0F112233.
  EXPECT_EQ(ui::GlobalManager::GetTextColor(u"nohash"), 0x0F112233u);
  // The trailing "ZZ" is ignored and the eight digits before it count.
  EXPECT_EQ(ui::GlobalManager::GetTextColor(u"junk"), 0x80ABCDEFu);
  EXPECT_EQ(ui::GlobalManager::GetTextColor(u"later"), 0xFF000002u);
  // An unknown name gives 0, the same result as a stored colour of 0, so the getter alone cannot
  // tell the two apart.
  EXPECT_EQ(ui::GlobalManager::GetTextColor(u"missing"), 0u);
  // Five names remain: "later" is stored once, and the elements lacking a name or a value add
  // nothing.
  EXPECT_EQ(ui::GlobalManager::GetTextColors().size(), 5u);
}

TEST_F(GlobalManagerTest, ReadsTheRootAttributes) {
  Start("<Global defaultfontcolor=\"black\" disabledfontcolor=\"grey\" linkfontcolor=\"blue\"/>");
  EXPECT_EQ(ui::GlobalManager::GetDefaultTextColor(), u"black");
  EXPECT_EQ(ui::GlobalManager::GetDefaultDisabledTextColor(), u"grey");
  // The second start must bring back the built-in names rather than keep "black" and "grey" from
  // the first.
  Start("<Global/>");
  EXPECT_EQ(ui::GlobalManager::GetDefaultTextColor(), u"textdefaultcolor");
  EXPECT_EQ(ui::GlobalManager::GetDefaultDisabledTextColor(), u"textdefaultdisablecolor");
}

TEST_F(GlobalManagerTest, BuildsClassAttributeLists) {
  Start(
      "<Global>"
      "<Class name=\"btn\" width=\"80\" height=\"30\" _value=\"5\"/>"
      "<Class name=\"ready\" value=\"width=&quot;1&quot; height=&quot;2&quot;\"/>"
      "<Class name=\"first\" value=\"a=&quot;1&quot;\" b=\"2\"/>"
      "<Class name=\"broken\" a=\"1\" value=\"b=&quot;2&quot;\" c=\"3\"/>"
      "<Class name=\"ctl\" value=\"\t\x01 x=&quot;1&quot;\"/>"
      "<Class name=\"btn\" width=\"99\"/>"
      "<Class width=\"1\"/>"
      "<Image name=\"ignored\"/>"
      "<Label name=\"ignored\"/>"
      "</Global>");
  // The whole list is replaced, not merged: height and value from the first "btn" are gone.
  EXPECT_EQ(U8(ui::GlobalManager::GetClassAttributes(u"btn")), "width=\"99\"");  // the later class replaces
  EXPECT_EQ(U8(ui::GlobalManager::GetClassAttributes(u"ready")), "width=\"1\" height=\"2\"");
  // The text of a leading "value" is taken over as ready-made attributes, and later attributes are
  // appended after a space.
  EXPECT_EQ(U8(ui::GlobalManager::GetClassAttributes(u"first")), "a=\"1\" b=\"2\"");
  // The tab, the control character and the space before the first attribute are trimmed.
  EXPECT_EQ(U8(ui::GlobalManager::GetClassAttributes(u"ctl")), "x=\"1\"");
  // A "value" after another attribute joins it without a space: the list
  // stops after the first pair.
  const std::u16string broken = ui::GlobalManager::GetClassAttributes(u"broken");
  EXPECT_EQ(U8(broken), "a=\"1\"b=\"2\" c=\"3\"");
  EXPECT_EQ(ui::ParseAttributeList(broken).size(), 1u);
  // The five are btn, ready, first, broken and ctl; the class without a name and the Image and
  // Label elements are not stored.
  EXPECT_EQ(ui::GlobalManager::GetClasses().size(), 5u);

  ui::XmlDocument doc;
  ASSERT_TRUE(doc.LoadFromFileData("<Class name=\"x\" _value=\"5\" text=\"&quot;\"/>"));
  // "_value" is written out as "value", which lets a class set an attribute of that name, since a
  // plain "value" is read as a ready-made list. The decoded quote is not escaped again, hence the
  // three quotes in a row.
  EXPECT_EQ(U8(ui::GlobalManager::BuildClassAttributeList(doc.GetRoot())), "value=\"5\" text=\"\"\"");
}

TEST_F(GlobalManagerTest, GlobalClassWinsOverTheWindowClass) {
  Start("<Global><Class name=\"shared\" width=\"1\"/><Class name=\"blank\" value=\"\"/></Global>");
  const ui::ClassTable window_classes = {
      {u"shared", u"width=\"2\""}, {u"own", u"height=\"3\""}, {u"blank", u"height=\"4\""}};
  std::vector<std::string> applied;
  // Names are applied in the order written, runs of spaces count as one separator, and "unknown",
  // found in neither table, makes no callback. "shared" is in both tables and yields width 1 from
  // the global one.
  ui::GlobalManager::ApplyClasses(u"  shared   own unknown blank ", &window_classes,
                                  [&](const std::u16string& name, const std::u16string& value) {
                                    applied.push_back(U8(name) + "=" + U8(value));
                                  });
  // An empty global class leaves the window class of that name in effect.
  EXPECT_EQ(applied, (std::vector<std::string>{"width=1", "height=3", "height=4"}));
}

TEST_F(GlobalManagerTest, MissingOrForeignFilesLeaveTheTablesEmpty) {
  // The three inputs are markup that breaks off, a well-formed file with another root element, and
  // an empty file.
  for (const char* xml : {"<Global><Font", "<Window><Font name=\"A\"/></Window>", ""}) {
    Start(xml);
    EXPECT_TRUE(ui::GlobalManager::GetFonts().empty()) << xml;
    EXPECT_TRUE(ui::GlobalManager::GetTextColors().empty());
  }
  ui::GlobalManager::Startup(u"/nonexistent/", u"t", u"l");
  EXPECT_TRUE(ui::GlobalManager::GetClasses().empty());
  EXPECT_EQ(ui::GlobalManager::GetString(u"x"), u"");
}

TEST_F(GlobalManagerTest, ReadsTheLanguageFileBesideTheThemes) {
  // The doubled backslash puts a backslash and an n into the file; the loader turns those two
  // characters into a line feed.
  Start("<Global/>", "STRID_TITLE=墨凡\nmultiline=a\\nb\n");
  EXPECT_EQ(U8(ui::GlobalManager::GetString(u"STRID_TITLE")), "墨凡");
  EXPECT_EQ(U8(ui::GlobalManager::GetString(u"multiline")), "a\nb");
}

TEST(ShippedResources, GlobalXmlAndLanguageFileLoad) {
  ui::GlobalManager::Startup(skin_test::U16(MORVANE_SOURCE_DIR "/resources/"), u"themes/default", u"lang/zh_CN");
  EXPECT_FALSE(ui::GlobalManager::GetFonts().empty());
  // FindFont is used because GetFont falls back to another font and would hide a default id that
  // names no font.
  EXPECT_NE(ui::GlobalManager::FindFont(ui::GlobalManager::GetDefaultFontId()), nullptr);
  // A missing colour reads as 0, so a nonzero value proves that the default name is defined in the
  // theme.
  EXPECT_NE(ui::GlobalManager::GetTextColor(ui::GlobalManager::GetDefaultTextColor()), 0u);
  EXPECT_NE(ui::GlobalManager::GetTextColor(ui::GlobalManager::GetDefaultDisabledTextColor()), 0u);
  EXPECT_FALSE(ui::GlobalManager::GetClasses().empty());
  EXPECT_FALSE(ui::LangManager::GetInstance().GetStrings().empty());
  // This test has no fixture, so it must empty the static tables itself.
  ui::GlobalManager::Startup(u"/nonexistent/", u"t", u"l");
}

}  // namespace
