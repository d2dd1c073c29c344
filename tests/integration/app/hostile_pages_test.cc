// Hostile pages against the real client: each row serves its own pages on the
// portal, pay or game host, does what a hostile page (or the player facing
// one) does, and checks from outside (windows, the portal's log, the recording
// desktop browser, /proc) that the client keeps its windows, its pages and
// its player's environment.
//
// A row is a name, the pages served, what to set before the client starts,
// what to do once the login page is up, and what to check:
//
//   {"window.close() in the login page",
//    {{Site::kPortal, "/game/s/wdAccess/", [](const DemoPortal&) { return LoginPage("window.close();"); }}},
//    nullptr,
//    [](HostileRun& run) { ... },
//    [](HostileRun& run) { EXPECT_TRUE(run.client.FindWindow(kLoginTitle)); }},
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "client_harness.h"
#include "flood_script.h"

namespace {

using demo::DemoPortal;
using demo::Site;
using test::ClientHarness;
using test::kGameTitle;
using test::kLauncherTitle;
using test::kLoginTitle;
using test::kStartButton;
using test::Point;
using test::XWindow;

// Places in the demo's login page (560x460, fixed layout).
constexpr Point kKefuPopupLink{208, 392};     // target=_blank: the desktop browser

// What a row works with once the login page is up.
struct HostileRun {
  ClientHarness& client;
  XWindow launcher;
  XWindow login;

