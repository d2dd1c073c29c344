// What pages keep and get, with the real client: logins (persistent cookies)
// outlive a restart in every profile and in an installed tree's per-user
// folders while session cookies end with the client, the launcher's menu
// clears them or keeps them, a game holding a large WebAssembly heap
// plays on under the default memory limit, and only a page that isolates
// itself has shared memory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "client_harness.h"

namespace {

using demo::Site;
using test::ClientHarness;
using test::HaveDisplay;
using test::kGameTitle;
using test::kLoginTitle;
using test::Point;
using test::ReadFile;
using test::XWindow;

// Places in the launcher (cef/basic.xml) and the game caption (cef/game.xml).
constexpr Point kLauncherClose{1000 - 6 - 15, 20};
constexpr Point kMenuButton{1000 - 6 - 30 - 4 - 30 - 4 - 15, 20};
constexpr Point kMenuClearCache{774 + 95, 38 + 4 + 14};
constexpr Point kMenuClearAll{774 + 95, 38 + 4 + 28 + 14};
constexpr int kGameCloseFromRight = 4 + 15, kGameCloseY = 18;

bool Contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The portal's login page: while *set_cookies holds, sets a cookie with
// Max-Age, one with Expires and a session cookie; a click anywhere in it goes
// to the game.
void AddCookieLoginPage(ClientHarness* client, std::shared_ptr<bool> set_cookies) {
  client->AddRoute(Site::kPortal, "/game/s/wdAccess/", [client, set_cookies](const demo::Request&, demo::Response* out) {
    if (*set_cookies) {
      out->headers = {{"Set-Cookie", "kept=1; Max-Age=86400; Path=/"},
                      {"Set-Cookie", "dated=1; Expires=Fri, 01 Jan 2100 00:00:00 GMT; Path=/"},
                      {"Set-Cookie", "session=1; Path=/"}};
    }
    out->body = demo::Page("Morvane 登录", "<style>#go{position:fixed;inset:0;width:100%;height:100%}</style>",
                           "<button id='go' onclick='location.href=\"" + client->portal().GameUrl("10001") +
                               "\"'>进入游戏</button><script>report('login-loaded', document.cookie || 'none');"
                               "</script>");
  });
}

// One client folder, started and closed as a player does.
class Player {
 public:
  // profile: empty, or the --profile name; read_only: the tree cannot be
  // written (an installed package's), the player's XDG folders can.
  Player(const std::string& profile, bool read_only) : read_only_(read_only) {
    AddCookieLoginPage(&client_, set_cookies_);
    if (read_only) {
      const std::string dir = client_.dir();
      g_mkdir_with_parents((dir + "/xdg/data").c_str(), 0755);
      client_.SetCommandPrefix(
          {"bwrap", "--dev-bind", "/", "/", "--ro-bind", dir, dir, "--bind", dir + "/xdg", dir + "/xdg", "--"});
    }
    UseProfile(profile);
  }
  void UseProfile(const std::string& profile) {
    client_.SetArgs(profile.empty() ? std::vector<std::string>{} : std::vector<std::string>{"--profile", profile});
    launcher_title_ = profile.empty() ? "^Morvane$" : "^Morvane [" + profile + "]$";
  }
  ClientHarness& client() { return client_; }
  void set_cookies(bool on) { *set_cookies_ = on; }

