/*
 * Builds screenshot names from a fixed time and checks the search for a free one, which asks a
 * callback about each path and adds a number from 2 upwards.
 */
#include "app/screenshot_name.h"

#include <gtest/gtest.h>

#include <set>

namespace {

std::tm Time() {
  // std::tm counts years from 1900 and months from 0, so 11 is December. The one-digit values show
  // the zero padding.
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 9;
  t.tm_hour = 7;
  t.tm_min = 5;
  t.tm_sec = 3;
  return t;
}

TEST(ScreenshotName, DateAndTimeWithANumberWhenTaken) {
  EXPECT_EQ(app::ScreenshotFileName(Time()), u"Morvane_2026-12-09_07-05-03.png");
  EXPECT_EQ(app::ScreenshotFileName(Time(), 2), u"Morvane_2026-12-09_07-05-03_2.png");
  std::set<std::u16string> taken;
  auto exists = [&](const std::u16string& p) { return taken.count(p) > 0; };
  EXPECT_EQ(app::ScreenshotPath(u"/p/", Time(), exists), u"/p/Morvane_2026-12-09_07-05-03.png");
  taken.insert(u"/p/Morvane_2026-12-09_07-05-03.png");
  taken.insert(u"/p/Morvane_2026-12-09_07-05-03_2.png");
  EXPECT_EQ(app::ScreenshotPath(u"/p/", Time(), exists), u"/p/Morvane_2026-12-09_07-05-03_3.png");
  // With every name taken the search stops at 999 and still returns that path, so a result is no
  // promise that the file does not exist.
  EXPECT_EQ(app::ScreenshotPath(u"/p/", Time(), [](const std::u16string&) { return true; }),
            u"/p/Morvane_2026-12-09_07-05-03_999.png");
}

}  // namespace
