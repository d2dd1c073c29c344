// The game window's comforts against the real client, in both kinds of
// browser control: mute by key and by the caption button (remembered after a
// restart), a screenshot of the page's pixels at its size in pixels, zoom by
// key and wheel (remembered per game host), and full screen without the
// caption. The game page is the test's own: it reports what it sees (its
// layout width, the engine's mute through the bridge, focus, its loads) to
// the portal, and it tries to reach the shortcuts with keys it makes up.
#include <gtest/gtest.h>

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "client_harness.h"

namespace {

using test::ClientHarness;
using test::CommandOutput;
using test::HaveDisplay;
using test::PixelOf;
using test::XWindow;

const char kLauncherTitle[] = "^Morvane$";
const char kLoginTitle[] = "登录";
const char kGameTitle[] = "^Morvane-";
constexpr int kStartX = 280, kStartY = 290;  // "进入游戏" in the demo's login page
constexpr int kCaptionHeight = 36;
// Caption buttons from the window's right edge (cef/game.xml): close, restore
// (the window starts maximised), minimise, a separator, sound, screenshot.
constexpr int kMuteButtonFromRight = 126, kScreenshotButtonFromRight = 156, kButtonY = 18;
// The page: a dark blue background with a green block at its top left.
constexpr char kPageBackground[] = "#204060";
constexpr char kBlockColour[] = "#12AB34";

// Reports "layout" (innerWidth x innerHeight @ devicePixelRatio) at load and
// on every resize, "sound" (the engine's mute, asked through the bridge) when
// it changes, "blur" when the page loses the focus, "key" for each key it
// gets, and at load makes up the shortcut keys a player would press, which
// must do nothing.
constexpr char kGamePageScript[] = R"JS(
report('game-loaded', location.href);
function layout() { report('layout', innerWidth + 'x' + innerHeight + '@' + devicePixelRatio); }
addEventListener('resize', layout); layout();
addEventListener('blur', function () { report('blur', ''); });
var last = '';
setInterval(function () {
  NimCefWebInstance.call('IsAudioMuted', function (error, result) {
    var now = error ? 'error' : String(result.muted);
    if (now !== last) { last = now; report('sound', now); }
  });
}, 200);
[['m', 'KeyM', 77, true], ['F12', 'F12', 123, false], ['F11', 'F11', 122, false], ['=', 'Equal', 187, true]]
  .forEach(function (k) {
    var init = {key: k[0], code: k[1], keyCode: k[2], ctrlKey: k[3], bubbles: true};
    document.body.dispatchEvent(new KeyboardEvent('keydown', init));
    document.body.dispatchEvent(new KeyboardEvent('keyup', init));
  });
addEventListener('keydown', function (e) { report('key', (e.ctrlKey ? 'ctrl+' : '') + e.key); });
)JS";

std::string GamePage() {
  return demo::Page("Morvane 游戏", "<style>html,body{margin:0;background:" + std::string(kPageBackground) +
                                       ";overflow:hidden}#block{position:fixed;left:0;top:0;width:200px;"
                                       "height:100px;background:" + kBlockColour + "}</style>",
                    "<div id='block'></div><script>" + std::string(kGamePageScript) + "</script>");
}

struct Layout {
  int width = 0, height = 0;
  double ratio = 0;
};

// The tests press keys and go full screen: on a display of their own they
// disturb no test beside them, and none disturbs them.
class GameComforts : public test::ClientOnOwnDisplay {
 protected:
  void SetUp() override {
    ClientOnOwnDisplay::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    client_.AddRoute(demo::Site::kGame, "/wd/play", [](const demo::Request&, demo::Response* out) {
      out->body = GamePage();
    });
    pictures_ = client_.dir() + "/pictures";
    // The desktop's pictures folder, as xdg-user-dirs writes it.
    g_mkdir_with_parents((client_.dir() + "/xdg/config").c_str(), 0755);
    std::FILE* dirs = std::fopen((client_.dir() + "/xdg/config/user-dirs.dirs").c_str(), "w");
    ASSERT_TRUE(dirs);
    std::fprintf(dirs, "XDG_PICTURES_DIR=\"%s\"\n", pictures_.c_str());
    std::fclose(dirs);
  }

