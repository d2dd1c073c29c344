// The comforts around the player's road, with the real client: a second start
// brings the first forward, --profile runs a separate client beside it, the
// boss key hides and brings back every window, the launcher's menu clears the
// cache or all data, the diagnostics archive, and the command line.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client_harness.h"

namespace {

using demo::Site;
using test::ClientHarness;
using test::HaveDisplay;
using test::kGameTitle;
using test::kLauncherTitle;
using test::kLoginTitle;
using test::kStartButton;
using test::Point;
using test::ReadFile;
using test::XWindow;

// Places in the launcher (cef/basic.xml).
constexpr Point kMenuButton{1000 - 6 - 30 - 4 - 30 - 4 - 15, 20};
constexpr Point kMenuClearCache{774 + 95, 38 + 4 + 14};
constexpr Point kMenuClearAll{774 + 95, 38 + 4 + 28 + 14};
constexpr Point kMenuDiagnostics{774 + 95, 38 + 4 + 56 + 14};

size_t CountOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

class Comforts : public testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    home_ = client_.dir() + "/home";
    mkdir(home_.c_str(), 0700);
    client_.SetEnv("HOME", home_);
  }
  void StartToLogin() { ASSERT_TRUE(client_.StartToLogin(&launcher_, &login_)); }
  void ClickLauncher(Point p) { client_.Click(launcher_.x + p.x, launcher_.y + p.y); }
  std::string Log() { return ReadFile(client_.dir() + "/cef_temp/cef.log"); }
  // The pages' reports of one event, oldest first.
  std::vector<std::string> Reports(const std::string& event) {
    return client_.Requests("/report?event=" + event + "&");
  }
  std::string LastDetail(const std::string& event) {
    const auto reports = Reports(event);
    if (reports.empty())
      return "(none)";
    const size_t at = reports.back().find("&detail=");
    return at == std::string::npos ? "" : reports.back().substr(at + 8);
  }
  // The client's windows but toasts (they come and go), title and geometry, sorted.
  std::vector<std::string> Layout(int pid = 0) {
    std::vector<std::string> layout;
    for (const XWindow& w : pid ? client_.FindWindowsOf(pid, "") : client_.FindWindows("")) {
      if (w.title == "Toast")
        continue;
      layout.push_back(w.title + " " + std::to_string(w.x) + "," + std::to_string(w.y) + " " +
                       std::to_string(w.width) + "x" + std::to_string(w.height));
    }
    std::sort(layout.begin(), layout.end());
    return layout;
  }

  ClientHarness client_;
  std::string home_;
  XWindow launcher_, login_;
};

// A login page that reports its localStorage value ("ls") and its cookie
// ("cookie-at-load") when it loads, then sets both when they are missing, and
// reports the cookie again every 500 ms ("cookie").
std::string StoragePage() {
  return demo::Page("Morvane 登录", "",
                    "<h1>login</h1><script>report('login-loaded', location.search);"
                    "report('ls', localStorage.getItem('who') || 'none');"
                    "if (!localStorage.getItem('who')) localStorage.setItem('who', 'v' + Date.now());"
                    "report('cookie-at-load', document.cookie || 'none');"
                    "if (document.cookie.indexOf('session=') < 0) document.cookie = 'session=abc; max-age=86400; path=/';"
                    "setInterval(function () { report('cookie', document.cookie || 'none'); }, 500);"
                    "</script>");
}

TEST_F(Comforts, SecondStartBringsTheFirstForwardAndEndsWithZero) {
  ASSERT_NO_FATAL_FAILURE(StartToLogin());
  // The focus elsewhere: on the desktop (the root window).
  const std::string info = client_.RunTool({"xwininfo", "-root"});
  const size_t at = info.find("Window id: ");
  ASSERT_NE(at, std::string::npos);
  const std::string root = std::to_string(std::stoul(info.substr(at + 11), nullptr, 16));
  client_.RunTool({"xdotool", "windowfocus", "--sync", root});
  ASSERT_EQ(client_.FocusedWindow(), root);
  client_.RunTool({"xdotool", "windowlower", launcher_.id});

  std::string output;
  EXPECT_EQ(client_.RunAgain({}, &output, 15000), 0) << output;
  // The launcher comes forward and passes the keyboard on to its login page.
  EXPECT_TRUE(client_.WaitUntil([&] { return client_.FocusedWindow() == login_.id; }, 5000))
      << "the login page did not get the focus; focused: " << client_.FocusedWindow() << ", launcher "
      << launcher_.id;
  // Still one client: one launcher, and the first is still running.
  EXPECT_EQ(client_.FindWindows(kLauncherTitle).size(), 1u);
  EXPECT_FALSE(client_.Exited());
}

