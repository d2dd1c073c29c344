/*
 * Tests how the language table is filled from bytes or from a file and then read by id. A line
 * counts only if splitting it at runs of '=' leaves exactly two non-empty pieces, the key and the
 * value. The table belongs to a singleton, so the fixture clears it after each test.
 */
#include "skin/lang_manager.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace {

using skin_test::U8;

class LangManagerTest : public ::testing::Test {
 protected:
  void TearDown() override { lang().Clear(); }
  ui::LangManager& lang() { return ui::LangManager::GetInstance(); }
  std::string Get(const char16_t* id) { return U8(lang().GetStringViaID(id)); }
};

TEST_F(LangManagerTest, ReadsLinesByTheFileRules) {
  lang().LoadStringTableFromBytes(
      "[strings]\r\n"
      "STRID_TITLE = 提示 \r\n"
      "  padded\t=\tvalue\x01\n"
      "url=http://x/?a=b\n"
      "empty=\n"
      "=novalue\n"
      "runs==of===equals\n"
      "; comment = ignored\n"
      "key;x=ignored too\n"
      "no equals sign\n"
      "\n"
      "dup=first\n"
      "dup=second\n"
      "lines=one\\ntwo\\rthree\\t\n"
      "last=no line feed");
  EXPECT_EQ(Get(u"STRID_TITLE"), "提示");      // spaces around '=' go
  EXPECT_EQ(Get(u"padded"), "value");         // and tabs and control characters
  EXPECT_EQ(Get(u"url"), "");                 // a value containing '=' is ignored
  EXPECT_EQ(Get(u"empty"), "");
  EXPECT_EQ(Get(u"runs"), "");                // "runs==of===equals" gives three pieces
  EXPECT_EQ(Get(u"dup"), "second");
  // Only \n and \r are turned into control characters; \t stays a backslash and a t.
  EXPECT_EQ(Get(u"lines"), "one\ntwo\rthree\\t");
  EXPECT_EQ(Get(u"last"), "no line feed");
  EXPECT_EQ(Get(u""), "");
  EXPECT_EQ(Get(u"unknown"), "");
  const auto& table = lang().GetStrings();
  // The five keys are STRID_TITLE, padded, dup, lines and last. The count is needed because a
  // look-up returns an empty string both for ignored lines and for unknown ids.
  EXPECT_EQ(table.size(), 5u);
  EXPECT_EQ(table.count(u"; comment"), 0u);
  EXPECT_EQ(table.count(u"novalue"), 0u);
}

TEST_F(LangManagerTest, RunsOfEqualsCountAsOne) {
  // A leading or trailing '=' adds no piece, so "=c=d" and "e=f=" still split into two.
  lang().LoadStringTableFromBytes("a==b\n=c=d\ne=f=\n");
  EXPECT_EQ(Get(u"a"), "b");
  EXPECT_EQ(Get(u"c"), "d");
  EXPECT_EQ(Get(u"e"), "f");
}

TEST_F(LangManagerTest, KeepsTheByteOrderMarkInTheFirstKey) {
  lang().LoadStringTableFromBytes("\xEF\xBB\xBF" "first=1\nsecond=2\n");
  EXPECT_EQ(Get(u"first"), "");
  EXPECT_EQ(Get(u"\uFEFF" u"first"), "1");
  EXPECT_EQ(Get(u"second"), "2");
}

TEST_F(LangManagerTest, ReadsLongLinesInPiecesOf4095Bytes) {
  const std::string value(5000, 'v');
  lang().LoadStringTableFromBytes("long=" + value + "\nafter=ok\n");
  // The key and '=' take 5 of the first 4095 bytes, leaving 4090 for the value. The other 910
  // bytes form a piece without '=', which is dropped, and reading resumes properly at the next
  // line.
  EXPECT_EQ(lang().GetStrings().at(u"long").size(), 4095u - 5u);
  EXPECT_EQ(Get(u"after"), "ok");
}

TEST_F(LangManagerTest, LoadEmptiesTheTableAndAMissingFileLeavesItEmpty) {
  skin_test::ScratchDir dir;
  dir.Write("gdstrings.ini", "a=1\n");
  ASSERT_TRUE(lang().LoadStringTable(dir.path16() + u"gdstrings.ini"));
  EXPECT_EQ(Get(u"a"), "1");
  EXPECT_FALSE(lang().LoadStringTable(dir.path16() + u"missing.ini"));
  // The table is emptied before the file is opened, so a failed load does not keep the old
  // strings.
  EXPECT_TRUE(lang().GetStrings().empty());
}

TEST_F(LangManagerTest, InvalidUtf8BecomesReplacementCharacters) {
  lang().LoadStringTableFromBytes("k=a\xFF" "b\n");
  // The byte FF cannot occur in UTF-8; it alone is replaced and the text around it is kept.
  EXPECT_EQ(lang().GetStringViaID(u"k"), u"a\uFFFDb");
}

}  // namespace