  // Starts (or starts again) the client, enters the game and waits for the page.
  void EnterGame(bool restart = false) {
    const size_t loads = Reports("game-loaded").size();
    if (restart)
      ASSERT_TRUE(client_.Restart());
    else
      ASSERT_TRUE(client_.Start());
    auto launcher = client_.WaitForWindow(kLauncherTitle);
    ASSERT_TRUE(launcher) << "no launcher; the client's output:\n" << client_.ClientLog();
    auto login = client_.WaitForWindow(kLoginTitle);
    ASSERT_TRUE(login) << "no login window";
    ASSERT_TRUE(client_.WaitUntil([&] { return !client_.Requests("login-load-end").empty(); }, 20000));
    client_.Pump(500);
    client_.Click(login->x + kStartX, login->y + kStartY);
    auto game = client_.WaitForWindow(kGameTitle);
    ASSERT_TRUE(game) << "no game window";
    game_ = *game;
    ASSERT_TRUE(WaitForReports("game-loaded", loads + 1)) << "the game page never loaded";
    ASSERT_TRUE(WaitForReports("sound", sound_reports_ + 1)) << "the page never heard of its sound";
    sound_reports_ = Reports("sound").size();
    client_.Pump(500);
  }

  std::vector<std::string> Reports(const std::string& event) { return client_.Reports(event); }
  bool WaitForReports(const std::string& event, size_t count, int timeout_ms = 15000) {
    return client_.WaitForReports(event, count, timeout_ms);
  }
  std::string LastDetail(const std::string& event) { return client_.ReportDetail(event, /*last=*/true); }
  // The sound the page reports next after count reports: "true" or "false".
  std::string NextSound() {
    const bool got = WaitForReports("sound", sound_reports_ + 1, 8000);
    sound_reports_ = Reports("sound").size();
    return got ? LastDetail("sound") : "(no report)";
  }
  Layout LastLayout() {
    Layout l;
    // "1918x1043%401" is "1918x1043@1", still percent-encoded.
    std::string detail = LastDetail("layout");
    for (size_t at; (at = detail.find("%40")) != std::string::npos;)
      detail = detail.substr(0, at).append("@").append(detail.substr(at + 3));
    std::sscanf(detail.c_str(), "%dx%d@%lf", &l.width, &l.height, &l.ratio);
    return l;
  }
  // Waits for a layout report whose width passes check.
  bool WaitForLayout(const std::function<bool(const Layout&)>& check, int timeout_ms = 8000) {
    return client_.WaitUntil([&] { return check(LastLayout()); }, timeout_ms);
  }
  void Key(const std::string& keys) {
    std::string command = "xdotool key " + keys;
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::vector<std::string> Pictures() {
    std::vector<std::string> files;
    if (GDir* dir = g_dir_open((pictures_ + "/Morvane").c_str(), 0, nullptr)) {
      while (const char* name = g_dir_read_name(dir))
        files.push_back(name);
      g_dir_close(dir);
    }
    return files;
  }
  // "W H" of a PNG and the colour of one of its pixels ("#RRGGBB").
  std::string Identify(const std::string& png) { return CommandOutput("identify -format '%w %h' '" + png + "'"); }

  XWindow game_;
  std::string pictures_;
  size_t sound_reports_ = 0;
};

TEST_P(GameComforts, MuteByKeyAndByButtonIsRememberedAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(EnterGame());
  EXPECT_EQ(LastDetail("sound"), "false");
  Key("ctrl+m");
  EXPECT_EQ(NextSound(), "true") << "Ctrl+M did not mute";
  EXPECT_TRUE(client_.WaitForWindow("^Toast$", 5000)) << "no toast said so";
  const int button_x = game_.x + game_.width - kMuteButtonFromRight;
  client_.Click(button_x, game_.y + kButtonY);
  EXPECT_EQ(NextSound(), "false") << "the caption's button did not unmute";
  client_.Click(button_x, game_.y + kButtonY);
  EXPECT_EQ(NextSound(), "true") << "the caption's button did not mute";
  // The page's own made-up keys changed nothing, and the page did not lose its focus.
  EXPECT_TRUE(Pictures().empty());
  EXPECT_TRUE(Reports("blur").empty());
  // Other keys are the page's, Esc outside full screen too; the window's own are not.
  Key("a Escape ctrl+a");
  EXPECT_TRUE(WaitForReports("key", 3)) << "the page did not get its keys";
  EXPECT_EQ(client_.Requests("event=key&detail=a").size(), 1u);
  EXPECT_EQ(client_.Requests("event=key&detail=Escape").size(), 1u);
  EXPECT_EQ(client_.Requests("event=key&detail=ctrl%2Ba").size(), 1u);
  EXPECT_TRUE(client_.Requests("event=key&detail=ctrl%2Bm").empty()) << "the page saw Ctrl+M";

  // The next start remembers it: the page is muted from its first report.
  ASSERT_NO_FATAL_FAILURE(EnterGame(/*restart=*/true));
  EXPECT_EQ(LastDetail("sound"), "true");
  Key("ctrl+m");
  EXPECT_EQ(NextSound(), "false");
}

TEST_P(GameComforts, AScreenshotHoldsThePagePixelsAtItsSizeWhateverTheZoom) {
  ASSERT_NO_FATAL_FAILURE(EnterGame());
  const Layout page = LastLayout();
  ASSERT_GT(page.width, 0);
  // Zoomed in, the picture still has the view's size in pixels.
  Key("ctrl+equal");
  ASSERT_TRUE(WaitForLayout([&](const Layout& l) { return l.width < page.width; }));
  client_.Pump(500);
  const size_t blurs = Reports("blur").size();
  Key("F12");
  ASSERT_TRUE(client_.WaitUntil([&] { return Pictures().size() == 1; }, 10000)) << "no screenshot file";
  const std::string name = Pictures().front();
  EXPECT_EQ(name.rfind("Morvane_", 0), 0u) << name;
  const std::string png = pictures_ + "/Morvane/" + name;
  EXPECT_EQ(Identify(png), std::to_string(page.width) + " " + std::to_string(page.height));
  // The green block (200 x 100 CSS pixels, 220 x 110 at 110 %) and the background.
  EXPECT_EQ(PixelOf(png, 100, 50), std::string(kBlockColour + 1));
  EXPECT_EQ(PixelOf(png, 215, 105), std::string(kBlockColour + 1));
  EXPECT_EQ(PixelOf(png, page.width - 20, page.height - 20), std::string(kPageBackground + 1));
  EXPECT_TRUE(client_.WaitForWindow("^Toast$", 5000)) << "no toast named the file";
  // The game was not disturbed: no reload, no lost focus.
  client_.Pump(500);
  EXPECT_EQ(Reports("game-loaded").size(), 1u);
  EXPECT_EQ(Reports("blur").size(), blurs);
  // The caption's camera takes another.
  client_.Pump(1100);  // a new second, or a numbered name
  client_.Click(game_.x + game_.width - kScreenshotButtonFromRight, game_.y + kButtonY);
  EXPECT_TRUE(client_.WaitUntil([&] { return Pictures().size() == 2; }, 10000)) << "the button saved nothing";

  // A desktop without a pictures folder of its own: ~/Pictures/Morvane/.
  std::remove((client_.dir() + "/xdg/config/user-dirs.dirs").c_str());
  const std::string home = client_.dir() + "/home";
  g_mkdir_with_parents(home.c_str(), 0700);
  client_.SetEnv("HOME", home);
  pictures_ = home + "/Pictures";
  ASSERT_NO_FATAL_FAILURE(EnterGame(/*restart=*/true));
  Key("F12");
  EXPECT_TRUE(client_.WaitUntil([&] { return Pictures().size() == 1; }, 10000)) << "nothing in ~/Pictures/Morvane";
}

TEST_P(GameComforts, ZoomChangesTheLayoutWidthAndIsRememberedForTheGameHost) {
  ASSERT_NO_FATAL_FAILURE(EnterGame());
  const Layout page = LastLayout();
  ASSERT_GT(page.width, 0);
  auto about = [](int width, double factor) {
    return [=](const Layout& l) { return std::abs(l.width - static_cast<int>(width / factor)) <= 2; };
  };
  Key("ctrl+equal");
  EXPECT_TRUE(WaitForLayout(about(page.width, 1.1))) << "Ctrl+= gave " << LastLayout().width;
  Key("ctrl+minus");
  EXPECT_TRUE(WaitForLayout(about(page.width, 1.0))) << "Ctrl+- gave " << LastLayout().width;
  // Ctrl with the wheel over the page: up zooms in, down out.
  client_.Click(game_.x + game_.width / 2, game_.y + game_.height / 2);
  ASSERT_EQ(std::system("xdotool keydown ctrl click 4 keyup ctrl"), 0);
  EXPECT_TRUE(WaitForLayout(about(page.width, 1.1))) << "Ctrl+wheel up gave " << LastLayout().width;
  ASSERT_EQ(std::system("xdotool keydown ctrl click 5 click 5 keyup ctrl"), 0);
  EXPECT_TRUE(WaitForLayout(about(page.width, 0.9))) << "Ctrl+wheel down gave " << LastLayout().width;
  Key("ctrl+plus ctrl+plus ctrl+plus");  // 0.9 → 1.0 → 1.1 → 1.25
  ASSERT_TRUE(WaitForLayout(about(page.width, 1.25))) << "gave " << LastLayout().width;
  std::printf("devicePixelRatio at 125 %%: %g\n", LastLayout().ratio);

  ASSERT_NO_FATAL_FAILURE(EnterGame(/*restart=*/true));
  EXPECT_TRUE(WaitForLayout(about(page.width, 1.25))) << "the zoom was not remembered: " << LastLayout().width;
  Key("ctrl+0");
  EXPECT_TRUE(WaitForLayout(about(page.width, 1.0))) << "Ctrl+0 gave " << LastLayout().width;
}

TEST_P(GameComforts, F11CoversTheScreenWithoutTheCaptionAndEscLeavesIt) {
  ASSERT_NO_FATAL_FAILURE(EnterGame());
  int screen_w = 0, screen_h = 0;
  ASSERT_EQ(std::sscanf(CommandOutput("xdotool getdisplaygeometry").c_str(), "%d %d", &screen_w, &screen_h), 2);
  Key("F11");
  ASSERT_TRUE(WaitForLayout([&](const Layout& l) { return l.height == screen_h; }))
      << "the page is not the screen's height: " << LastLayout().height;
  auto full = client_.FindWindow(kGameTitle);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->x, 0);
  EXPECT_EQ(full->y, 0);
  EXPECT_EQ(full->width, screen_w);
  EXPECT_EQ(full->height, screen_h);
  client_.Pump(800);
  // The top of the screen is the page (its green block), not the caption.
  std::string shot = client_.Screenshot("full-screen");
  EXPECT_EQ(PixelOf(shot, 100, 10), std::string(kBlockColour + 1));
  EXPECT_EQ(PixelOf(shot, screen_w - 100, 10), std::string(kPageBackground + 1));

