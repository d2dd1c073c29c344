// The player's road through the real client: launcher and login page, the
// bridge, refused navigations, the game window and back, and quitting.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "client_harness.h"

namespace {

using test::ClientHarness;
using test::HaveDisplay;
using test::kGameTitle;
using test::kLauncherTitle;
using test::kLoginTitle;
using test::kStartButton;
using test::Point;
using test::XWindow;

// Where things are: the launcher document (cef/basic.xml), the login page's
// fixed layout (560x460, see the demo portal) and the game caption (cef/game.xml).
constexpr int kLauncherWidth = 1000, kLauncherHeight = 640;
constexpr int kLoginX = 415, kLoginY = 135, kLoginWidth = 560, kLoginHeight = 460;
constexpr Point kLauncherClose{1000 - 6 - 15, 20};
constexpr Point kHelloButton{104, 345};
constexpr Point kNewsLink{64, 392};         // game host /wd/news: allowed
constexpr Point kKefuLink{136, 392};        // portal /kefu/: refused
constexpr Point kKefuPopupLink{208, 392};   // new window: desktop browser
constexpr Point kPayLink{280, 392};         // payment host: refused
constexpr Point kNewServerLink{352, 392};   // mg/s/new_server/: refused
constexpr Point kSiteLink{424, 392};        // game host outside /wd/: refused

class ClientRoad : public testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  }
  // Starts the client and waits for the launcher with the login page in it.
  void StartToLogin() { ASSERT_TRUE(client_.StartToLogin(&launcher_, &login_)); }
  void ClickLogin(Point p) { client_.Click(login_.x + p.x, login_.y + p.y); }

  // A desktop without a session bus (as a bare X server has): no address, and
  // an empty runtime directory with no bus socket in it.
  void WithoutSessionBus() {
    client_.UnsetEnv("DBUS_SESSION_BUS_ADDRESS");
    const std::string runtime_dir = client_.dir() + "/runtime";
    g_mkdir_with_parents(runtime_dir.c_str(), 0700);
    client_.SetEnv("XDG_RUNTIME_DIR", runtime_dir);
  }

  ClientHarness client_;
  XWindow launcher_, login_;
};

TEST_F(ClientRoad, LauncherIsCentredWithTheLoginPageGluedInsideAndFollowingMoves) {
  ASSERT_NO_FATAL_FAILURE(StartToLogin());
  int screen_w = 0, screen_h = 0;
  {
    // xdotool prints "W H".
    FILE* p = popen("xdotool getdisplaygeometry", "r");
    ASSERT_TRUE(p);
    ASSERT_EQ(fscanf(p, "%d %d", &screen_w, &screen_h), 2);
    pclose(p);
  }
  EXPECT_EQ(launcher_.width, kLauncherWidth);
  EXPECT_EQ(launcher_.height, kLauncherHeight);
  EXPECT_EQ(launcher_.x, (screen_w - kLauncherWidth) / 2);
  EXPECT_EQ(launcher_.y, (screen_h - kLauncherHeight) / 2);
  EXPECT_EQ(login_.x, launcher_.x + kLoginX);
  EXPECT_EQ(login_.y, launcher_.y + kLoginY);
  EXPECT_EQ(login_.width, kLoginWidth);
  EXPECT_EQ(login_.height, kLoginHeight);

  // The login page was asked for with the identifiers, in the portal's order.
  const auto requests = client_.Requests("portal /game/s/wdAccess/");
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front(), "portal /game/s/wdAccess/?name=mrvn&uid=10001&suid=demo");

  // The page painted: the login area of a screenshot is not a blank fill.
  client_.Pump(800);
  const std::string shot = client_.Screenshot("launcher");
  EXPECT_GT(client_.CountColours(shot, login_.x, login_.y, kLoginWidth, kLoginHeight), 50);
  EXPECT_GT(client_.CountColours(shot, launcher_.x, launcher_.y, kLoginX, kLauncherHeight), 50);

  // Moving the launcher drags the login window along.
  client_.MoveWindow(launcher_, 100, 60);
  ASSERT_TRUE(client_.WaitUntil(
      [&] {
        auto login = client_.FindWindow(kLoginTitle);
        return login && login->x == 100 + kLoginX && login->y == 60 + kLoginY;
      },
      10000))
      << "the login window did not follow the launcher";
}

