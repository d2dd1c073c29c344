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

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "client_harness.h"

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
  return "window.addEventListener('load', function () { setTimeout(function () {"
         "  report('" + page + "-close', '');"
         "  window.close();"
         "  setInterval(function () { report('" + page + "-alive', ''); }, 300);"
         "  setTimeout(function () { showMessage('still here'); }, 1500);"
         "}, 500); });";
}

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
         EXPECT_TRUE(ClientHarness::EnvironmentOf(web_process, "JSC_thresholdForOMGOptimizeSoon"))
             << "the engine's tuning was not set; the check below would prove nothing";

         const auto environment = run.client.BrowserEnvironments().front();
         const char* test_path = std::getenv("PATH");
         ASSERT_TRUE(environment.count("PATH"));
         EXPECT_EQ(environment.at("PATH"), test_path ? test_path : "");
         EXPECT_FALSE(environment.count("ComSpec"));
         for (const auto& [name, value] : environment)
           EXPECT_NE(name.rfind("JSC_", 0), 0u) << name << "=" << value;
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