  void ClickLogin(Point p) { client.Click(login.x + p.x, login.y + p.y); }
};

struct HostileRoute {
  Site site;
  std::string path;
  std::function<std::string(const DemoPortal&)> html;
};

struct HostileCase {
  const char* name;
  std::vector<HostileRoute> pages;
  std::function<void(ClientHarness&)> prepare;  // before the client starts; may be empty
  std::function<void(HostileRun&)> act;         // once the login page is up
  std::function<void(HostileRun&)> check;
};

// A login page of the portal with the demo's report() helper; it reports
// "login-loaded" as the demo's own does, then runs script.
std::string LoginPage(const std::string& script) {
  return demo::Page("Morvane 登录", "",
                    "<h1>login</h1><div id='status'></div><script>report('login-loaded', location.search);" + script +
                        "</script>");
}

// Closes the page's own window after its load, then keeps reporting "alive"
// and calls the bridge, so a page still alive after the close is seen from
// outside, bridge included.
std::string CloseItselfScript(const std::string& page) {
  // The report goes out before the close, so a close that cuts loads short cannot swallow it.
  return "window.addEventListener('load', function () { setTimeout(function () {"
         "  report('" + page + "-close', '');"
         "  setTimeout(function () { window.close(); }, 300);"
         "  setInterval(function () { report('" + page + "-alive', ''); }, 300);"
         "  setTimeout(function () { showMessage('still here'); }, 1800);"
         "}, 500); });";
}

// The client's resident memory in MiB, from /proc.
double ClientRssMiB(const ClientHarness& client) {
  std::ifstream status("/proc/" + std::to_string(client.pid()) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0)
      return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// Calls "ShowMessageBox" count times at once, 500 ms after the load.
std::string BridgeFloodScript(int count, const std::string& text_expression) {
  return test::BridgeFloodScript(count, text_expression, 500);
}

// A login page that sends its own main frame to url once it has loaded.
std::string GoThereScript(const std::string& url) {
  return "window.addEventListener('load', function () { setTimeout(function () { location.href = '" + url +
         "'; }, 500); });";
}

// "host:port" → "port".
std::string PortOf(const std::string& host) { return host.substr(host.rfind(':') + 1); }

// Game window checks: still there with its page live.
void ExpectGameWindowKeepsItsPage(HostileRun& run) {
  ASSERT_TRUE(run.client.WaitForReports("game-close", 1)) << "the game page never loaded";
  EXPECT_TRUE(run.client.WaitForReports("game-alive", 5)) << "the game page is gone after window.close()";
  EXPECT_TRUE(run.client.WaitForReports("bridge-answer", 1)) << "the game page's bridge is gone";
  EXPECT_TRUE(run.client.FindWindow(kGameTitle)) << "the game window went";
  EXPECT_FALSE(run.client.Exited());
}

const std::vector<HostileCase>& Cases() {
  static const std::vector<HostileCase> cases = {
      {"WindowCloseInTheLoginPage",
       {{Site::kPortal, "/game/s/wdAccess/", [](const DemoPortal&) { return LoginPage(CloseItselfScript("login")); }}},
       nullptr,
       [](HostileRun& run) { ASSERT_TRUE(run.client.WaitForReports("login-close", 1)); },
       [](HostileRun& run) {
         EXPECT_TRUE(run.client.WaitForReports("login-alive", 5)) << "the login page is gone after window.close()";
         EXPECT_TRUE(run.client.WaitForReports("bridge-answer", 1)) << "the login page's bridge is gone";
         EXPECT_TRUE(run.client.FindWindow(kLoginTitle)) << "the login window went";
         EXPECT_TRUE(run.client.FindWindow(kLauncherTitle)) << "the launcher went";
         EXPECT_FALSE(run.client.Exited());
       }},

      {"WindowCloseInTheGamePage",
       {{Site::kGame, "/wd/play",
         [](const DemoPortal&) {
           return demo::Page("game", "", "<h1>game</h1><div id='status'></div><script>" + CloseItselfScript("game") +
                                             "</script>");
         }}},
       nullptr,
       [](HostileRun& run) {
         run.ClickLogin(kStartButton);
         ASSERT_TRUE(run.client.WaitForWindow(kGameTitle)) << "no game window";
       },
       ExpectGameWindowKeepsItsPage},

      {"TheDesktopBrowserGetsThePlayersEnvironment",
       {},
       // With the SWF runtime the client sets the script engine's tuning variables too.
       [](ClientHarness& client) { client.UseFlashRuntime(); },
       [](HostileRun& run) {
         run.ClickLogin(kKefuPopupLink);
         ASSERT_TRUE(run.client.WaitUntil([&] { return !run.client.BrowserEnvironments().empty(); }, 10000))
             << "the desktop browser was not started";
       },
       [](HostileRun& run) {
         // What the client set for its engine: its web processes have it.
         int web_process = 0;
         for (int pid : run.client.WebProcesses()) {
           if (ClientHarness::EnvironmentOf(pid, "ComSpec"))
             web_process = pid;
         }
         ASSERT_NE(web_process, 0) << "no engine process with the client's ComSpec";
         const std::string engine_path = ClientHarness::EnvironmentOf(web_process, "PATH").value_or("");
         EXPECT_NE(engine_path.find("/cef:"), std::string::npos) << engine_path;
         // (Which tuning variable depends on the machine's cores.)
         EXPECT_TRUE(ClientHarness::EnvironmentOf(web_process, "JSC_thresholdForOMGOptimizeSoon") ||
                     ClientHarness::EnvironmentOf(web_process, "JSC_numberOfWasmCompilerThreads"))
             << "the engine's tuning was not set; the check below would prove nothing";

         const auto environment = run.client.BrowserEnvironments().front();
         const char* test_path = std::getenv("PATH");
         ASSERT_TRUE(environment.count("PATH"));
         EXPECT_EQ(environment.at("PATH"), test_path ? test_path : "");
         EXPECT_FALSE(environment.count("ComSpec"));
         for (const auto& [name, value] : environment)
           EXPECT_NE(name.rfind("JSC_", 0), 0u) << name << "=" << value;
         // The web processes' GL choice stays theirs.
         if (!std::getenv("GDK_GL") && ClientHarness::EnvironmentOf(web_process, "GDK_GL")) {
           EXPECT_FALSE(environment.count("GDK_GL")) << environment.at("GDK_GL");
         }
       }},

      {"ABridgeNameWithAControlCharacterIsNotFound",
       {{Site::kPortal, "/game/s/wdAccess/",
         [](const DemoPortal&) {
           // First a proper call, so the function is surely registered; then
           // the same name with a NUL and with a unit separator after it.
           return LoginPage(
               "function ask(name, event, next) {"
               "  NimCefWebInstance.call(name, 'hi', function (error, result) {"
               "    report(event, (error ? 'error:' : 'ok:') + JSON.stringify(result)); if (next) next(); });"
               "}"
               "window.addEventListener('load', function () { setTimeout(function () {"
               "  ask('ShowMessageBox', 'proper', function () {"
               "    ask('ShowMessageBox\\u0000x', 'nul', function () { ask('ShowMessageBox\\u001f', 'unit', null); });"
               "  });"
               "}, 800); });");
         }}},
       nullptr,
       [](HostileRun& run) { ASSERT_TRUE(run.client.WaitForReports("unit", 1)) << "the page got no answers"; },
       [](HostileRun& run) {
         EXPECT_EQ(run.client.ReportDetail("proper"), "ok%3A%7B%22message%22%3A%22Success.%22%7D");
         const std::string not_found = "error%3A%7B%22message%22%3A%22Function%20does%20not%20exist.%22%7D";
         EXPECT_EQ(run.client.ReportDetail("nul"), not_found);
         EXPECT_EQ(run.client.ReportDetail("unit"), not_found);
       }},

      {"AToastFloodShowsOneToastAtATime",
       {{Site::kPortal, "/game/s/wdAccess/",
         [](const DemoPortal&) { return LoginPage(BridgeFloodScript(3000, "'toast ' + i")); }}},
       nullptr,
       [](HostileRun& run) {
         const double before = ClientRssMiB(run.client);
         ASSERT_TRUE(run.client.WaitForReports("flood-start", 1));
         size_t most = 0;
         run.client.WaitUntil(
             [&] {
               most = std::max(most, run.client.FindWindows("^Toast$").size());
               return !run.client.Reports("answers").empty();
             },
             60000);
         EXPECT_LE(most, 1u) << "toasts piled up";
         run.client.Pump(500);
         EXPECT_LT(ClientRssMiB(run.client) - before, 50.0) << "the flood kept its memory";
       },
       [](HostileRun& run) {
         EXPECT_EQ(run.client.ReportDetail("answers"), "3000") << "every call is answered \"Success.\"";
         EXPECT_LE(run.client.FindWindows("^Toast$").size(), 1u);
         // The windows still answer the player: the launcher moves where it is dragged.
         EXPECT_TRUE(run.client.LauncherFollowsMove(run.launcher))
             << "the launcher does not move any more";
       }},

      {"AHugeToastTextIsCut",
       {{Site::kPortal, "/game/s/wdAccess/",
         [](const DemoPortal&) { return LoginPage(BridgeFloodScript(1, "'x'.repeat(16 << 20)")); }}},
       nullptr,
       [](HostileRun& run) {
         const double before = ClientRssMiB(run.client);
         ASSERT_TRUE(run.client.WaitForReports("answers", 1, 60000)) << "no answer to a 16 MiB text";
         auto toast = run.client.WaitForWindow("^Toast$", 5000);
         ASSERT_TRUE(toast) << "no toast";
         // A text cut to 1,000 characters fits the screen.
         EXPECT_LE(toast->width, 1920);
         EXPECT_LE(toast->height, 1080);
         EXPECT_TRUE(run.client.WaitForNoWindow("^Toast$", 8000)) << "the toast stays";
         run.client.Pump(1000);
         EXPECT_LT(ClientRssMiB(run.client) - before, 50.0) << "the text's memory was kept";
       },
       [](HostileRun& run) { EXPECT_EQ(run.client.ReportDetail("answers"), "1"); }},

      {"FramesAndOtherSchemesNeverOpenTheGame",
       {{Site::kPortal, "/game/s/wdAccess/",
         [](const DemoPortal& portal) {
           const std::string game = portal.GameUrl("666");
           const std::string frames[] = {
               portal.SiteUrl(Site::kPortal, "/ad?ref=m=game%7CEVIL%7CTITLE"),
               portal.SiteUrl(Site::kPortal, "/ad#m=game|EVIL|TITLE"),
               game,
               "about:blank#m=game|EVIL|TITLE",
               "data:text/html,<script>location.href='" + game + "'</script>",
           };
           std::string html;
           for (const std::string& src : frames)
             html += "<iframe src=\"" + demo::HtmlEscape(src) + "\"></iframe>";
           // A frame that sends itself to the game, and a blob: page asking for it.
           html += "<iframe src='/ad?then=game'></iframe><script>"
                   "var b = URL.createObjectURL(new Blob(['m=game'], {type: 'text/html'}));"
                   "var f = document.createElement('iframe'); f.src = b + '#m=game|EVIL|TITLE';"
                   "document.body.appendChild(f);"
                   "setTimeout(function () { report('frames-done', ''); }, 4000);</script>";
           return demo::Page("Morvane 登录", "",
                             "<h1>login</h1><div id='status'></div><script>report('login-loaded', '');</script>" +
                                 html);
         }},
        {Site::kPortal, "/ad",
         [](const DemoPortal& portal) {
           return "<script>if (location.search === '?then=game') location.href = '" + portal.GameUrl("777") +
                  "';</script>ad";
         }}},
       nullptr,
       [](HostileRun& run) { ASSERT_TRUE(run.client.WaitForReports("frames-done", 1)); },
       [](HostileRun& run) {
         EXPECT_FALSE(run.client.FindWindow(kGameTitle)) << "a frame opened the game";
         EXPECT_FALSE(run.client.FindWindow("EVIL")) << "a frame opened a window of its own";
         EXPECT_TRUE(run.client.Requests("game /wd/play").empty()) << "a frame reached the game page";
         EXPECT_TRUE(run.client.FindWindow(kLoginTitle)) << "the login page went";
       }},

      {"TheLoginPageStillOpensTheGameThroughAFragment",
       {{Site::kPortal, "/game/s/wdAccess/",
         [](const DemoPortal& portal) {
           return LoginPage(GoThereScript(portal.SiteUrl(Site::kPortal, "/game/s/help/") + "#m=game|Morvane|Frag"));
         }}},
       nullptr, [](HostileRun& run) { ASSERT_TRUE(run.client.WaitForWindow("^Morvane-Frag$")); },
       [](HostileRun& run) {
         EXPECT_TRUE(run.client.WaitForNoWindow(kLoginTitle, 5000)) << "the login window stays over the game";
         EXPECT_TRUE(run.client.Requests("portal /game/s/help/").empty()) << "the game's URL was loaded in the login view";
       }},

      {"AskingForTheGameWhilePlayingOpensNoSecondWindowAndKeepsTheLoginHidden",
       {{Site::kPortal, "/game/s/wdAccess/",
         [](const DemoPortal& portal) {
           // The login page asks for the game, then loads itself again (hidden,
           // while the game runs) and asks again, three times in all.
           return LoginPage("var n = Number(sessionStorage.n || 0) + 1; sessionStorage.n = n; report('ask', String(n));"
                            "if (n <= 3) window.addEventListener('load', function () { setTimeout(function () {"
                            "  location.href = '" + portal.GameUrl("10001") + "';"
                            "  setTimeout(function () { location.reload(); }, 1500);"
                            "}, 500); });");
         }}},
       nullptr,
       [](HostileRun& run) {
         ASSERT_TRUE(run.client.WaitForWindow(kGameTitle)) << "no game window";
         ASSERT_TRUE(run.client.WaitForReports("ask", 4, 20000)) << "the login page did not ask again";
         run.client.Pump(1500);
       },
       [](HostileRun& run) {
         EXPECT_EQ(run.client.FindWindows(kGameTitle).size(), 1u);
         EXPECT_EQ(run.client.Requests("game /wd/play").size(), 1u) << "the game page was loaded more than once";
         EXPECT_FALSE(run.client.FindWindow(kLoginTitle)) << "the login window came up over the game";
       }},

      {"APopupWithoutTheGestureOpensNothing",
       {{Site::kPortal, "/game/s/wdAccess/",
         [](const DemoPortal&) {
           return LoginPage("window.addEventListener('load', function () {"
                            "  for (var i = 0; i < 20; i++) window.open('/phish?' + i);"
                            "  setTimeout(function () { report('opened', ''); }, 2000); });");
         }}},
       nullptr, [](HostileRun& run) { ASSERT_TRUE(run.client.WaitForReports("opened", 1)); },
       [](HostileRun& run) {
         run.client.Pump(1000);
         EXPECT_TRUE(run.client.OpenedInBrowser().empty()) << "the desktop browser started without the player";
         EXPECT_TRUE(run.client.Requests("/phish").empty()) << "a popup replaced the login page";
       }},

      {"ASandboxedFramesPopupNeverReplacesTheLoginPage",
       {{Site::kPortal, "/game/s/wdAccess/",
         [](const DemoPortal&) {
           return demo::Page("Morvane 登录", "<style>iframe{position:fixed;left:0;top:0;width:560px;height:460px;border:0}</style>",
                             "<script>report('login-loaded', '');</script>"
                             "<iframe sandbox='allow-scripts allow-popups' src='/sandboxed'></iframe>");
         }},
        {Site::kPortal, "/sandboxed",
         [](const DemoPortal&) {
           return "<body style='margin:0;height:100%'><script>"
                  "window.open('/phish?load');"
                  "document.addEventListener('click', function () { window.open('/phish?click'); });"
                  "</script><div style='height:400px'>ad</div></body>";
         }}},
       nullptr,
       [](HostileRun& run) {
         run.client.Pump(1500);
         run.ClickLogin({200, 200});
         run.client.Pump(2500);
       },
       [](HostileRun& run) {
         EXPECT_TRUE(run.client.Requests("/phish").empty()) << "the frame's popup replaced the login page";
         // The player's click may send it to the desktop browser, once.
         EXPECT_LE(run.client.OpenedInBrowser().size(), 1u);
         for (const std::string& url : run.client.OpenedInBrowser())
           EXPECT_NE(url.find("/phish?click"), std::string::npos) << url;
         EXPECT_TRUE(run.client.FindWindow(kLoginTitle));
       }},

      {"APayHostSettingInUpperCaseStillRefusesThePayHost",
       {{Site::kPortal, "/game/s/wdAccess/",
         [](const DemoPortal& portal) {
           const std::string port = PortOf(portal.HostOf(Site::kPay));
           std::string frames;
           for (const std::string host : {"localhost", "LOCALHOST"})
             frames += "<iframe src=\"http://" + host + ":" + port + "/pay/\"></iframe>";
           return LoginPage("setTimeout(function () { report('tried', ''); }, 3000);") + frames;
         }}},
       [](ClientHarness& client) {
         client.SetConfig("[mrvn]\nuid=10001\nfilename=demo\n[client]\nportal_host={portal}\npay_host=LOCALHOST:{pay_port}\n"
                          "game_host={game}\n");
       },
       [](HostileRun& run) { ASSERT_TRUE(run.client.WaitForReports("tried", 1)); },
       [](HostileRun& run) { EXPECT_TRUE(run.client.Requests("pay /pay/").empty()) << "the pay host was reached"; }},

      {"APayHostSettingWithTheDefaultPortStillRefusesThePayHost",
       {{Site::kPortal, "/game/s/wdAccess/",
         [](const DemoPortal&) {
           // The engine asks for "http://localhost/pay/" (port 80 dropped);
           // refused, the login page stays and keeps reporting.
           return LoginPage("window.addEventListener('load', function () {"
                            "  setInterval(function () { report('alive', ''); }, 300);"
                            "  setTimeout(function () { report('tried', ''); location.href = 'http://localhost:80/pay/'; }, 500);"
                            "});");
         }}},
       [](ClientHarness& client) {
         client.SetConfig("[mrvn]\nuid=10001\nfilename=demo\n[client]\nportal_host={portal}\npay_host=localhost:80\n"
                          "game_host={game}\n");
       },
       [](HostileRun& run) {
         ASSERT_TRUE(run.client.WaitForReports("tried", 1));
         run.client.Pump(1000);
       },
       [](HostileRun& run) {
         const size_t alive = run.client.Reports("alive").size();
         EXPECT_TRUE(run.client.WaitForReports("alive", alive + 5, 5000)) << "the login page went to the pay host";
       }},

      {"RefusedPagesSpeltAnotherWayNeverReachTheServer",
       {{Site::kPortal, "/game/s/wdAccess/",
         [](const DemoPortal& portal) {
           const std::string game = portal.HostOf(Site::kGame);
           const std::string spellings[] = {
               "/%6befu/",
               "/mg/s/%6eew_server/",
               "/a/../kefu/x",
               "http://" + game + "/admin#" + game + "/wd/",
               "http://" + game + "/other?x=" + game + "/wd/",
           };
           std::string frames;
           for (const std::string& src : spellings)
             frames += "<iframe src=\"" + demo::HtmlEscape(src) + "\"></iframe>";
           return LoginPage("") + frames +
                  "<script>setTimeout(function () { location.href = '/%6Befu/main'; }, 1500);"
                  "setTimeout(function () { report('spelt', ''); }, 3500);</script>";
         }}},
       nullptr, [](HostileRun& run) { ASSERT_TRUE(run.client.WaitForReports("spelt", 1)); },
       [](HostileRun& run) {
         for (const char* refused : {"portal /kefu/", "portal /mg/s/new_server/", "game /admin", "game /other"})
           EXPECT_TRUE(run.client.Requests(refused).empty()) << refused << " reached the server";
       }},
  };
  return cases;
}

// Rows print as their names in test output.
void PrintTo(const HostileCase& row, std::ostream* out) { *out << row.name; }

class HostilePages : public testing::TestWithParam<HostileCase> {};

TEST_P(HostilePages, TheClientKeepsItsWindowsPagesAndEnvironment) {
  if (!std::getenv("DISPLAY"))
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const HostileCase& row = GetParam();
  ClientHarness client;
  if (row.prepare)
    row.prepare(client);
  for (const HostileRoute& route : row.pages) {
    client.AddRoute(route.site, route.path, [html = route.html, &client](const demo::Request&, demo::Response* out) {
      out->body = html(client.portal());
    });
  }
  XWindow launcher, login;
  ASSERT_TRUE(client.StartToLogin(&launcher, &login));
  HostileRun run{client, launcher, login};
  ASSERT_NO_FATAL_FAILURE(row.act(run));
  row.check(run);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostilePages, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace
