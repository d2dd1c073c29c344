// Full screen asked by the page (the Fullscreen API) against the real client,
// in both kinds of browser control. After the player's click, the game page's
// element fills the whole monitor as F11 does (no caption), and the page's
// exitFullscreen, Esc or F11 brings the window back where it was, maximised or
// restored. Without a click the request is refused and nothing moves, and the
// login window (a fixed part of the launcher) refuses it always.
//
// The pages are the test's own: a coloured stage that asks for full screen
// when clicked (and leaves it when clicked again), reporting the promise's
// outcome and each fullscreenchange to the portal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "client_harness.h"

namespace {

using test::ClientHarness;
using test::kGameTitle;
using test::kLauncherTitle;
using test::kLoginTitle;
using test::kStartButton;
using test::XWindow;

constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
constexpr int kCaptionHeight = 36;
// The restore button in the game window's caption, from its right edge (cef/game.xml).
constexpr int kRestoreButtonFromRight = 49, kButtonY = 18;
// The page's background and its stage (a block at 100,100 of 300x200 CSS pixels).
constexpr char kPageBackground[] = "204060";
constexpr char kStageColour[] = "C03080";
constexpr int kStageX = 100, kStageY = 100;

// The stage's script. A click asks for full screen, or leaves it when the page
// has it; "request" and "exit" report the promises' outcomes, "change" each
// fullscreenchange (the full-screen element's id or "none", and the layout).
// With ask_at_load the page also asks by itself, with no click, 500 ms after
// its load; with ask_again it asks again as soon as it loses full screen.
std::string StageScript(bool ask_at_load, bool ask_again) {
  std::string script = R"JS(
var stage = document.getElementById('stage');
function outcome(event) {
  return [function () { report(event, 'ok'); }, function (e) { report(event, 'rejected ' + e.name); }];
}
function ask() { var o = outcome('request'); stage.requestFullscreen().then(o[0], o[1]); }
document.addEventListener('fullscreenchange', function () {
  report('change', (document.fullscreenElement ? document.fullscreenElement.id : 'none') + ' ' +
         innerWidth + 'x' + innerHeight);
  if (ASK_AGAIN && !document.fullscreenElement) ask();
});
stage.addEventListener('click', function () {
  if (!document.fullscreenElement) { ask(); return; }
  var o = outcome('exit'); document.exitFullscreen().then(o[0], o[1]);
});
if (ASK_AT_LOAD) addEventListener('load', function () { setTimeout(ask, 500); });
report('page-loaded', location.pathname);
)JS";
  auto replace = [&](const std::string& name, bool value) {
    script.replace(script.find(name), name.size(), value ? "true" : "false");
  };
  replace("ASK_AGAIN", ask_again);
  replace("ASK_AT_LOAD", ask_at_load);
  return script;
}

std::string StagePage(const std::string& title, bool ask_at_load, bool ask_again = false) {
  return demo::Page(title,
                    std::string("<style>html,body{margin:0;background:#") + kPageBackground +
                        ";overflow:hidden}#stage{position:fixed;left:" + std::to_string(kStageX) +
                        "px;top:" + std::to_string(kStageY) + "px;width:300px;height:200px;background:#" +
                        kStageColour + "}</style>",
                    "<div id='stage'></div><script>" + StageScript(ask_at_load, ask_again) + "</script>");
}

std::string Output(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), p))
      out += buffer;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
    out.pop_back();
  return out;
}

// "RRGGBB" of one pixel of a screenshot.
std::string PixelOf(const std::string& png, int x, int y) {
  return Output("convert '" + png + "' -format '%[hex:p{" + std::to_string(x) + "," + std::to_string(y) +
                "}]' info:")
      .substr(0, 6);
}

std::string Geometry(const XWindow& w) {
  return std::to_string(w.width) + "x" + std::to_string(w.height) + "+" + std::to_string(w.x) + "+" +
         std::to_string(w.y);
}

// Each test has an X server of its own: it goes full screen and presses keys.
class PageFullScreen : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ASSERT_FALSE(display_.name().empty()) << "cannot start Xvfb";
    setenv("DISPLAY", display_.name().c_str(), 1);
    client_.SetEnv("DISPLAY", display_.name());
    client_.SetConfig(std::string("[mrvn]\nuid=10001\nfilename=demo\n[client]\nportal_host={portal}\n"
                                  "pay_host={pay}\ngame_host={game}\n") +
                      (GetParam() ? "offscreen=1\n" : ""));
  }

  // Serves the game page (asking at load or not) and enters the game.
  void EnterGame(bool ask_at_load, bool ask_again = false) {
    client_.AddRoute(demo::Site::kGame, "/wd/play", [=](const demo::Request&, demo::Response* out) {
      out->body = StagePage("Morvane 游戏", ask_at_load, ask_again);
    });
    XWindow launcher, login;
    ASSERT_TRUE(client_.StartToLogin(&launcher, &login));
    ASSERT_TRUE(client_.WaitUntil([&] { return !client_.Requests("login-load-end").empty(); }, 20000));
    client_.Pump(500);
    client_.Click(login.x + kStartButton.x, login.y + kStartButton.y);
    auto game = client_.WaitForWindow(kGameTitle);
    ASSERT_TRUE(game) << "no game window";
    ASSERT_TRUE(client_.WaitForReports("page-loaded", 1)) << "the game page never loaded";
    client_.Pump(800);
    game_ = *client_.WindowById(game->id);
  }

  std::string Last(const std::string& event) { return client_.ReportDetail(event, /*last=*/true); }
  size_t Count(const std::string& event) { return client_.Reports(event).size(); }
  void Key(const std::string& keys) { ASSERT_EQ(std::system(("xdotool key " + keys).c_str()), 0); }
  XWindow Now(const XWindow& w) { return client_.WindowById(w.id).value_or(XWindow{}); }

  // Clicks the stage where it is in the window now (inside the caption's
  // height below the window's top, or anywhere once it fills the screen).
  void ClickStage(const XWindow& window, bool full_screen) {
    if (full_screen)
      client_.Click(kScreenWidth / 2, kScreenHeight / 2);
    else
      client_.Click(window.x + 2 + kStageX + 150, window.y + kCaptionHeight + kStageY + 100);
  }

  test::PrivateDisplay display_{kScreenWidth, kScreenHeight};
  ClientHarness client_;
  XWindow game_;
};

TEST_P(PageFullScreen, Experiment) {
  ASSERT_NO_FATAL_FAILURE(EnterGame(false, true));
  std::printf("before: %s\n", Geometry(game_).c_str());
  ClickStage(game_, false);
  client_.WaitForReports("request", 1, 5000);
  client_.Pump(1500);
  std::printf("request: %s change: %s\n", Last("request").c_str(), Last("change").c_str());
  std::printf("after: %s\n", Geometry(Now(game_)).c_str());
  std::string shot = client_.Screenshot("exp-full");
  std::printf("pixels: %s %s\n", PixelOf(shot, 10, 10).c_str(), PixelOf(shot, 960, 540).c_str());
  Key("Escape");
  client_.Pump(2500);
  std::printf("after esc: %s change: %s requests: %zu last %s\n", Geometry(Now(game_)).c_str(), Last("change").c_str(), Count("request"), Last("request").c_str());
  for (auto& r : client_.Requests("/report?")) std::printf("  %s\n", r.c_str());
}

INSTANTIATE_TEST_SUITE_P(Controls, PageFullScreen, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Offscreen" : "Windowed";
                         });

}  // namespace
