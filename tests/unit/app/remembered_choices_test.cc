/*
 * Checks how a muted flag and a zoom factor per host survive the trip to text, to disk and back,
 * and how zoom hosts and zoom steps are worked out. The parsing tests work on strings alone, while
 * the save test goes through a real file in a temporary folder. Input that cannot be understood is
 * expected to fall back to the defaults: not muted, no entry for the host, zoom 1.0.
 */
#include "app/remembered_choices.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/string_util.h"

namespace {

TEST(RememberedChoices, RoundTripThroughTheFileText) {
  app::RememberedChoices choices;
  choices.muted = true;
  choices.zoom_by_host = {{u"127.0.0.1:18081", 1.25}, {u"game.example.com", 0.8}};
  // The written text is compared as well as the round trip, so a change of format fails here even
  // if the parser changes along with it.
  const std::string text = app::FormatRememberedChoices(choices);
  EXPECT_EQ(text, "[sound]\nmuted=1\n[zoom]\n127.0.0.1:18081=1.25\ngame.example.com=0.8\n");
  const app::RememberedChoices back = app::ParseRememberedChoices(text);
  EXPECT_TRUE(back.muted);
  EXPECT_EQ(back.zoom_by_host, choices.zoom_by_host);
}

TEST(RememberedChoices, MalformedTextGivesTheDefaultsForWhatItWouldHaveSaid) {
  struct Case {
    const char* text;
    bool muted;
    size_t hosts;
  } cases[] = {
      {"", false, 0},
      {"\x00\xFF garbage \x01", false, 0},
      {"muted=1\n", false, 0},                          // outside its section
      {"[sound]\nmuted=yes\n", false, 0},
      {"[sound]\nmuted = 1 \r\n", true, 0},             // spaces and CRLF are fine
      {"[sound\nmuted=1\n", false, 0},                  // broken header: no section
      {"[zoom]\nhost=nan\nb=inf\nc=-2\nd=0x2\ne=\n", false, 0},
      {"[zoom]\nhost=1e3\n", false, 0},
      {"[zoom]\nHOST.example=1.5\n", false, 0},         // not in the normal form
      {"[zoom]\nh/x=1.5\n[zoom]\nh x=1.5\n", false, 0},
      {"[zoom]\ngame=99\n", false, 1},                  // held to the largest step
      {"[sound]\nmuted=1\n[zoom]\ngame=1.5\n[other]\nx=y\n", true, 1},
  };
  for (const Case& c : cases) {
    const app::RememberedChoices choices = app::ParseRememberedChoices(c.text);
    EXPECT_EQ(choices.muted, c.muted) << c.text;
    EXPECT_EQ(choices.zoom_by_host.size(), c.hosts) << c.text;
    // A factor that was accepted must already be within the clamp's range: game=99 keeps its
    // entry, but not the value 99.
    for (const auto& [host, factor] : choices.zoom_by_host)
      EXPECT_EQ(factor, app::ClampZoom(factor)) << c.text;
  }
  std::string many = "[zoom]\n";
  for (int i = 0; i < 1000; ++i)
    many.append("h").append(std::to_string(i)).append("=1.5\n");
  // A thousand distinct, well-formed hosts stop at 256 entries; the surplus is dropped and the
  // rest is kept.
  EXPECT_EQ(app::ParseRememberedChoices(many).zoom_by_host.size(), 256u);
  EXPECT_TRUE(app::ParseRememberedChoices(std::string(100 * 1024, '\n') + "[sound]\nmuted=1\n").zoom_by_host.empty());
}

TEST(RememberedChoices, SaveCreatesTheFolderAndLoadIgnoresWhatItCannotRead) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "morvane-choices-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer. The state
  // folder below is left for the save to create.
  const std::string dir = ::mkdtemp(tmpl.data());
  const std::u16string path = base::UTF8ToUTF16(dir + "/state/choices.ini");
  EXPECT_FALSE(app::LoadRememberedChoices(path).muted);
  app::RememberedChoices choices;
  choices.muted = true;
  choices.zoom_by_host[u"game"] = 1.0;  // 100 % is not written
  ASSERT_TRUE(app::SaveRememberedChoices(path, choices));
  const app::RememberedChoices back = app::LoadRememberedChoices(path);
  EXPECT_TRUE(back.muted);
  EXPECT_TRUE(back.zoom_by_host.empty());
  std::ofstream(dir + "/state/choices.ini", std::ios::binary) << "\xFF\xFE[sound]\x00muted=1";
  EXPECT_FALSE(app::LoadRememberedChoices(path).muted);
  std::filesystem::remove_all(dir);
}

// A port is dropped when it is the scheme's default, 80 for http or 443 for https, while 8443
// stays. Letters become lower case and user info is removed.
TEST(ZoomHost, IsTheNormalHostOfWebUrlsOnly) {
  struct Case {
    const char16_t* url;
    const char16_t* host;
  } cases[] = {
      {u"http://127.0.0.1:18081/wd/play?m=game|A|B", u"127.0.0.1:18081"},
      {u"HTTP://Game.Example.COM:80/wd/", u"game.example.com"},
      {u"https://game.example.com:443#x", u"game.example.com"},
      {u"https://game.example.com:8443?q", u"game.example.com:8443"},
      {u"http://user:pw@game.example.com/", u"game.example.com"},
      {u"http://[::1]:9000/", u"[::1]:9000"},
      {u"file:///etc/passwd", u""},
      {u"javascript:alert(1)", u""},
      {u"about:blank", u""},
      {u"", u""},
      {u"http://a\nb=9/", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::ZoomHostOfUrl(c.url), c.host) << base::UTF16ToUTF8(c.url);
}

// Values out of range act as if clamped first: 9.0 counts as 3.0 and steps down to 2.5, 0.0 counts
// as 0.5 and steps up to 0.67. A value a hair off a step counts as that step, so 1.0999 goes up to
// 1.25, not 1.1. Direction 0 returns to 1.0.
TEST(ZoomSteps, GoThroughTheStepsAndHoldAtTheEnds) {
  struct Case {
    double current;
    int direction;
    double next;
  } cases[] = {
      {1.0, 1, 1.1},   {1.0, -1, 0.9},  {1.1, -1, 1.0},  {1.0, 0, 1.0},   {2.5, 0, 1.0},
      {3.0, 1, 3.0},   {0.5, -1, 0.5},  {1.2, 1, 1.25},  {1.2, -1, 1.1},  {9.0, -1, 2.5},
      {0.0, 1, 0.67},  {-3, -1, 0.5},   {1.0999, 1, 1.25},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(app::NextZoomStep(c.current, c.direction), c.next) << c.current << " " << c.direction;
  EXPECT_EQ(app::ClampZoom(std::nan("")), 1.0);
}

}  // namespace
