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
using test::PixelOf;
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
// fullscreenchange (the full-screen element's id, or "none"), "layout" the
// page's size at load and on each resize. With ask_at_load the page also asks
// by itself, with no click, 500 ms after its load; with ask_again it asks
// again at once whenever full screen is taken from it (not by its own exit);
// with click_delay_ms a click asks only that much later.
std::string StageScript(bool ask_at_load, bool ask_again, int click_delay_ms) {
  std::string script = R"JS(
var stage = document.getElementById('stage');
var leaving = false;
function outcome(event) {
  return [function () { report(event, 'ok'); }, function (e) { report(event, 'rejected ' + e.name); }];
}
// A page without the API at all would throw here: "threw" tells it apart.
function ask() {
  var o = outcome('request');
  try { stage.requestFullscreen().then(o[0], o[1]); } catch (e) { report('request', 'threw ' + e.name); }
}
document.addEventListener('fullscreenchange', function () {
  report('change', document.fullscreenElement ? document.fullscreenElement.id : 'none');
  if (ASK_AGAIN && !document.fullscreenElement && !leaving) ask();
  leaving = false;
});
stage.addEventListener('click', function () {
  if (!document.fullscreenElement) { setTimeout(ask, CLICK_DELAY); return; }
  leaving = true;
  var o = outcome('exit'); document.exitFullscreen().then(o[0], o[1]);
});
if (ASK_AT_LOAD) addEventListener('load', function () { setTimeout(ask, 500); });
function layout() { report('layout', innerWidth + 'x' + innerHeight); }
addEventListener('resize', layout); layout();
report('page-loaded', location.pathname);
)JS";
  auto replace = [&](const std::string& name, bool value) {
    script.replace(script.find(name), name.size(), value ? "true" : "false");
  };
  replace("ASK_AGAIN", ask_again);
  replace("ASK_AT_LOAD", ask_at_load);
  script.replace(script.find("CLICK_DELAY"), 11, std::to_string(click_delay_ms));
  return script;
}

std::string StagePage(const std::string& title, bool ask_at_load, bool ask_again = false, int click_delay_ms = 0) {
  return demo::Page(title,
                    std::string("<style>html,body{margin:0;background:#") + kPageBackground +
                        ";overflow:hidden}#stage{position:fixed;left:" + std::to_string(kStageX) +
                        "px;top:" + std::to_string(kStageY) + "px;width:300px;height:200px;background:#" +
                        kStageColour + "}</style>",
                    "<div id='stage'></div><script>" + StageScript(ask_at_load, ask_again, click_delay_ms) + "</script>");
}

std::string Geometry(const XWindow& w) {
  return std::to_string(w.width) + "x" + std::to_string(w.height) + "+" + std::to_string(w.x) + "+" +
         std::to_string(w.y);
}

