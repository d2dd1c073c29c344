/*
 * Writes one config.ini after another into a fresh temporary folder, reads each back through
 * app::ReadClientSettings and checks the offscreen flag and whether a message mentions the key. In
 * these cases only 1 turns it on, whatever the case and spacing of the line; a missing key or 0 is
 * silent, while an empty or other value leaves it off and is reported.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/settings.h"
#include "base/string_util.h"

namespace {

TEST(OffscreenSetting, OnlyOneTurnsItOnAndOddValuesAreReported) {
  char pattern[] = "/tmp/morvane_offscreen_XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string path = dir + "/config.ini";
  struct Case {
    const char* client_section;
    bool offscreen;
    bool message;
  };
  const Case cases[] = {
      {"portal_host=127.0.0.1:18080\n", false, false},
      {"offscreen=0\n", false, false},
      {"offscreen=1\n", true, false},
      {"OffScreen = 1 \n", true, false},
      {"offscreen=\n", false, true},
      {"offscreen=yes\n", false, true},
      {"offscreen=2\n", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client_section);
    // The stream is a temporary, so it is flushed and closed before the read below, and opening it
    // drops the previous case's text.
    std::ofstream(path, std::ios::binary) << "[client]\nportal_host=127.0.0.1:18080\n" << c.client_section;
    const app::ClientSettings s = app::ReadClientSettings(base::UTF8ToUTF16(path));
    EXPECT_EQ(s.offscreen, c.offscreen);
    bool reported = false;
    for (const auto& m : s.messages)
      reported |= base::UTF16ToUTF8(m).find("offscreen") != std::string::npos;
    EXPECT_EQ(reported, c.message);
  }
  std::remove(path.c_str());
  std::remove(dir.c_str());
}

}  // namespace
