#pragma once
// Runs the real client executable as a player does and watches it from
// outside: a directory of its own (executable copied, resources and engine
// folder linked, a config.ini written by the test), a demo portal on free
// loopback ports served by this process, the desktop's browser replaced by a
// script that writes the URLs it is asked to open to a file, and X windows
// looked up by title with xdotool and xwininfo.
//
//   ClientHarness client;
//   client.Start();                                   // portal + client
//   auto launcher = client.WaitForWindow("^Morvane$");
//   client.Click(launcher->x + 10, launcher->y + 10);
//   EXPECT_EQ(client.WaitForExit(), 0);
//
// Every wait pumps the portal and ends with a failed expectation, never a hang.
// Each started client gets an X server of its own (Xvfb, 1920x1080), unless
// the test gives it one (SetEnv("DISPLAY", ...)); DISPLAY names it for the
// test process from Start until the harness goes.

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "integration/private_display.h"
#include "portal.h"

namespace test {

// The client's window titles as the tests look them up, and the demo login
// page's "进入游戏" button (its layout is fixed, 560x460).
inline constexpr char kLauncherTitle[] = "^Morvane$";
inline constexpr char kLoginTitle[] = "登录";
inline constexpr char kGameTitle[] = "^Morvane-";
struct Point {
  int x, y;
};
inline constexpr Point kStartButton{280, 290};

struct XWindow {
  std::string id;
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
};

// An X server of the test's own (integration/private_display.h).
//
//   test::PrivateDisplay display(1920, 1080);
//   client.SetEnv("DISPLAY", display.name());
using PrivateDisplay = integration::PrivateDisplay;

class ClientHarness {
 public:
  ClientHarness();
  ~ClientHarness();

  // The config.ini the client gets; "{portal}", "{pay}" and "{game}" become
  // the portal's hosts, "{pay_port}" the pay host's port. The default has
  // identifiers and every host.
  void SetConfig(std::string text) { config_ = std::move(text); }
  // An environment variable of the client's, on top of the test's own.
  void SetEnv(std::string name, std::string value) { env_.emplace_back(std::move(name), std::move(value)); }
  // A variable of the test's own that the client does not get.
  void UnsetEnv(std::string name) { unset_env_.push_back(std::move(name)); }
  // Links the SWF runtime's plug-in folder from dist/ beside the client, so
  // its pages play Flash; without it they run without.
  void UseFlashRuntime() { flash_runtime_ = true; }
  // A program the client is started through (its arguments first, the
  // client's path appended), such as a namespace wrapper. The process the
  // harness then watches is that program's.
  void SetCommandPrefix(std::vector<std::string> prefix) { command_prefix_ = std::move(prefix); }
  // A page of the test's own on the portal's hosts, added when Start makes the
  // portal (over the demo's page at the same path).
  void AddRoute(demo::Site site, std::string path, demo::RouteHandler handler) {
    routes_.push_back({site, std::move(path), std::move(handler)});
  }
  // Arguments the client is started with (after the program).
  void SetArgs(std::vector<std::string> args) { args_ = std::move(args); }
  // Starts the portal and the client. False (with a failure) when either
  // cannot start. Once the client has exited, starts it again in the same
  // folder with the same portal.
  bool Start();
  // Start, then waits for the launcher and the login window with the login
  // page loaded in it; false (with a failure) when one of them does not come.
  bool StartToLogin(XWindow* launcher, XWindow* login);
  // Runs the client once more in the same directory and environment with
  // args, pumping the portal until it ends; its exit code (-1 on time-out,
  // when it is killed) and what it printed.
  int RunAgain(const std::vector<std::string>& args, std::string* output, int timeout_ms = 20000);
  // Starts another client in the same directory and environment (a second
  // profile); its process id, 0 on failure. It is killed with the harness.
  int StartAnother(const std::vector<std::string>& args);
  // Runs a tool (xdotool, tar, ...) and returns its standard output.
  std::string RunTool(const std::vector<std::string>& argv, int* status = nullptr) { return Run(argv, status); }
  // The X window that has the input focus ("" when none).
  std::string FocusedWindow();
  // Ends the running client (SIGTERM, then SIGKILL) and starts it again: a
  // player's next start.
  bool Restart();

  demo::DemoPortal& portal() { return *portal_; }
  const demo::PortalHosts& hosts() const { return hosts_; }
  int pid() const { return pid_; }

  // Runs the portal's loop for ms milliseconds.
  void Pump(int ms);
  // Pumps until pred is true or timeout_ms has passed; returns pred's last value.
  bool WaitUntil(const std::function<bool()>& pred, int timeout_ms);

  // Viewable windows of the client whose title matches: "^x$" exactly x, "^x"
  // starting with x, anything else containing it.
  std::vector<XWindow> FindWindows(const std::string& title_pattern) { return FindWindowsOf(pid_, title_pattern); }
  // The same for the windows of another process (StartAnother).
  std::vector<XWindow> FindWindowsOf(int pid, const std::string& title_pattern);
  std::optional<XWindow> FindWindow(const std::string& title_pattern);
  // The window with that id as it is now (one xwininfo), or nullopt when it is gone.
  std::optional<XWindow> WindowById(const std::string& id);
  std::optional<XWindow> WaitForWindow(const std::string& title_pattern, int timeout_ms = 20000);
  bool WaitForNoWindow(const std::string& title_pattern, int timeout_ms = 20000);