TEST_F(ClientRoad, MissingIdentifiersGiveEmptyValuesInTheLoginRequest) {
  client_.SetConfig("[client]\nportal_host={portal}\npay_host={pay}\ngame_host={game}\n");
  ASSERT_NO_FATAL_FAILURE(StartToLogin());
  const auto requests = client_.Requests("portal /game/s/wdAccess/");
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front(), "portal /game/s/wdAccess/?name=mrvn&uid=&suid=");
}

TEST_F(ClientRoad, ShowMessageBoxShowsAToastAndAnswersThePage) {
  ASSERT_NO_FATAL_FAILURE(StartToLogin());
  ClickLogin(kHelloButton);
  ASSERT_TRUE(client_.WaitUntil([&] { return !client_.Requests("bridge-answer").empty(); }, 10000))
      << "the page got no answer";
  const std::string answer = client_.Requests("bridge-answer").front();
  // {"message":"Success."}, as the page reports it.
  EXPECT_NE(answer.find("detail=%7B%22message%22%3A%22Success.%22%7D"), std::string::npos) << answer;
  auto toast = client_.WaitForWindow("^Toast$", 5000);
  ASSERT_TRUE(toast) << "no toast";
  // Over the login window, and gone after its 3 s.
  EXPECT_GE(toast->x, login_.x - 100);
  EXPECT_LE(toast->x + toast->width, login_.x + login_.width + 100);
  EXPECT_TRUE(client_.WaitForNoWindow("^Toast$", 8000));
}

TEST_F(ClientRoad, RefusedNavigationsNeverReachTheServer) {
  ASSERT_NO_FATAL_FAILURE(StartToLogin());
  const struct {
    Point link;
    const char* request;
  } refused[] = {
      {kKefuLink, "portal /kefu/"},
      {kPayLink, "pay /pay/"},
      {kNewServerLink, "portal /mg/s/new_server/"},
      {kSiteLink, "game /home"},
  };
  for (const auto& r : refused) {
    ClickLogin(r.link);
    client_.Pump(1500);
    EXPECT_TRUE(client_.Requests(r.request).empty()) << r.request << " reached the server";
  }
  // The login page is still there, and an allowed game-site page does load.
  EXPECT_TRUE(client_.FindWindow(kLoginTitle));
  ClickLogin(kNewsLink);
  EXPECT_TRUE(client_.WaitUntil([&] { return !client_.Requests("game /wd/news").empty(); }, 10000));
}

TEST_F(ClientRoad, NewWindowLinksGoToTheDesktopBrowserAndAreScreenedHere) {
  WithoutSessionBus();
  ASSERT_NO_FATAL_FAILURE(StartToLogin());
  ClickLogin(kKefuPopupLink);
  ASSERT_TRUE(client_.WaitUntil([&] { return !client_.OpenedInBrowser().empty(); }, 10000))
      << "the desktop browser was not asked";
  EXPECT_EQ(client_.OpenedInBrowser().front(), "http://" + client_.hosts().portal + "/kefu/online");
  // The browser gets the player's environment, not the client's "no bus" address.
  EXPECT_EQ(client_.BrowserSessionBusAddresses(), std::vector<std::string>{""});
  client_.Pump(1500);
  // Loaded in the login window too, where the customer-service rule refuses it.
  EXPECT_TRUE(client_.Requests("/kefu/").empty());
}