TEST_F(Comforts, AProfileRunsBesideTheDefaultWithItsOwnStorageAndTitles) {
  client_.AddRoute(Site::kPortal, "/game/s/wdAccess/",
                   [](const demo::Request&, demo::Response* out) { out->body = StoragePage(); });
  ASSERT_NO_FATAL_FAILURE(StartToLogin());
  ASSERT_TRUE(client_.WaitUntil([&] { return Reports("ls").size() >= 1; }, 10000));
  EXPECT_EQ(LastDetail("ls"), "none");
  client_.Pump(1000);  // the default profile's value is stored

  const int b = client_.StartAnother({"--profile", "b"});
  ASSERT_GT(b, 0);
  std::optional<XWindow> launcher_b;
  ASSERT_TRUE(client_.WaitUntil(
      [&] {
        auto found = client_.FindWindowsOf(b, "^Morvane [b]$");
        if (!found.empty())
          launcher_b = found.front();
        return launcher_b.has_value();
      },
      20000))
      << "no launcher titled \"Morvane [b]\"";
  ASSERT_TRUE(client_.WaitUntil([&] { return Reports("ls").size() >= 2; }, 20000)) << "profile b's page never loaded";
  EXPECT_EQ(LastDetail("ls"), "none") << "profile b sees the default profile's local storage";
  EXPECT_FALSE(client_.FindWindowsOf(b, "登录 [b]").empty()) << "the login window's title has no profile name";
  EXPECT_EQ(client_.FindWindows(kLauncherTitle).size(), 1u) << "the default client is gone";

  // A second start of b goes to b; the default client is not asked.
  std::string output;
  EXPECT_EQ(client_.RunAgain({"--profile=b"}, &output, 15000), 0) << output;
  client_.Pump(500);
  EXPECT_EQ(client_.FindWindowsOf(b, "^Morvane [b]$").size(), 1u);

  // b keeps what it stored: the "none" above was its own storage, not a lost one.
  kill(b, SIGTERM);
  client_.Pump(1500);
  const int b2 = client_.StartAnother({"--profile", "b"});
  ASSERT_TRUE(client_.WaitUntil([&] { return Reports("ls").size() >= 3; }, 20000));
  EXPECT_NE(LastDetail("ls"), "none") << "profile b's local storage did not last";
  (void)b2;
  EXPECT_TRUE(client_.FindWindow(kLauncherTitle));
}

TEST_F(Comforts, BossKeyHidesEveryWindowAndBringsThemBackWithTheSound) {
  // A game page that ticks: its reports show whether it runs.
  client_.AddRoute(Site::kGame, "/wd/play", [](const demo::Request&, demo::Response* out) {
    out->body = demo::Page("game", "",
                           "<h1>game</h1><script>report('game-loaded', '');"
                           "setInterval(function () { report('tick', ''); }, 250);"
                           "setInterval(function () { showMessage('tick'); }, 700);</script>");
  });
  // A key of this test's own, so clients of tests running beside it on the display hold no grab of it.
  client_.SetConfig(
      "[mrvn]\nuid=10001\nfilename=demo\n"
      "[client]\nportal_host={portal}\npay_host={pay}\ngame_host={game}\nboss_key=Ctrl+Alt+Shift+F7\n");
  ASSERT_NO_FATAL_FAILURE(StartToLogin());
  client_.Pump(500);
  const std::vector<std::string> login_layout = Layout();
  ASSERT_EQ(login_layout.size(), 2u);

  // At the login page: launcher and login window go and come back where they were.
  auto boss_key = [&] { client_.RunTool({"xdotool", "key", "--clearmodifiers", "ctrl+alt+shift+F7"}); };
  boss_key();
  EXPECT_TRUE(client_.WaitUntil([&] { return client_.FindWindows("").empty(); }, 5000)) << "windows stayed";
  EXPECT_TRUE(client_.WaitUntil([&] { return Log().find("sound muted") != std::string::npos; }, 3000));
  boss_key();
  EXPECT_TRUE(client_.WaitUntil([&] { return Layout() == login_layout; }, 5000));
  EXPECT_EQ(Layout(), login_layout);

  // In the game: the game window goes, the game runs on muted, and comes back with its sound.
  client_.Click(login_.x + kStartButton.x, login_.y + kStartButton.y);
  ASSERT_TRUE(client_.WaitForWindow(kGameTitle));
  ASSERT_TRUE(client_.WaitUntil([&] { return !client_.Requests("game-loaded").empty(); }, 20000));
  client_.Pump(1500);
  const std::vector<std::string> game_layout = Layout();
  ASSERT_EQ(game_layout.size(), 1u) << "only the game window is shown while playing";
  const size_t muted_before = CountOf(Log(), "sound muted");
  const size_t on_before = CountOf(Log(), "sound on");

  boss_key();
  EXPECT_TRUE(client_.WaitUntil([&] { return client_.FindWindows("").empty(); }, 5000)) << "the game window stayed";
  EXPECT_TRUE(client_.WaitUntil([&] { return CountOf(Log(), "sound muted") > muted_before; }, 3000))
      << "the game was not muted";
  // The game page keeps running while hidden.
  const size_t ticks = Reports("tick").size();
  client_.Pump(3000);
  EXPECT_GE(Reports("tick").size(), ticks + 2) << "the game page stopped while hidden";
  EXPECT_TRUE(client_.FindWindows("").empty()) << "a toast the page asked for showed up while hidden";
  EXPECT_FALSE(client_.Exited());

  boss_key();
  EXPECT_TRUE(client_.WaitUntil([&] { return Layout() == game_layout; }, 5000));
  EXPECT_EQ(Layout(), game_layout);
  EXPECT_TRUE(client_.WaitUntil([&] { return CountOf(Log(), "sound on") > on_before; }, 5000))
      << "the game's sound did not come back";
}