  // Button 1 is the left button, 3 the right.
  void Click(int x, int y, int button = 1);
  void MoveWindow(const XWindow& window, int x, int y);
  // Moves the launcher, as it is at launcher, 40 px right and 30 down and
  // waits up to timeout_ms for it to stand there: the client's windows still
  // answer the player.
  bool LauncherFollowsMove(const XWindow& launcher, int timeout_ms = 5000);
  // Screenshot of the whole screen into the test's directory; returns its path.
  std::string Screenshot(const std::string& name);
  // Distinct colours in a rectangle of a screenshot: a blank area has one or two.
  int CountColours(const std::string& png, int x, int y, int width, int height);

  // Requests that reached the portal, "site path?query", matching a substring.
  std::vector<std::string> Requests(const std::string& contains);
  // The pages' reports (report(event, detail) of the demo's page script) that
  // reached the portal, in order.
  std::vector<std::string> Reports(const std::string& event) { return Requests("/report?event=" + event + "&"); }
  bool WaitForReports(const std::string& event, size_t count, int timeout_ms = 15000);
  // The detail of the first or last such report, still percent-encoded as
  // the page sent it; "" when there is none.
  std::string ReportDetail(const std::string& event, bool last = false);

  // URLs handed to the desktop's browser, in order.
  std::vector<std::string> OpenedInBrowser();
  // The session-bus address each start of the desktop's browser got ("" when unset).
  std::vector<std::string> BrowserSessionBusAddresses();
  // The whole environment each start of the desktop's browser got.
  std::vector<std::map<std::string, std::string>> BrowserEnvironments();

  // Pumps until the client has exited; its exit code, or -1 on time-out or a signal.
  int WaitForExit(int timeout_ms = 20000);
  bool Exited() const { return exited_; }
  // Process ids of the client's children (the engine's processes), now.
  std::vector<int> Children();
  // Process ids of every process below pid (children, theirs, ...), now: an
  // engine process in WebKit's sandbox is a child of the sandbox's launcher.
  static std::vector<int> DescendantsOf(int pid);
  // The client's engine processes named WebKitWebProcess, wherever below the client.
  std::vector<int> WebProcesses();
  static bool ProcessAlive(int pid);
  // Process ids of every process named comm (as in /proc/PID/comm), now.
  static std::vector<int> ProcessesNamed(const std::string& comm);
  // A variable of a process's environment at its start, or nullopt.
  static std::optional<std::string> EnvironmentOf(int pid, const std::string& name);

  const std::string& dir() const { return dir_; }
  // What the client has written to its output so far (for failure messages).
  std::string ClientLog() const;

 private:
  static void OnChildExit(GPid pid, gint status, gpointer self);
  bool Launch();  // spawns the client in its folder
  void StopDisplay();
  std::string Run(const std::vector<std::string>& argv, int* status = nullptr);
  // The client's environment: the test's, with the harness's and SetEnv's variables.
  gchar** ClientEnvironment() const;
  // Starts the client with args, its output to log; 0 on failure.
  GPid Spawn(const std::vector<std::string>& args, const std::string& log);

  std::string dir_;
  std::string config_;
  std::vector<std::pair<std::string, std::string>> env_;
  std::vector<std::string> unset_env_;
  std::vector<std::string> args_;
  std::vector<GPid> others_;
  bool flash_runtime_ = false;
  std::vector<std::string> command_prefix_;
  struct Route {
    demo::Site site;
    std::string path;
    demo::RouteHandler handler;
  };
  std::vector<Route> routes_;
  demo::PortalHosts hosts_;
  std::unique_ptr<demo::DemoPortal> portal_;
  GPid pid_ = 0;
  bool exited_ = false;
  int exit_status_ = -1;
  guint child_watch_ = 0;
  std::unique_ptr<integration::PrivateDisplay> display_;
  std::optional<std::string> outer_display_;
};

// A fixture for a client on an X server of the test's own, which this
// process's tools (xdotool, import, identify) use too; the test's parameter
// picks the off-screen control (true) or the windowed one. A subclass's SetUp
// calls this one first and stops when it skipped or failed.
class ClientOnOwnDisplay : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override;

  PrivateDisplay display_{1920, 1080};
  ClientHarness client_;
};

// Whether the test has an X display to start clients on (run under xvfb-run).
inline bool HaveDisplay() { return std::getenv("DISPLAY") != nullptr; }
// The whole file at path, "" when it cannot be read.
std::string ReadFile(const std::string& path);
// What a shell command prints, without its trailing newlines and spaces ("" when
// it cannot be started).
std::string CommandOutput(const std::string& command);
// "RRGGBB" of one pixel of a PNG; six digits: the alpha of a picture with one
// is left out.
std::string PixelOf(const std::string& png, int x, int y);

}  // namespace test