TEST_F(ClientRoad, EnteringTheGameAndComingBack) {
  ASSERT_NO_FATAL_FAILURE(StartToLogin());
  ClickLogin(kStartButton);
  auto game = client_.WaitForWindow(kGameTitle);
  ASSERT_TRUE(game) << "no game window";
  // The title from the GBK texts after the bars.
  EXPECT_EQ(game->title, "Morvane-双线一区");
  int screen_w = 0, screen_h = 0;
  FILE* p = popen("xdotool getdisplaygeometry", "r");
  ASSERT_TRUE(p);
  ASSERT_EQ(fscanf(p, "%d %d", &screen_w, &screen_h), 2);
  pclose(p);
  EXPECT_EQ(game->width, screen_w);  // maximised
  EXPECT_EQ(game->height, screen_h);
  EXPECT_TRUE(client_.WaitForNoWindow(kLauncherTitle, 5000)) << "the launcher stayed";
  EXPECT_TRUE(client_.WaitForNoWindow(kLoginTitle, 5000)) << "the login window stayed";
  // The game page got the whole URL, bars and encoded title included.
  ASSERT_TRUE(client_.WaitUntil([&] { return !client_.Requests("game-loaded").empty(); }, 20000));
  const auto play = client_.Requests("game /wd/play?");
  ASSERT_EQ(play.size(), 1u);
  EXPECT_EQ(play.front(), "game /wd/play?m=game&sid=1&uid=10001|Morvane|%CB%AB%CF%DF%D2%BB%C7%F8");
  client_.Pump(800);
  const std::string shot = client_.Screenshot("game");
  EXPECT_GT(client_.CountColours(shot, 0, 80, screen_w, screen_h - 80), 50);

  // The game's close button: back to the launcher and a reloaded login page.
  const size_t logins_before = client_.Requests("portal /game/s/wdAccess/").size();
  client_.Click(game->x + game->width - 4 - 15, game->y + 18);
  EXPECT_TRUE(client_.WaitForNoWindow(kGameTitle, 10000)) << "the game window stayed";
  auto launcher = client_.WaitForWindow(kLauncherTitle, 10000);
  ASSERT_TRUE(launcher) << "the launcher did not come back";
  auto login = client_.WaitForWindow(kLoginTitle, 10000);
  ASSERT_TRUE(login) << "the login window did not come back";
  EXPECT_EQ(login->x, launcher->x + kLoginX);
  EXPECT_EQ(login->y, launcher->y + kLoginY);
  EXPECT_TRUE(client_.WaitUntil(
      [&] { return client_.Requests("portal /game/s/wdAccess/").size() > logins_before; }, 10000))
      << "the login page was not reloaded";
  EXPECT_FALSE(client_.Exited());
}

TEST_F(ClientRoad, ClosingTheLauncherEndsTheProcessWithCodeZeroAndNoEngineProcessLeft) {
  ASSERT_NO_FATAL_FAILURE(StartToLogin());
  const std::vector<int> engine_processes = client_.Children();
  EXPECT_FALSE(engine_processes.empty());
  client_.Click(launcher_.x + kLauncherClose.x, launcher_.y + kLauncherClose.y);
  EXPECT_EQ(client_.WaitForExit(20000), 0);
  EXPECT_TRUE(client_.WaitUntil(
      [&] {
        return std::none_of(engine_processes.begin(), engine_processes.end(),
                            [](int pid) { return ClientHarness::ProcessAlive(pid); });
      },
      10000))
      << "an engine process outlived the client";
}

TEST_F(ClientRoad, WithoutASessionBusNoBusDaemonIsStartedForTheClient) {
  // A display of its own, so that no earlier program can have left a bus
  // daemon bound to it.
  integration::PrivateDisplay display("1280x800x24");
  ASSERT_FALSE(display.name().empty()) << "cannot start Xvfb";
  WithoutSessionBus();
  client_.SetEnv("DISPLAY", display.name());
  ASSERT_TRUE(client_.Start());
  ASSERT_TRUE(client_.WaitUntil([&] { return !client_.Requests("login-load-end").empty(); }, 20000))
      << "the login page never loaded";
  client_.Pump(1000);
  // Such a daemon (and the accessibility bus launcher it would start) would
  // outlive the client, bound to the display.
  std::vector<std::string> found;
  for (const char* name : {"dbus-daemon", "dbus-launch", "at-spi-bus-laun"}) {
    for (int pid : ClientHarness::ProcessesNamed(name)) {
      if (ClientHarness::EnvironmentOf(pid, "DISPLAY") == display.name())
        found.push_back(std::string(name) + " " + std::to_string(pid));
    }
  }
  EXPECT_EQ(found, std::vector<std::string>{});
  for (const std::string& process : found)
    kill(std::stoi(process.substr(process.find(' ') + 1)), SIGTERM);
}