TEST_F(Comforts, ClearCacheKeepsTheCookieAndClearAllRemovesItAfterAConfirmation) {
  // The confirmation is a real dialog here, answered with keys.
  client_.SetEnv("MORVANE_NONINTERACTIVE", "0");
  client_.AddRoute(Site::kPortal, "/game/s/wdAccess/",
                   [](const demo::Request&, demo::Response* out) { out->body = StoragePage(); });
  ASSERT_NO_FATAL_FAILURE(StartToLogin());
  ASSERT_TRUE(client_.WaitUntil([&] { return LastDetail("cookie") == "session%3Dabc"; }, 10000))
      << "the page's cookie was never set: " << LastDetail("cookie");

  // The menu opens under its button; "清除缓存" keeps the login.
  ClickLauncher(kMenuButton);
  client_.Pump(400);
  const std::string menu_shot = client_.Screenshot("launcher-menu");
  EXPECT_GT(client_.CountColours(menu_shot, launcher_.x + 774, launcher_.y + 38, 190, 92), 20) << "no menu";
  ClickLauncher(kMenuClearCache);
  EXPECT_TRUE(client_.WaitUntil([&] { return Log().find("website data cleared") != std::string::npos; }, 5000));
  EXPECT_TRUE(client_.WaitForWindow("^Toast$", 5000)) << "no toast";
  const size_t reports = Reports("cookie").size();
  ASSERT_TRUE(client_.WaitUntil([&] { return Reports("cookie").size() > reports + 2; }, 5000));
  EXPECT_EQ(LastDetail("cookie"), "session%3Dabc") << "clearing the cache removed the cookie";

  // "清除全部数据" asks first; Escape keeps everything.
  auto ask = [&] {
    ClickLauncher(kMenuButton);
    client_.Pump(400);
    ClickLauncher(kMenuClearAll);
    return client_.WaitForWindow("^清除全部数据$", 5000);
  };
  auto dialog = ask();
  ASSERT_TRUE(dialog) << "no confirmation";
  client_.Screenshot("clear-all-confirmation");
  client_.RunTool({"xdotool", "windowfocus", "--sync", dialog->id});
  client_.RunTool({"xdotool", "key", "Escape"});
  ASSERT_TRUE(client_.WaitForNoWindow("^清除全部数据$", 5000));
  client_.Pump(1500);
  EXPECT_EQ(LastDetail("cookie"), "session%3Dabc") << "cancelled, yet the cookie went";

  // Confirmed (Alt+C, the button's key), the cookie is gone at once and the login page shows it.
  dialog = ask();
  ASSERT_TRUE(dialog) << "no confirmation the second time";
  const size_t loads = Reports("cookie-at-load").size();
  client_.RunTool({"xdotool", "windowfocus", "--sync", dialog->id});
  client_.RunTool({"xdotool", "key", "alt+c"});
  ASSERT_TRUE(client_.WaitForNoWindow("^清除全部数据$", 5000));
  EXPECT_TRUE(client_.WaitUntil([&] { return Log().find("clearing all website data") != std::string::npos; }, 5000));
  ASSERT_TRUE(client_.WaitUntil([&] { return Reports("cookie-at-load").size() > loads; }, 10000))
      << "the login page was not loaded again";
  // The reloaded page found no cookie (it sets one again afterwards).
  EXPECT_EQ(LastDetail("cookie-at-load"), "none") << "the cookie survived clearing all data";
  EXPECT_FALSE(client_.Exited());
}