  // The client's own process: the harness's, or the one below the wrapper.
  int ClientPid() {
    if (!read_only_)
      return client_.pid();
    for (int pid : ClientHarness::DescendantsOf(client_.pid())) {
      if (ReadFile("/proc/" + std::to_string(pid) + "/comm") == "morvane\n")
        return pid;
    }
    return 0;
  }
  std::optional<XWindow> WaitFor(const std::string& title, int timeout_ms = 20000) {
    std::optional<XWindow> found;
    client_.WaitUntil(
        [&] {
          const int pid = ClientPid();
          auto windows = pid ? client_.FindWindowsOf(pid, title) : std::vector<XWindow>{};
          if (!windows.empty())
            found = windows.front();
          return found.has_value();
        },
        timeout_ms);
    return found;
  }
  // The Cookie header of the login page's latest request ("" when none).
  std::string LoginCookie() {
    std::string cookie = "(no request)";
    if (!started_)
      return cookie;
    for (const demo::Request& r : client_.portal().requests()) {
      if (IsLogin(r))
        cookie = r.cookie;
    }
    return cookie;
  }
  size_t LoginRequests() {
    size_t count = 0;
    if (!started_)
      return 0;  // no portal yet
    for (const demo::Request& r : client_.portal().requests())
      count += IsLogin(r);
    return count;
  }
  // Starts (or starts again) and waits for the launcher and the login page.
  void StartToLogin() {
    const size_t before = LoginRequests();
    started_ = true;
    ASSERT_TRUE(client_.Start());
    auto launcher = WaitFor(launcher_title_);
    ASSERT_TRUE(launcher) << "no launcher titled " << launcher_title_ << ":\n" << client_.ClientLog();
    launcher_ = *launcher;
    ASSERT_TRUE(client_.WaitUntil([&] { return LoginRequests() > before; }, 20000)) << "no login page";
    auto login = WaitFor(kLoginTitle);
    ASSERT_TRUE(login) << "no login window";
    login_ = *login;
    client_.Pump(800);  // the cookies are stored
  }
  // Into the game and out by its close button, then the launcher's close button.
  void PlayAndClose() {
    client_.Click(login_.x + 200, login_.y + 200);
    auto game = WaitFor(kGameTitle);
    ASSERT_TRUE(game) << "no game window; screen: " << client_.Screenshot("no-game");
    client_.Pump(1000);
    client_.Click(game->x + game->width - kGameCloseFromRight, game->y + kGameCloseY);
    ASSERT_TRUE(client_.WaitUntil([&] { return client_.FindWindowsOf(ClientPid(), kGameTitle).empty(); }, 10000))
        << "the game window stayed";
    auto launcher = WaitFor(launcher_title_, 10000);
    ASSERT_TRUE(launcher) << "the launcher did not come back";
    auto login = WaitFor(kLoginTitle, 10000);
    ASSERT_TRUE(login) << "the login window did not come back";
    launcher_ = *launcher;
    login_ = *login;
    client_.Pump(800);
    client_.Click(launcher_.x + kLauncherClose.x, launcher_.y + kLauncherClose.y);
    ASSERT_EQ(client_.WaitForExit(20000), 0) << "the launcher's close button did not end the client";
  }
  void ClickLauncher(Point p) { client_.Click(launcher_.x + p.x, launcher_.y + p.y); }

 private:
  static bool IsLogin(const demo::Request& r) {
    return r.site == Site::kPortal && r.path.rfind("/game/s/wdAccess/", 0) == 0;
  }

