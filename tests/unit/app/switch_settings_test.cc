/*
 * Writes a small config.ini for each case, reads it through app::ReadClientSettings, then compares
 * both switches and searches the collected messages. The cases share one file path, so each write
 * replaces the previous contents.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/settings.h"
#include "base/string_util.h"

namespace {

// "offscreen" and "developer": only "1" turns one on; any other value is
// reported and leaves it off, and neither touches the other.
TEST(SwitchSettings, OnlyOneTurnsThemOnAndOddValuesAreReported) {
  // mkdtemp fills in the X's in place, so this has to be a writable array and not a pointer to a
  // literal.
  char pattern[] = "/tmp/morvane_switches_XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string path = dir + "/config.ini";
  struct Case {
    const char* client_section;
    bool offscreen;
    bool developer;
    const char* reported;  // the key a message names, or ""
  };
  const Case cases[] = {
      {"portal_host=127.0.0.1:18080\n", false, false, ""},
      {"offscreen=0\n", false, false, ""},
      {"offscreen=1\n", true, false, ""},
      {"OffScreen = 1 \n", true, false, ""},
      {"offscreen=\n", false, false, "offscreen"},
      {"offscreen=yes\n", false, false, "offscreen"},
      {"offscreen=2\n", false, false, "offscreen"},
      {"developer=0\n", false, false, ""},
      {"developer=1\n", false, true, ""},
      {"Developer=1\noffscreen=1\n", true, true, ""},
      {"developer=true\n", false, false, "developer"},
      {"developer= \n", false, false, "developer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client_section);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path, std::ios::binary) << "[client]\nportal_host=127.0.0.1:18080\n" << c.client_section;
    const app::ClientSettings s = app::ReadClientSettings(base::UTF8ToUTF16(path));
    EXPECT_EQ(s.offscreen, c.offscreen);
    EXPECT_EQ(s.developer, c.developer);
    std::string messages;
    for (const auto& m : s.messages)
      messages += base::UTF16ToUTF8(m) + "\n";
    // With an empty key only this one complaint is ruled out; messages with other wording may be
    // present.
    if (*c.reported)
      EXPECT_NE(messages.find(std::string("[client] ") + c.reported + " is not 0 or 1"), std::string::npos) << messages;
    else
      EXPECT_EQ(messages.find("is not 0 or 1"), std::string::npos) << messages;
  }
  // The file goes first, because a directory can be removed only when it is empty.
  std::remove(path.c_str());
  std::remove(dir.c_str());
}

}  // namespace