TEST_F(Comforts, DiagnosticsArchiveHasTheFilesAndNoIdentifiers) {
  ASSERT_NO_FATAL_FAILURE(StartToLogin());
  // A page's web process dies: its end is in the log, with the reason.
  const std::vector<int> web = client_.WebProcesses();
  ASSERT_FALSE(web.empty());
  for (int pid : web)
    kill(pid, SIGKILL);
  ASSERT_TRUE(client_.WaitUntil([&] { return Log().find("web process ended: crashed") != std::string::npos; }, 10000))
      << Log();

  // From the command line: one archive in the home folder, its path printed.
  std::string output;
  ASSERT_EQ(client_.RunAgain({"--diagnostics"}, &output, 20000), 0) << output;
  std::string path;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(home_ + "/morvane-diagnostics-") == 0)
      path = line;
  }
  ASSERT_FALSE(path.empty()) << output;
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  int status = 0;
  const std::string listing = client_.RunTool({"tar", "-tzf", path}, &status);
  ASSERT_EQ(status, 0) << "not a .tar.gz";
  for (const char* name : {"versions.txt", "renderer.txt", "terminations.txt", "cef.log", "config.ini"})
    EXPECT_NE(listing.find(std::string("/") + name + "\n"), std::string::npos) << name << " missing in\n" << listing;

  const std::string out_dir = client_.dir() + "/unpacked";
  mkdir(out_dir.c_str(), 0700);
  client_.RunTool({"tar", "-xzf", path, "-C", out_dir, "--strip-components=1"}, &status);
  ASSERT_EQ(status, 0);
  const std::string versions = ReadFile(out_dir + "/versions.txt");
  EXPECT_NE(versions.find("client: Morvane "), std::string::npos) << versions;
  EXPECT_NE(versions.find("engine: WebKitGTK "), std::string::npos) << versions;
  EXPECT_NE(versions.find("SWF runtime: "), std::string::npos) << versions;
  const std::string renderer = ReadFile(out_dir + "/renderer.txt");
  EXPECT_TRUE(renderer.rfind("GPU", 0) == 0 || renderer.rfind("software", 0) == 0) << renderer;
  EXPECT_NE(ReadFile(out_dir + "/terminations.txt").find("web process ended: crashed"), std::string::npos);
  const std::string config = ReadFile(out_dir + "/config.ini");
  EXPECT_NE(config.find("portal_host="), std::string::npos) << config;
  for (const char* name : {"versions.txt", "renderer.txt", "terminations.txt", "cef.log", "config.ini"}) {
    const std::string text = ReadFile(out_dir + "/" + name);
    EXPECT_EQ(text.find("10001"), std::string::npos) << name << " holds the uid";
    EXPECT_EQ(text.find("filename=demo"), std::string::npos) << name << " holds the filename";
    EXPECT_EQ(text.find("suid=demo"), std::string::npos) << name << " holds the filename";
  }

  // From the launcher's menu: a second archive, and a toast that names it.
  ClickLauncher(kMenuButton);
  client_.Pump(400);
  ClickLauncher(kMenuDiagnostics);
  EXPECT_TRUE(client_.WaitForWindow("^Toast$", 5000)) << "no toast";
  EXPECT_TRUE(client_.WaitUntil(
      [&] {
        return CountOf(client_.RunTool({"ls", home_}), "morvane-diagnostics-") == 2;
      },
      5000))
      << client_.RunTool({"ls", home_});
}

TEST_F(Comforts, CommandLineVersionHelpAndUnknownOptions) {
  ASSERT_TRUE(client_.Start());  // lays out the client's directory
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::vector<std::string> says;
  };
  const Case cases[] = {
      {{"--version"}, 0, {"Morvane 1.", "engine: WebKitGTK ", "SWF runtime: "}},
      {{"--help"}, 0, {"Usage: morvane", "--profile NAME", "--diagnostics", "--version"}},
      {{"-h"}, 0, {"Usage: morvane"}},
      {{"--frobnicate"}, 2, {"unknown option \"--frobnicate\"", "--help"}},
      {{"--profile"}, 2, {"--profile needs a name"}},
      {{"--profile", "../other"}, 2, {"is not 1 to 32 letters"}},
      {{"--version", "--diagnostics"}, 2, {"give one of"}},
  };
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(client_.RunAgain(c.args, &output, 15000), c.exit_code) << c.args.front() << ": " << output;
    for (const std::string& text : c.says)
      EXPECT_NE(output.find(text), std::string::npos) << c.args.front() << " does not say " << text << ":\n" << output;
  }
  // The running client was not asked to do anything.
  EXPECT_FALSE(client_.Exited());
}

}  // namespace