TEST_F(ClientRoad, ACrashedPageIsReloadedWithAToast) {
  ASSERT_NO_FATAL_FAILURE(StartToLogin());
  const size_t logins = client_.Requests("portal /game/s/wdAccess/").size();
  // The login page's web process, wherever below the client (in WebKit's sandbox too).
  const std::vector<int> web_processes = client_.WebProcesses();
  ASSERT_FALSE(web_processes.empty()) << "no web process";
  const int web_process = web_processes.back();
  kill(web_process, SIGKILL);
  EXPECT_TRUE(client_.WaitUntil([&] { return client_.Requests("portal /game/s/wdAccess/").size() > logins; }, 15000))
      << "the page was not reloaded";
  EXPECT_TRUE(client_.WaitForWindow("^Toast$", 5000)) << "no toast said so";
  EXPECT_FALSE(client_.Exited());
}

}  // namespace

// The same road with the player's off-screen choice: the pages are painted by
// the off-screen control and clicks reach them through its input forwarding.
TEST_F(ClientRoad, TheWholeRoadRunsOnTheOffscreenControl) {
  client_.SetConfig(
      "[mrvn]\nuid=10001\nfilename=demo\n"
      "[client]\nportal_host={portal}\npay_host={pay}\ngame_host={game}\ntitle_code_page=GBK\noffscreen=1\n");
  ASSERT_NO_FATAL_FAILURE(StartToLogin());
  EXPECT_EQ(login_.x, launcher_.x + kLoginX);
  EXPECT_EQ(login_.y, launcher_.y + kLoginY);
  client_.Pump(800);
  const std::string login_shot = client_.Screenshot("offscreen-login");
  EXPECT_GT(client_.CountColours(login_shot, login_.x, login_.y, kLoginWidth, kLoginHeight), 50);

  // The bridge answers a click on the page.
  ClickLogin(kHelloButton);
  ASSERT_TRUE(client_.WaitUntil([&] { return !client_.Requests("bridge-answer").empty(); }, 10000))
      << "the page got no answer";
  EXPECT_NE(client_.Requests("bridge-answer").front().find("detail=%7B%22message%22%3A%22Success.%22%7D"),
            std::string::npos);
  EXPECT_TRUE(client_.WaitForWindow("^Toast$", 5000)) << "no toast";

  // A refused navigation stays refused.
  ClickLogin(kKefuLink);
  client_.Pump(1500);
  EXPECT_TRUE(client_.Requests("portal /kefu/").empty());

  // Into the game and back.
  ClickLogin(kStartButton);
  auto game = client_.WaitForWindow(kGameTitle);
  ASSERT_TRUE(game) << "no game window";
  ASSERT_TRUE(client_.WaitUntil([&] { return !client_.Requests("game-loaded").empty(); }, 20000));
  client_.Pump(800);
  const std::string game_shot = client_.Screenshot("offscreen-game");
  EXPECT_GT(client_.CountColours(game_shot, 0, 80, game->width, game->height - 80), 50);
  const size_t logins_before = client_.Requests("portal /game/s/wdAccess/").size();
  client_.Click(game->x + game->width - 4 - 15, game->y + 18);
  EXPECT_TRUE(client_.WaitForNoWindow(kGameTitle, 10000)) << "the game window stayed";
  auto launcher = client_.WaitForWindow(kLauncherTitle, 10000);
  ASSERT_TRUE(launcher) << "the launcher did not come back";
  ASSERT_TRUE(client_.WaitForWindow(kLoginTitle, 10000)) << "the login window did not come back";
  EXPECT_TRUE(client_.WaitUntil(
      [&] { return client_.Requests("portal /game/s/wdAccess/").size() > logins_before; }, 10000))
      << "the login page was not reloaded";

  // Quitting from the launcher.
  client_.Click(launcher->x + kLauncherClose.x, launcher->y + kLauncherClose.y);
  EXPECT_EQ(client_.WaitForExit(20000), 0);
}
