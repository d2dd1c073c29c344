/*
 * Fixes how attribute text turns into integers, decimals, rectangles, booleans and name-value
 * lists. The number readers use the leading part that is a number and give 0 when there is none,
 * and integers out of range clamp to the nearest limit. Rectangles and pairs build on this by
 * reading one integer after another, and attribute lists stop at the first break in their form but
 * keep the pairs read before it.
 */
#include "skin/value_syntax.h"

#include <gtest/gtest.h>

#include <climits>

#include "test_util.h"

namespace {

TEST(ValueSyntax, ReadsIntegersAsTheCLibraryDoes) {
  struct Case {
    std::u16string value;
    int expected;
    // Index just past the last character used. It is 0 when no digit was found, even after white
    // space or a sign: "  \t+7" ends at 5, "  x" at 0.
    size_t end;
  } cases[] = {
      {u"12", 12, 2},         {u"-1", -1, 2},        {u"120px", 120, 3},  {u"  \t+7", 7, 5},
      {u"abc", 0, 0},         {u"", 0, 0},           {u"-", 0, 0},        {u"  x", 0, 0},
      {u"2147483647", INT_MAX, 10},                  {u"2147483648", INT_MAX, 10},
      {u"-2147483648", INT_MIN, 11},                 {u"-99999999999999999999", INT_MIN, 21},
      {u"0x10", 0, 1},        {u"1.5", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(skin_test::U8(c.value));
    // A value that no case expects, so a call that leaves end unset is noticed.
    size_t end = 99;
    EXPECT_EQ(ui::StringToInt(c.value, &end), c.expected);
    EXPECT_EQ(end, c.end);
  }
}

TEST(ValueSyntax, ReadsUnsignedLikeA32BitStrtoul) {
  EXPECT_EQ(ui::StringToUnsigned(u"300", 10), 300u);
  // The minus sign negates modulo 2^32, which turns 1 into the largest value.
  EXPECT_EQ(ui::StringToUnsigned(u"-1", 10), 0xFFFFFFFFu);
  // 2^32 is one past the range and clamps instead of wrapping to 0.
  EXPECT_EQ(ui::StringToUnsigned(u"4294967296", 10), 0xFFFFFFFFu);
  EXPECT_EQ(ui::StringToUnsigned(u"FF0000ffzz", 16), 0xFF0000FFu);
  EXPECT_EQ(ui::StringToUnsigned(u"0x1F", 16), 0x1Fu);
  // Without a hexadecimal digit behind it, "0x" is no prefix and the plain 0 is read.
  EXPECT_EQ(ui::StringToUnsigned(u"0xg", 16), 0u);
  EXPECT_EQ(ui::StringToUnsigned(u"123456789", 16), 0xFFFFFFFFu);
}

TEST(ValueSyntax, ReadsDecimalsWhateverTheLocale) {
  EXPECT_DOUBLE_EQ(ui::StringToDouble(u"0.8"), 0.8);
  EXPECT_DOUBLE_EQ(ui::StringToDouble(u" 1.25x"), 1.25);
  EXPECT_DOUBLE_EQ(ui::StringToDouble(u"x"), 0.0);
}

TEST(ValueSyntax, SkipsExactlyOneSeparatorBetweenIntegers) {
  struct Case {
    std::u16string value;
    // The integers in reading order. In "1, 2, 3, 4" the comma is the skipped separator and the
    // space counts as leading white space of the next integer.
    ui::IntRect expected;
  } cases[] = {
      {u"1,2,3,4", {1, 2, 3, 4}},
      {u"1 2 3 4", {1, 2, 3, 4}},
      {u"1;2;3;4", {1, 2, 3, 4}},
      {u"1, 2, 3, 4", {1, 2, 3, 4}},
      // The comma after a space starts the next integer, which reads as 0.
      {u"1 ,2,3,4", {1, 0, 2, 3}},
      {u"1,2,3,4,5,6", {1, 2, 3, 4}},
      {u"-1,-1,-1,-1", {-1, -1, -1, -1}},
      // Fewer integers than needed: the missing ones read as 0.
      {u"5", {5, 0, 0, 0}},
      {u"5,", {5, 0, 0, 0}},
      {u"", {0, 0, 0, 0}},
      {u"a,b", {0, 0, 0, 0}},
      {u"1,,3,4", {1, 0, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(skin_test::U8(c.value));
    EXPECT_EQ(ui::ReadRect(c.value), c.expected);
  }
  EXPECT_EQ(ui::ReadPair(u"400,300"), (ui::IntPair{400, 300}));
  EXPECT_EQ(ui::ReadPair(u"400"), (ui::IntPair{400, 0}));
}

TEST(ValueSyntax, OnlyLowerCaseTrueIsTrue) {
  EXPECT_TRUE(ui::ReadBool(u"true"));
  // The comparison is exact, so other spellings and added spaces read as false.
  for (const char16_t* v : {u"True", u"TRUE", u"1", u"yes", u"", u"true ", u" true"}) {
    EXPECT_FALSE(ui::ReadBool(v)) << skin_test::U8(v);
  }
}

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

TEST(ValueSyntax, ReadsAttributeListsStrictly) {
  struct Case {
    const char* name;
    std::u16string list;
    Pairs expected;
  } cases[] = {
      {"two pairs", u"width=\"10\" height=\"20\"", {{u"width", u"10"}, {u"height", u"20"}}},
      {"empty value", u"text=\"\"", {{u"text", u""}}},
      {"value with spaces and equals", u"a=\"x = y\"", {{u"a", u"x = y"}}},
      // A second space becomes part of the next name, which matches nothing;
      // reading goes on after it.
      {"two spaces", u"a=\"1\"  b=\"2\" c=\"3\"", {{u"a", u"1"}, {u" b", u"2"}, {u"c", u"3"}}},
      {"no space after a pair stops", u"a=\"1\"b=\"2\"", {{u"a", u"1"}}},
      {"comma after a pair stops", u"a=\"1\",b=\"2\"", {{u"a", u"1"}}},
      {"space before the quote stops", u"a= \"1\"", {}},
      {"single quotes stop", u"a='1'", {}},
      {"unterminated value stops", u"a=\"1\" b=\"2", {{u"a", u"1"}}},
      {"no equals sign", u"width", {}},
      {"trailing space", u"a=\"1\" ", {{u"a", u"1"}}},
      {"names keep leading spaces", u" a=\"1\"", {{u" a", u"1"}}},
      {"empty list", u"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ui::ParseAttributeList(c.list), c.expected);
  }
}

TEST(ValueSyntax, AppliesAttributeListsInOrderThroughTheSetter) {
  // Records one entry per call. A repeated name is passed on twice, so with a setter that
  // overwrites, the last value wins.
  std::vector<std::u16string> calls;
  ui::ApplyAttributeList(u"width=\"1\" width=\"2\"", [&](const std::u16string& name, const std::u16string& value) {
    calls.push_back(name + u"=" + value);
  });
  EXPECT_EQ(calls, (std::vector<std::u16string>{u"width=1", u"width=2"}));
}

}  // namespace