// Each test has an X server of its own: it goes full screen and presses keys.
class PageFullScreen : public test::ClientOnOwnDisplay {
 protected:
  // Serves the game page (asking at load or not) and enters the game.
  void EnterGame(bool ask_at_load, bool ask_again = false, int click_delay_ms = 0) {
    client_.AddRoute(demo::Site::kGame, "/wd/play", [=](const demo::Request&, demo::Response* out) {
      out->body = StagePage("Morvane 游戏", ask_at_load, ask_again, click_delay_ms);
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

  XWindow game_;
};

// The player's ways out of the page's full screen; each brings the window
// back where it was, maximised or restored. Taken by a key, the page asks
// again at once, and is refused: a key is no click.
struct WayOut {
  const char* key;  // xdotool's name of the player's key; null: the page's exitFullscreen
  bool restored;    // the window is restored (not maximised) before the page asks
};

TEST_P(PageFullScreen, AfterAClickTheElementFillsTheScreenAndEachWayOutGoesBack) {
  ASSERT_NO_FATAL_FAILURE(EnterGame(/*ask_at_load=*/false, /*ask_again=*/true));
  const WayOut ways[] = {{nullptr, false}, {"Escape", false}, {"F11", true}, {"Escape", true}, {nullptr, true}};
  for (const WayOut& way : ways) {
    const bool by_key = way.key != nullptr;
    const std::string name = std::string(by_key ? way.key : "exitFullscreen") + (way.restored ? "-restored" : "-maximised");
    SCOPED_TRACE(name);
    if (way.restored && Now(game_).width == kScreenWidth) {
      client_.Click(game_.x + game_.width - kRestoreButtonFromRight, game_.y + kButtonY);
      ASSERT_TRUE(client_.WaitUntil([&] { return Now(game_).width < kScreenWidth; }, 5000)) << "not restored";
      client_.Pump(800);
    }
    const XWindow before = Now(game_);
    ASSERT_TRUE(client_.WaitUntil([&] { return Last("layout") != "1920x1080"; }, 5000));
    const std::string layout_before = Last("layout");
    const size_t requests = Count("request"), changes = Count("change");

    ClickStage(before, false);
    ASSERT_TRUE(client_.WaitForReports("request", requests + 1, 8000)) << "the page's request never ended";
    ASSERT_EQ(Last("request"), "ok");
    EXPECT_TRUE(client_.WaitUntil([&] { return Geometry(Now(game_)) == "1920x1080+0+0"; }, 5000))
        << "the window is not the monitor: " << Geometry(Now(game_));
    EXPECT_TRUE(client_.WaitUntil([&] { return Last("layout") == "1920x1080"; }, 5000))
        << "the page is not the screen's size: " << Last("layout");
    EXPECT_EQ(Last("change"), "stage");
    client_.Pump(600);
    // The element's colour from corner to corner: no caption, no edges.
    std::string shot = client_.Screenshot("page-full-screen-" + name);
    for (auto [x, y] : {std::pair{1, 1}, {kScreenWidth - 2, 1}, {1, kScreenHeight - 2},
                        {kScreenWidth - 2, kScreenHeight - 2}, {kScreenWidth / 2, kScreenHeight / 2}})
      EXPECT_EQ(PixelOf(shot, x, y), kStageColour) << "at " << x << "," << y;

    const size_t exits = Count("exit");
    if (by_key)
      Key(way.key);
    else
      ClickStage(before, /*full_screen=*/true);
    EXPECT_TRUE(client_.WaitForReports("change", changes + 2, 8000)) << "the page did not leave full screen";
    EXPECT_EQ(Last("change"), "none");
    if (!by_key) {
      EXPECT_TRUE(client_.WaitForReports("exit", exits + 1, 5000));
      EXPECT_EQ(Last("exit"), "ok");
    }
    EXPECT_TRUE(client_.WaitUntil([&] { return Geometry(Now(game_)) == Geometry(before); }, 5000))
        << "not back where it was: " << Geometry(Now(game_)) << " instead of " << Geometry(before);
    EXPECT_TRUE(client_.WaitUntil([&] { return Last("layout") == layout_before; }, 5000))
        << "the page is " << Last("layout") << " instead of " << layout_before;
    if (by_key) {
      // Asked again without a click: refused, and the window stays.
      EXPECT_TRUE(client_.WaitForReports("request", requests + 2, 5000)) << "the page did not ask again";
      EXPECT_EQ(Last("request").rfind("rejected", 0), 0u) << Last("request");
    }
    client_.Pump(800);
    EXPECT_EQ(Geometry(Now(game_)), Geometry(before));
    shot = client_.Screenshot("page-full-screen-back-" + name);
    // The caption is back above the page, the stage in its place.
    const int edge = way.restored ? 2 : 1;
    EXPECT_NE(PixelOf(shot, before.x + 400, before.y + 10), kStageColour);
    EXPECT_NE(PixelOf(shot, before.x + 400, before.y + 10), kPageBackground);
    EXPECT_EQ(PixelOf(shot, before.x + edge + kStageX + 150, before.y + kCaptionHeight + kStageY + 100), kStageColour);
    EXPECT_EQ(PixelOf(shot, before.x + edge + kStageX - 50, before.y + kCaptionHeight + kStageY - 50), kPageBackground);
  }
  EXPECT_EQ(Count("page-loaded"), 1u);
}

TEST_P(PageFullScreen, WithoutAClickTheRequestIsRefusedAndNothingMoves) {
  ASSERT_NO_FATAL_FAILURE(EnterGame(/*ask_at_load=*/true));
  ASSERT_TRUE(client_.WaitForReports("request", 1, 8000)) << "the page's request never ended";
  EXPECT_EQ(Last("request").rfind("rejected", 0), 0u) << Last("request");
  client_.Pump(1000);
  EXPECT_EQ(Geometry(Now(game_)), Geometry(game_));
  EXPECT_EQ(Count("change"), 0u);
  EXPECT_EQ(Count("layout"), 1u) << "the page was resized: " << Last("layout");
  const std::string shot = client_.Screenshot("page-full-screen-refused");
  EXPECT_NE(PixelOf(shot, game_.x + 400, game_.y + 10), kStageColour) << "no caption";
  EXPECT_EQ(PixelOf(shot, game_.x + 1 + kStageX + 150, game_.y + kCaptionHeight + kStageY + 100), kStageColour);
}

// The page asks a moment after the player's click, and the player has hidden
// the game with the boss key meanwhile: the window stays hidden, and comes
// back as it was. (A hidden child view's page is refused by the engine
// itself; an off-screen view's page is not, and the window refuses it.)
TEST_P(PageFullScreen, APageAskingWhileTheBossKeyHidesTheGameLeavesItHidden) {
  client_.SetConfig(std::string("[mrvn]\nuid=10001\nfilename=demo\n[client]\nportal_host={portal}\n"
                                "pay_host={pay}\ngame_host={game}\nboss_key=Ctrl+Alt+Shift+F7\n") +
                    (GetParam() ? "offscreen=1\n" : ""));
  ASSERT_NO_FATAL_FAILURE(EnterGame(/*ask_at_load=*/false, /*ask_again=*/false, /*click_delay_ms=*/1500));
  auto boss_key = [&] { client_.RunTool({"xdotool", "key", "--clearmodifiers", "ctrl+alt+shift+F7"}); };
  ClickStage(game_, false);
  boss_key();
  ASSERT_TRUE(client_.WaitUntil([&] { return client_.FindWindows("").empty(); }, 3000)) << "the game stayed";
  ASSERT_TRUE(client_.WaitForReports("request", 1, 8000)) << "the page's request never ended";
  std::printf("the page's request while hidden: %s, then %s\n", Last("request").c_str(), Last("change").c_str());
  client_.Pump(1500);
  EXPECT_TRUE(client_.FindWindows("").empty()) << "the page brought the hidden game back";
  EXPECT_NE(Last("change"), "stage") << "the element stays full screen in the hidden window";
  boss_key();
  EXPECT_TRUE(client_.WaitUntil([&] { return Geometry(Now(game_)) == Geometry(game_); }, 5000))
      << Geometry(Now(game_));
  client_.Pump(800);
  EXPECT_EQ(Geometry(Now(game_)), Geometry(game_));
  const std::string shot = client_.Screenshot("page-full-screen-boss-key");
  EXPECT_NE(PixelOf(shot, game_.x + 400, game_.y + 10), kStageColour) << "no caption";
  EXPECT_EQ(PixelOf(shot, game_.x + 1 + kStageX + 150, game_.y + kCaptionHeight + kStageY + 100), kStageColour);
}

// The login window is a fixed part of the launcher: the page's request fails
// after the player's click too, and neither window moves.
TEST_P(PageFullScreen, TheLoginWindowRefusesItAndTheLauncherStays) {
  client_.AddRoute(demo::Site::kPortal, "/game/s/wdAccess/", [](const demo::Request&, demo::Response* out) {
    out->body = StagePage("Morvane 登录", /*ask_at_load=*/false);
    out->body.insert(out->body.rfind("</script>"), "report('login-loaded', location.search);");
  });
  XWindow launcher, login;
  ASSERT_TRUE(client_.StartToLogin(&launcher, &login));
  ASSERT_TRUE(client_.WaitForReports("page-loaded", 1));
  client_.Pump(800);
  launcher = Now(launcher);
  login = Now(login);
  client_.Click(login.x + kStageX + 150, login.y + kStageY + 100);
  ASSERT_TRUE(client_.WaitForReports("request", 1, 8000)) << "the page's request never ended";
  EXPECT_EQ(Last("request").rfind("rejected", 0), 0u) << Last("request");
  client_.Pump(1000);
  EXPECT_EQ(Geometry(Now(launcher)), Geometry(launcher));
  EXPECT_EQ(Geometry(Now(login)), Geometry(login));
  EXPECT_EQ(Count("change"), 0u);
  EXPECT_EQ(Count("layout"), 1u) << "the page was resized: " << Last("layout");
  const std::string shot = client_.Screenshot("login-full-screen-refused");
  EXPECT_EQ(PixelOf(shot, login.x + kStageX + 150, login.y + kStageY + 100), kStageColour);
  EXPECT_EQ(PixelOf(shot, login.x + kStageX - 50, login.y + kStageY - 50), kPageBackground);
  EXPECT_NE(PixelOf(shot, launcher.x + 20, launcher.y + 20), kStageColour) << "the launcher is covered";
  EXPECT_TRUE(client_.FindWindow(kLauncherTitle));
  EXPECT_TRUE(client_.FindWindow(kLoginTitle));
}

INSTANTIATE_TEST_SUITE_P(Controls, PageFullScreen, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Offscreen" : "Windowed";
                         });

}  // namespace
