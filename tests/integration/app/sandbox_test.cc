// WebKit's web-process sandbox: the client's pages run in it wherever
// bubblewrap can make its namespaces, and where it cannot (no user
// namespaces) they run without it, with one line in cef.log saying so. The
// web process started with the engine (before the first window) is the login
// page's: there is one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <glib.h>

#include "client_harness.h"

namespace {

using demo::Site;
using test::ClientHarness;

constexpr char kSandboxOff[] = "web-process sandbox off";

// True when the command runs and ends with status 0.
bool Succeeds(std::vector<std::string> command) {
  std::vector<char*> argv;
  for (std::string& word : command)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  gint status = 1;
  return g_spawn_sync(nullptr, argv.data(), nullptr,
                      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                               G_SPAWN_STDERR_TO_DEV_NULL),
                      nullptr, nullptr, nullptr, nullptr, &status, nullptr) &&
         g_spawn_check_wait_status(status, nullptr);
}

// Serves a login page that calls the bridge once it has loaded (the window
// registers its function at the load's end), starts the client and expects
// the page's answer.
void StartAndExpectTheBridgeToAnswer(ClientHarness& client) {
  client.AddRoute(Site::kPortal, "/game/s/wdAccess/", [](const demo::Request&, demo::Response* out) {
    out->body = demo::Page("Morvane 登录", "",
                           "<h1>login</h1><div id='status'></div><script>report('login-loaded', '');"
                           "window.addEventListener('load', function () { setTimeout(function () { showMessage('sandbox'); }, 800); });"
                           "</script>");
  });
  ASSERT_TRUE(client.Start());
  ASSERT_TRUE(client.WaitUntil([&] { return !client.Requests("event=bridge-answer").empty(); }, 30000))
      << "the page did not load or got no bridge answer; the client's output:\n" << client.ClientLog();
  const std::string answer = client.Requests("event=bridge-answer").front();
  EXPECT_NE(answer.find("Success."), std::string::npos) << answer;
}

std::string CefLog(const ClientHarness& client) {
  std::ifstream in(client.dir() + "/cef_temp/cef.log");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

std::string PidNamespaceOf(int pid) {
  char target[128] = {};
  const std::string link = "/proc/" + std::to_string(pid) + "/ns/pid";
  const ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
  return n > 0 ? std::string(target, n) : "";
}

TEST(WebSandbox, PagesRunInTheSandboxWhereBubblewrapCanMakeItsNamespaces) {
  if (!std::getenv("DISPLAY"))
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  if (!Succeeds({"/usr/bin/bwrap", "--ro-bind", "/", "/", "--unshare-pid", "--unshare-net", "/bin/true"}))
    GTEST_SKIP() << "bubblewrap cannot make namespaces on this machine";
  ClientHarness client;
  ASSERT_NO_FATAL_FAILURE(StartAndExpectTheBridgeToAnswer(client));
  const std::vector<int> web_processes = client.WebProcesses();
  ASSERT_FALSE(web_processes.empty());
  for (int pid : web_processes)
    EXPECT_NE(PidNamespaceOf(pid), PidNamespaceOf(client.pid())) << "web process " << pid << " is not sandboxed";
  EXPECT_EQ(CefLog(client).find(kSandboxOff), std::string::npos);
}

TEST(WebSandbox, WithoutUserNamespacesPagesRunWithoutTheSandboxAndTheLogSaysSoOnce) {
  if (!std::getenv("DISPLAY"))
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  // The client as an unprivileged user in a namespace that may make no
  // further user namespaces: bubblewrap cannot build the sandbox there.
  const std::vector<std::string> no_user_namespaces = {
      "bwrap", "--dev-bind", "/", "/", "--unshare-user", "--uid", "1000", "--gid", "1000", "--disable-userns", "--"};
  std::vector<std::string> probe = no_user_namespaces;
  probe.push_back("/bin/true");
  if (!Succeeds(probe))
    GTEST_SKIP() << "this machine cannot run a process without user namespaces";
  ClientHarness client;
  client.SetCommandPrefix(no_user_namespaces);
  ASSERT_NO_FATAL_FAILURE(StartAndExpectTheBridgeToAnswer(client));
  EXPECT_EQ(CountOf(CefLog(client), kSandboxOff), 1u) << CefLog(client);
  for (int pid : client.WebProcesses())
    EXPECT_EQ(PidNamespaceOf(pid), PidNamespaceOf(client.pid())) << "web process " << pid;
  EXPECT_FALSE(client.Exited());
}

TEST(WebSandbox, TheLoginPageRunsInTheOneWebProcessStartedBeforeItsWindow) {
  if (!std::getenv("DISPLAY"))
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ClientHarness client;
  ASSERT_NO_FATAL_FAILURE(StartAndExpectTheBridgeToAnswer(client));
  // The bridge answered, so the page was wired as ever; the process started
  // early is the page's, not an idle one beside it.
  EXPECT_EQ(client.WebProcesses().size(), 1u) << CefLog(client);
}

}  // namespace