  Key("Escape");
  ASSERT_TRUE(WaitForLayout([&](const Layout& l) { return l.height < screen_h - kCaptionHeight + 1; }))
      << "Esc did not leave full screen: " << LastLayout().height;
  client_.Pump(800);
  shot = client_.Screenshot("after-full-screen");
  EXPECT_NE(PixelOf(shot, screen_w - 100, 10), std::string(kPageBackground + 1)) << "no caption";
  EXPECT_EQ(PixelOf(shot, 100, kCaptionHeight + 10), std::string(kBlockColour + 1));
  // Esc outside full screen is the page's again; F11 twice is a round trip.
  Key("F11");
  ASSERT_TRUE(WaitForLayout([&](const Layout& l) { return l.height == screen_h; }));
  Key("F11");
  EXPECT_TRUE(WaitForLayout([&](const Layout& l) { return l.height < screen_h - kCaptionHeight + 1; }));
  EXPECT_EQ(Reports("game-loaded").size(), 1u);
}

// A game page that grows past the web process's memory limit: the engine ends
// its process and the client reloads it with a toast.
TEST(MemoryLimit, APageThatOutgrowsItIsReloadedWithAToast) {
  if (!HaveDisplay())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  test::PrivateDisplay display(1920, 1080);
  ASSERT_FALSE(display.name().empty()) << "cannot start Xvfb";
  setenv("DISPLAY", display.name().c_str(), 1);
  ClientHarness client;
  client.SetEnv("DISPLAY", display.name());
  client.SetConfig(
      "[mrvn]\nuid=10001\nfilename=demo\n[client]\nportal_host={portal}\npay_host={pay}\ngame_host={game}\n"
      "memory_limit_mb=300\nmemory_check_seconds=1\n");
  client.AddRoute(demo::Site::kGame, "/wd/play", [](const demo::Request&, demo::Response* out) {
    out->body = demo::Page("Morvane 游戏", "",
                           "<script>report('game-loaded', '');"
                           "var hoard = [];"
                           "var grow = setInterval(function () {"
                           "  var a = new Uint8Array(32 * 1024 * 1024); a.fill(7); hoard.push(a);"
                           "  if (hoard.length >= 40) clearInterval(grow);"
                           "}, 100);</script>");
  });
  ASSERT_TRUE(client.Start());
  auto login = client.WaitForWindow(kLoginTitle);
  ASSERT_TRUE(login) << client.ClientLog();
  ASSERT_TRUE(client.WaitUntil([&] { return !client.Requests("login-load-end").empty(); }, 20000));
  client.Pump(500);
  client.Click(login->x + kStartX, login->y + kStartY);
  ASSERT_TRUE(client.WaitForWindow(kGameTitle)) << "no game window";
  auto loads = [&] { return client.Reports("game-loaded").size(); };
  ASSERT_TRUE(client.WaitUntil([&] { return loads() >= 1; }, 20000)) << "the game page never loaded";
  EXPECT_TRUE(client.WaitUntil([&] { return loads() >= 2; }, 30000))
      << "the page was not reloaded after outgrowing its memory";
  EXPECT_TRUE(client.WaitForWindow("^Toast$", 5000)) << "no toast said so";
  // Ended for its memory, not crashed: the engine's log says which.
  gchar* log = nullptr;
  ASSERT_TRUE(g_file_get_contents((client.dir() + "/cef_temp/cef.log").c_str(), &log, nullptr, nullptr));
  EXPECT_NE(std::string(log).find("exceeded its memory limit"), std::string::npos) << log;
  g_free(log);
  EXPECT_TRUE(client.FindWindow(kGameTitle));
  EXPECT_FALSE(client.Exited());
}

INSTANTIATE_TEST_SUITE_P(Controls, GameComforts, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Offscreen" : "Windowed";
                         });

}  // namespace