  ClientHarness client_;
  std::shared_ptr<bool> set_cookies_ = std::make_shared<bool>(true);
  bool read_only_;
  bool started_ = false;
  std::string launcher_title_;
  XWindow launcher_, login_;
};

size_t CountOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

// Persistent cookies come back after a restart, session cookies do not, in
// the default profile, a second profile (whose cookies the default one never
// sees) and a read-only tree that keeps its page data in the XDG data folder.
TEST(KeptLogins, PersistentCookiesOutliveARestartAndSessionCookiesDoNot) {
  if (!HaveDisplay())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  struct Case {
    const char* name;
    const char* profile;
    bool read_only;
    const char* cookie_file;  // below the client's folder
  };
  const Case cases[] = {
      {"default profile", "", false, "/cef_temp/CefLocalStorage/cookies.sqlite"},
      {"second profile", "b", false, "/cef_temp/profiles/b/CefLocalStorage/cookies.sqlite"},
      {"read-only tree", "", true, "/xdg/data/morvane/cookies.sqlite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player player(c.profile, c.read_only);
    ASSERT_NO_FATAL_FAILURE(player.StartToLogin());
    EXPECT_EQ(player.LoginCookie(), "") << "the first start already had cookies";
    ASSERT_NO_FATAL_FAILURE(player.PlayAndClose());

    ASSERT_NO_FATAL_FAILURE(player.StartToLogin());
    const std::string cookie = player.LoginCookie();
    EXPECT_TRUE(Contains(cookie, "kept=1")) << "the Max-Age cookie was lost: " << cookie;
    EXPECT_TRUE(Contains(cookie, "dated=1")) << "the Expires cookie was lost: " << cookie;
    EXPECT_FALSE(Contains(cookie, "session=1")) << "the session cookie outlived the client: " << cookie;
    const std::string dir = player.client().dir();
    struct stat info {};
    EXPECT_EQ(stat((dir + c.cookie_file).c_str(), &info), 0) << "no cookie file at " << c.cookie_file;
    if (c.read_only) {
      EXPECT_NE(stat((dir + "/cef_temp").c_str(), &info), 0) << "the read-only tree was written into";
    }
    ASSERT_NO_FATAL_FAILURE(player.PlayAndClose());

    if (*c.profile) {
      // The default profile beside it has a cookie jar of its own.
      player.UseProfile("");
      ASSERT_NO_FATAL_FAILURE(player.StartToLogin());
      EXPECT_EQ(player.LoginCookie(), "") << "the default profile sees profile b's cookies";
      ASSERT_NO_FATAL_FAILURE(player.PlayAndClose());
    }
  }
}

// "清除缓存" keeps the login across a restart; "清除全部数据" removes it, and
// the login page, shown again at once, sets none this time.
TEST(KeptLogins, ClearingTheCacheKeepsThemAndClearingAllDataRemovesThem) {
  if (!HaveDisplay())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  Player player("", false);
  ClientHarness& client = player.client();
  // The confirmation is a real dialog here, answered with keys.
  client.SetEnv("MORVANE_NONINTERACTIVE", "0");
  const std::string log_path = client.dir() + "/cef_temp/cef.log";
  ASSERT_NO_FATAL_FAILURE(player.StartToLogin());
  player.set_cookies(false);
  struct Case {
    const char* name;
    Point item;
    bool kept;
  };
  const Case cases[] = {{"清除缓存", kMenuClearCache, true}, {"清除全部数据", kMenuClearAll, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t cleared = CountOf(ReadFile(log_path), "website data cleared");
    player.ClickLauncher(kMenuButton);
    client.Pump(400);
    player.ClickLauncher(c.item);
    if (!c.kept) {
      auto dialog = player.WaitFor("^清除全部数据$", 5000);
      ASSERT_TRUE(dialog) << "no confirmation";
      client.RunTool({"xdotool", "windowfocus", "--sync", dialog->id});
      client.RunTool({"xdotool", "key", "alt+c"});
    }
    ASSERT_TRUE(client.WaitUntil([&] { return CountOf(ReadFile(log_path), "website data cleared") > cleared; },
                                 10000))
        << "nothing was cleared";
    // The toast that says so sits over the login page for a while.
    EXPECT_TRUE(client.WaitForNoWindow("^Toast$", 10000));
    ASSERT_NO_FATAL_FAILURE(player.PlayAndClose());
    ASSERT_NO_FATAL_FAILURE(player.StartToLogin());
    const std::string cookie = player.LoginCookie();
    EXPECT_EQ(Contains(cookie, "kept=1"), c.kept) << cookie;
    EXPECT_EQ(Contains(cookie, "dated=1"), c.kept) << cookie;
  }
}

// From the start through the login page, once it has loaded, into the game window.
void EnterGame(ClientHarness& client) {
  XWindow launcher, login;
  ASSERT_TRUE(client.StartToLogin(&launcher, &login));
  ASSERT_TRUE(client.WaitUntil([&] { return !client.Requests("login-load-end").empty(); }, 20000));
  client.Pump(500);
  client.Click(login.x + test::kStartButton.x, login.y + test::kStartButton.y);
  ASSERT_TRUE(client.WaitForWindow(kGameTitle)) << "no game window";
}

// A game that holds a 2.6 GiB WebAssembly heap (a large engine's build) and
// then plays on, reporting a tick every 250 ms; served again after a reload,
// it only ticks, so an ended page is not grown twice.
std::string BigHeapGame(bool grow) {
  const std::string script =
      grow ? "var mem = new WebAssembly.Memory({initial: 1, maximum: 65536});"
             "var target = Math.floor(2.6 * 1024 * 1024 * 1024 / 65536);"
             "var grow = setInterval(function () {"
             "  var step = Math.min(1024, target - mem.buffer.byteLength / 65536);"
             "  if (step <= 0) { clearInterval(grow); report('grown', String(mem.buffer.byteLength)); play(); return; }"
             "  var at = mem.buffer.byteLength; mem.grow(step);"
             "  new Uint8Array(mem.buffer, at, step * 65536).fill(7);"
             "}, 20);"
           : "play();";
  return demo::Page("Morvane 游戏", "",
                    "<h1>game</h1><script>report('game-loaded', '');"
                    "function play() { var n = 0; setInterval(function () {"
                    "  var heap = typeof mem === 'undefined' ? null : new Uint8Array(mem.buffer);"
                    "  report('tick', String(heap ? heap[heap.length - 1] + heap[n++ * 65536 % heap.length] : 0));"
                    "}, 250); }" +
                        script + "</script>");
}

// The default memory limit keeps such a game playing; a low limit of the
// player's own still ends and reloads it, with a toast and a line in cef.log.
TEST(MemoryDefault, AGameWithALargeWasmHeapPlaysOnUnlessThePlayersLimitIsLower) {
  if (!HaveDisplay())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  struct Case {
    const char* name;
    const char* limit_line;  // in [client]
    bool reloaded;
  };
  const Case cases[] = {
      {"the default", "", false},
      {"memory_limit_mb=2048", "memory_limit_mb=2048\n", true},
  };
  const uint64_t machine_mb =
      static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(sysconf(_SC_PAGE_SIZE)) / (1024 * 1024);
  const uint64_t auto_mb = std::min<uint64_t>(std::max<uint64_t>(machine_mb / 2, 4096), 65536);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientHarness client;
    client.SetConfig(std::string("[mrvn]\nuid=10001\nfilename=demo\n[client]\nportal_host={portal}\npay_host={pay}\n"
                                 "game_host={game}\nmemory_check_seconds=1\n") +
                     c.limit_line);
    auto served = std::make_shared<int>(0);
    client.AddRoute(Site::kGame, "/wd/play", [served](const demo::Request&, demo::Response* out) {
      out->body = BigHeapGame((*served)++ == 0);
    });
    ASSERT_NO_FATAL_FAILURE(EnterGame(client));
    auto loads = [&] { return client.Reports("game-loaded").size(); };
    auto log = [&] { return ReadFile(client.dir() + "/cef_temp/cef.log"); };
    ASSERT_TRUE(client.WaitUntil([&] { return loads() >= 1; }, 20000)) << "the game page never loaded";
    EXPECT_TRUE(Contains(log(), "memory limit of each web process: " +
                                    std::to_string(c.reloaded ? 2048 : auto_mb) + " MiB"))
        << log();
    if (c.reloaded) {
      EXPECT_TRUE(client.WaitUntil([&] { return loads() >= 2; }, 60000))
          << "the page was not reloaded after outgrowing the player's limit";
      EXPECT_TRUE(client.WaitForWindow("^Toast$", 5000)) << "no toast said so";
      client.Screenshot("memory-toast");
      EXPECT_TRUE(Contains(log(), "web process ended: exceeded its memory limit")) << log();
    } else {
      ASSERT_TRUE(client.WaitUntil([&] { return !client.Reports("grown").empty(); }, 60000))
          << "the heap never reached its size";
      EXPECT_EQ(client.ReportDetail("grown"), std::to_string(42598ull * 65536));
      // Past several checks of its memory, the game still ticks in the same page.
      const size_t ticks = client.Reports("tick").size();
      client.Pump(8000);
      EXPECT_GE(client.Reports("tick").size(), ticks + 16) << "the game stopped";
      EXPECT_EQ(client.ReportDetail("tick", true), "14") << "the heap's contents changed";
      EXPECT_EQ(loads(), 1u) << "the game was reloaded";
      EXPECT_FALSE(Contains(log(), "web process ended")) << log();
    }
    EXPECT_TRUE(client.FindWindow(kGameTitle));
    EXPECT_FALSE(client.Exited());
  }
}

}  // namespace

namespace {

// A game that says whether it is isolated and has SharedArrayBuffer; with
// it, a worker waits on shared memory until the page notifies it, then writes
// a value there that the page reads back. It holds a frame of its own site
// that says the same of itself, an ad frame of another site, and frames that
// take the page's own policies (srcdoc, data:, about:blank, one made by script).
std::string SharedMemoryGame(const std::string& ad_url) {
  return demo::Page(
      "Morvane 游戏", "",
      "<h1>game</h1><iframe src='/wd/frame'></iframe><iframe src='" + ad_url + "'></iframe>"
      "<iframe srcdoc='<p>local</p>'></iframe><iframe src='data:text/html,<p>data</p>'></iframe>"
      "<iframe src='about:blank'></iframe><script>"
      "var blank = document.createElement('iframe'); document.body.appendChild(blank);"
      "blank.contentWindow.eval('1');"
      "report('isolation', String(self.crossOriginIsolated === true) + '_' + typeof SharedArrayBuffer);"
      "if (typeof SharedArrayBuffer === 'function') {"
      "  var cell = new Int32Array(new SharedArrayBuffer(8)), woke = 0, poll = 0;"
      "  var worker = new Worker('/wd/worker.js');"
      "  worker.onerror = function (e) { report('shared', 'worker error ' + e.message); };"
      "  worker.onmessage = function (e) {"
      "    if (e.data === 'waiting') {"
      "      poll = setInterval(function () {"
      "        woke += Atomics.notify(cell, 0, 1); if (woke) clearInterval(poll);"
      "      }, 20);"
      "      return;"
      "    }"
      "    report('shared', e.data + '_' + Atomics.load(cell, 1) + '_woke_' + woke);"
      "  };"
      "  worker.postMessage(cell.buffer);"
      "}"
      "</script>");
}

constexpr char kSharedMemoryWorker[] =
    "onmessage = function (e) {"
    "  var cell = new Int32Array(e.data);"
    "  postMessage('waiting');"
    "  var result = Atomics.wait(cell, 0, 0, 20000);"
    "  Atomics.store(cell, 1, 4242);"
    "  postMessage(result);"
    "};";

using Headers = std::vector<std::pair<std::string, std::string>>;

}  // namespace

// SharedArrayBuffer exists in a page that isolates itself with both headers
// (as browsers read them) and nowhere else: not with one of them, a value
// that does not isolate, or a list; not in the same game served again without
// them after a reload.
TEST(IsolatedPages, SharedMemoryOnlyWhereBothHeadersIsolateThePage) {
  if (!HaveDisplay())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const Headers both = {{"Cross-Origin-Opener-Policy", "same-origin"},
                        {"Cross-Origin-Embedder-Policy", "require-corp"}};
  struct Case {
    const char* name;
    Headers headers;
    bool isolated;
  };
  const Case cases[] = {
      {"both headers", both, true},
      {"with parameters", {{"Cross-Origin-Opener-Policy", "same-origin; report-to=\"r\""},
                           {"Cross-Origin-Embedder-Policy", "require-corp"}}, true},
      {"credentialless (not isolating in this engine)", {{"Cross-Origin-Opener-Policy", "same-origin"},
                                                         {"Cross-Origin-Embedder-Policy", "credentialless"}}, false},
      {"no headers", {}, false},
      {"the opener policy only", {{"Cross-Origin-Opener-Policy", "same-origin"}}, false},
      {"the embedder policy only", {{"Cross-Origin-Embedder-Policy", "require-corp"}}, false},
      {"popups allowed", {{"Cross-Origin-Opener-Policy", "same-origin-allow-popups"},
                          {"Cross-Origin-Embedder-Policy", "require-corp"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientHarness client;
    client.SetConfig("[mrvn]\nuid=10001\nfilename=demo\n[client]\nportal_host={portal}\npay_host={pay}\n"
                     "game_host={game}\n");
    client.AddRoute(Site::kGame, "/wd/play", [&](const demo::Request&, demo::Response* out) {
      out->headers = c.headers;
      out->body = SharedMemoryGame(client.portal().SiteUrl(Site::kPortal, "/ad"));
    });
    // The login page (a click anywhere goes to the game) says what it has,
    // at its load and on while the game plays.
    client.AddRoute(Site::kPortal, "/game/s/wdAccess/", [&](const demo::Request&, demo::Response* out) {
      out->body = demo::Page(
          "Morvane 登录", "<style>#go{position:fixed;inset:0;width:100%;height:100%}</style>",
          "<button id='go' onclick='location.href=\"" + client.portal().GameUrl("10001") +
              "\"'>进入游戏</button><script>function say() { report('login-has', "
              "String(self.crossOriginIsolated === true) + '_' + typeof SharedArrayBuffer); }"
              "report('login-loaded', ''); say(); setInterval(say, 500);"
              "window.addEventListener('load', function () { report('login-load-end', ''); });</script>");
    });
    client.AddRoute(Site::kGame, "/wd/frame", [](const demo::Request&, demo::Response* out) {
      out->headers = {{"Cross-Origin-Embedder-Policy", "require-corp"},
                      {"Cross-Origin-Resource-Policy", "same-origin"}};
      out->body = demo::Page("frame", "",
                             "<script>report('frame', String(self.crossOriginIsolated === true) + '_' + "
                             "typeof SharedArrayBuffer);</script>");
    });
    client.AddRoute(Site::kPortal, "/ad", [](const demo::Request&, demo::Response* out) {
      out->body = demo::Page("ad", "", "<script>report('ad', typeof SharedArrayBuffer);</script>");
    });
    client.AddRoute(Site::kGame, "/wd/worker.js", [](const demo::Request&, demo::Response* out) {
      out->content_type = "text/javascript";
      out->headers = {{"Cross-Origin-Embedder-Policy", "require-corp"},
                      {"Cross-Origin-Resource-Policy", "same-origin"}};
      out->body = kSharedMemoryWorker;
    });
    XWindow launcher, login;
    ASSERT_TRUE(client.StartToLogin(&launcher, &login));
    ASSERT_TRUE(client.WaitUntil([&] { return !client.Requests("login-load-end").empty(); }, 20000));
    client.Pump(500);
    client.Click(login.x + 200, login.y + 200);
    ASSERT_TRUE(client.WaitForWindow(kGameTitle)) << "no game window";
    ASSERT_TRUE(client.WaitUntil([&] { return !client.Reports("isolation").empty(); }, 20000)) << "no game page";
    EXPECT_EQ(client.ReportDetail("isolation"), c.isolated ? "true_function" : "false_undefined");
    ASSERT_TRUE(client.WaitUntil([&] { return !client.Reports("frame").empty(); }, 20000)) << "no frame";
    EXPECT_EQ(client.ReportDetail("frame"), c.isolated ? "true_function" : "false_undefined");
    if (c.isolated) {
      EXPECT_TRUE(client.WaitUntil([&] { return !client.Reports("shared").empty(); }, 20000)) << "no worker answer";
      EXPECT_EQ(client.ReportDetail("shared"), "ok_4242_woke_1");
      // The ad frame without a resource policy is blocked, as browsers do, and ends nothing.
      EXPECT_TRUE(client.Requests("/ad").empty() || client.Reports("ad").empty());
    } else {
      client.Pump(1000);
    }
    EXPECT_EQ(client.Reports("isolation").size(), 1u) << "the game was loaded again";
    // The login page, in its process all along, never has it.
    const size_t said = client.Reports("login-has").size();
    EXPECT_TRUE(client.WaitUntil([&] { return client.Reports("login-has").size() >= said + 2; }, 5000));
    for (const std::string& has : client.Reports("login-has"))
      EXPECT_TRUE(Contains(has, "detail=false_undefined")) << has;
    EXPECT_EQ(client.Requests("/game/s/wdAccess/").size(), 1u) << "the login page was loaded again";
    const std::string log = ReadFile(client.dir() + "/cef_temp/cef.log");
    EXPECT_EQ(Contains(log, "web process for a cross-origin isolated page starts"), c.isolated) << log;
    EXPECT_FALSE(Contains(log, "web process ended")) << log;
    for (const std::string& ad : client.Reports("ad"))
      EXPECT_TRUE(Contains(ad, "detail=undefined")) << ad;
    EXPECT_FALSE(client.Exited());
  }
}

// Reloads and history: each document has shared memory exactly when its own
// response isolates it, whatever process the one before it had.
TEST(IsolatedPages, ReloadsAndHistoryFollowEachResponse) {
  if (!HaveDisplay())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const Headers both = {{"Cross-Origin-Opener-Policy", "same-origin"},
                        {"Cross-Origin-Embedder-Policy", "require-corp"}};
  // What the game page does after its n-th load, and whether that load isolates.
  struct Step {
    bool isolated;
    const char* then;
  };
  const Step steps[] = {
      {true, "location.reload()"},
      {false, "location.reload()"},
      {true, "location.href = '/wd/other'"},
      {true, ""},
  };
  ClientHarness client;
  client.SetConfig("[mrvn]\nuid=10001\nfilename=demo\n[client]\nportal_host={portal}\npay_host={pay}\n"
                   "game_host={game}\n");
  // The step is the number of loads that reported: a document loaded again
  // in a new process gets the same response.
  client.AddRoute(Site::kGame, "/wd/play", [&](const demo::Request&, demo::Response* out) {
    const size_t n = std::min(client.Requests("/report?event=step").size(), std::size(steps) - 1);
    if (steps[n].isolated)
      out->headers = both;
    out->body = demo::Page("Morvane 游戏", "",
                           "<script>report('step" + std::to_string(n) +
                               "', String(self.crossOriginIsolated === true) + '_' + typeof SharedArrayBuffer);"
                               "setTimeout(function () {" + steps[n].then + "}, 300);</script>");
  });
  client.AddRoute(Site::kGame, "/wd/other", [](const demo::Request&, demo::Response* out) {
    out->body = demo::Page("Morvane 游戏", "",
                           "<script>report('other', String(self.crossOriginIsolated === true) + '_' + "
                           "typeof SharedArrayBuffer); setTimeout(function () { history.back(); }, 300);</script>");
  });
  ASSERT_NO_FATAL_FAILURE(EnterGame(client));
  client.WaitUntil([&] { return !client.Reports("step3").empty(); }, 30000);
  for (size_t n = 0; n < std::size(steps); ++n) {
    SCOPED_TRACE("load " + std::to_string(n));
    EXPECT_EQ(client.ReportDetail("step" + std::to_string(n)), steps[n].isolated ? "true_function" : "false_undefined");
  }
  EXPECT_EQ(client.ReportDetail("other"), "false_undefined");
  EXPECT_FALSE(Contains(ReadFile(client.dir() + "/cef_temp/cef.log"), "web process ended"));
  EXPECT_FALSE(client.Exited());
}
