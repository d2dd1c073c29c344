// The client as a screen reader sees it: the real client on a display of its
// own under a window manager, with a session bus and the accessibility bus
// on it, read from outside over AT-SPI (atspi_reader.py) as Orca reads it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "client_harness.h"

namespace {

using test::ClientHarness;
using test::HaveDisplay;
using test::ReadFile;
using test::XWindow;

// A program the test runs beside the client, ended with the test.
class Background {
 public:
  // Starts argv; with read_line, waits for the first line it prints.
  Background(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool read_line = false) {
    std::vector<char*> raw;
    for (const std::string& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    gchar** environment = g_get_environ();
    for (const std::string& e : env) {
      const size_t eq = e.find('=');
      environment = g_environ_setenv(environment, e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), TRUE);
    }
    gint out = -1;
    if (!g_spawn_async_with_pipes(
            nullptr, raw.data(), environment,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL |
                                     (read_line ? 0 : G_SPAWN_STDOUT_TO_DEV_NULL)),
            nullptr, nullptr, &pid_, nullptr, read_line ? &out : nullptr, nullptr, nullptr))
      pid_ = 0;
    g_strfreev(environment);
    if (out >= 0) {
      char c = 0;
      while (read(out, &c, 1) == 1 && c != '\n') line_ += c;
      close(out);
    }
  }
  ~Background() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      g_spawn_close_pid(pid_);
    }
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  bool started() const { return pid_ > 0; }
  const std::string& line() const { return line_; }

 private:
  GPid pid_ = 0;
  std::string line_;
};

// Ends, with the test, what the session bus started on the test's display
// (the accessibility bus launcher, its bus and registry): they would outlive
// the bus for a while, and a later test on a display of the same number would
// count them as its own.
struct BusLeftovers {
  std::string display;
  ~BusLeftovers() {
    std::vector<int> left;
    for (const char* name : {"at-spi-bus-laun", "at-spi2-registr", "dbus-daemon"})
      for (int pid : ClientHarness::ProcessesNamed(name))
        if (ClientHarness::EnvironmentOf(pid, "DISPLAY") == display) {
          kill(pid, SIGTERM);
          left.push_back(pid);
        }
    for (int waited = 0; waited < 100 && !left.empty(); ++waited) {
      std::erase_if(left, [](int pid) { return !ClientHarness::ProcessAlive(pid); });
      g_usleep(20000);
    }
  }
};

// One object of the tree as the reader prints it.
struct Node {
  int depth = 0;
  std::string role, name, description, states, extents, text, actions;
  int parent = -1;  // index of the enclosing object, -1 for the application
  bool Has(const std::string& state) const { return ("," + states + ",").find("," + state + ",") != std::string::npos; }
};

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, sep)) fields.push_back(field);
  if (!line.empty() && line.back() == sep) fields.push_back("");
  return fields;
}

class ScreenReader : public testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ASSERT_FALSE(display_.name().empty()) << "cannot start Xvfb";
    outer_display_ = std::getenv("DISPLAY");
    g_setenv("DISPLAY", display_.name().c_str(), TRUE);
    // A session bus of the test's own: GTK finds the accessibility bus through it.
    bus_.emplace(std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                 std::vector<std::string>{"DISPLAY=" + display_.name()}, true);
    ASSERT_FALSE(bus_->line().empty()) << "cannot start a session bus (dbus-daemon)";
    g_setenv("DBUS_SESSION_BUS_ADDRESS", bus_->line().c_str(), TRUE);
    wm_.emplace(std::vector<std::string>{"openbox", "--sm-disable"},
                std::vector<std::string>{"DISPLAY=" + display_.name()});
    ASSERT_TRUE(wm_->started()) << "cannot start openbox";
    client_.SetEnv("DISPLAY", display_.name());
    client_.SetEnv("DBUS_SESSION_BUS_ADDRESS", bus_->line());
    client_.UnsetEnv("NO_AT_BRIDGE");
    ASSERT_TRUE(client_.StartToLogin(&launcher_, &login_));
  }
  void TearDown() override {
    g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!outer_display_.empty()) g_setenv("DISPLAY", outer_display_.c_str(), TRUE);
  }

  // Runs the reader with args while the portal keeps serving; its output.
  std::string Reader(const std::vector<std::string>& args) {
    const std::string out = client_.dir() + "/atspi.txt";
    std::string command = "exec '" DEBIAN_PYTHON3 "' '" ATSPI_READER "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " > '" + out + "' 2>> '" + client_.dir() + "/atspi-errors.txt'";
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    GPid pid = 0;
    if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                       static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
                       &pid, nullptr))
      return "(cannot start python3)";
    int status = 0;
    const bool ended = client_.WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60000);
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    g_spawn_close_pid(pid);
    return ReadFile(out);
  }

  // The client's whole tree, read again.
  std::vector<Node> Tree() {
    const std::string text = Reader({"tree", std::to_string(client_.pid())});
    std::vector<Node> nodes;
    std::vector<int> open;  // index of the last object at each depth
    for (const std::string& line : Split(text, '\n')) {
      std::vector<std::string> f = Split(line, '\t');
      if (f.size() < 8) continue;
      Node n{std::stoi(f[0]), f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
      open.resize(static_cast<size_t>(n.depth) + 1, -1);
      n.parent = n.depth > 0 ? open[static_cast<size_t>(n.depth) - 1] : -1;
      open[static_cast<size_t>(n.depth)] = static_cast<int>(nodes.size());
      nodes.push_back(n);
    }
    if (nodes.empty())
      ADD_FAILURE() << "the reader found no tree:\n"
                    << text << ReadFile(client_.dir() + "/atspi-errors.txt") << "\nclient:\n"
                    << client_.ClientLog();
    // Kept for a look at what a reader gets.
    std::ofstream(client_.dir() + "/atspi-tree.txt") << text;
    return nodes;
  }

  // The index of the first object with that role and name inside a frame (a
  // top-level window) whose name matches frame as window titles do in the
  // harness ("^x$" exactly x, "^x" starting with x, else holding it); -1 when
  // there is none. The name "*" is any name.
  static int Find(const std::vector<Node>& tree, const std::string& frame, const std::string& role,
                  const std::string& name) {
    for (size_t i = 0; i < tree.size(); ++i) {
      if (tree[i].role != role || (name != "*" && tree[i].name != name)) continue;
      const int f = FrameOf(tree, static_cast<int>(i));
      if (f >= 0 && NameMatches(tree[static_cast<size_t>(f)].name, frame)) return static_cast<int>(i);
    }
    return -1;
  }
  static int FrameOf(const std::vector<Node>& tree, int i) {
    for (int p = tree[static_cast<size_t>(i)].parent; p >= 0; p = tree[static_cast<size_t>(p)].parent)
      if (tree[static_cast<size_t>(p)].role == "frame") return p;
    return -1;
  }
  static bool NameMatches(const std::string& name, std::string pattern) {
    const bool exact_start = !pattern.empty() && pattern.front() == '^';
    if (exact_start) pattern.erase(0, 1);
    const bool exact_end = !pattern.empty() && pattern.back() == '$';
    if (exact_end) pattern.pop_back();
    if (exact_start && exact_end) return name == pattern;
    if (exact_start) return name.rfind(pattern, 0) == 0;
    return name.find(pattern) != std::string::npos;
  }
  // Runs an object's action as a screen reader does; "done" when it ran.
  std::string Do(const std::string& frame, const std::string& role, const std::string& name,
                 const std::string& action) {
    std::string out = Reader({"do", std::to_string(client_.pid()), frame, role, name, action});
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  std::string WmState(const XWindow& w) { return client_.RunTool({"xprop", "-id", w.id, "WM_STATE"}); }

  test::PrivateDisplay display_{1920, 1080};
  std::string outer_display_;
  // Declared before the bus and the client: it runs after both have ended.
  BusLeftovers leftovers_{display_.name()};
  std::optional<Background> bus_;
  std::optional<Background> wm_;
  ClientHarness client_;
  XWindow launcher_, login_;
};

TEST_F(ScreenReader, ReadsTheSkinControlsTheirActionsAndThePage) {
  std::vector<Node> tree = Tree();
  ASSERT_FALSE(tree.empty());

  // The launcher's skin: each control with its role, name and description.
  struct Case {
    const char* role;
    const char* name;
    const char* description;
    bool showing;
  } cases[] = {
      {"push button", "菜单", "", true},
      {"push button", "最小化", "", true},
      {"push button", "关闭", "", true},
      {"label", "Morvane · 墨梵", "", true},
      {"label", "墨染江湖 · 梵心问道", "", true},
      // The caption menu is there, hidden, until the menu button opens it.
      {"push button", "清除缓存", "", false},
      {"push button", "清除全部数据", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.role) + " " + c.name);
    const int i = Find(tree, test::kLauncherTitle, c.role, c.name);
    ASSERT_GE(i, 0) << "not under the launcher's frame";
    const Node& n = tree[static_cast<size_t>(i)];
    EXPECT_EQ(n.description, c.description);
    EXPECT_EQ(n.Has("showing"), c.showing) << n.states;
    EXPECT_EQ(n.Has("visible"), c.showing) << n.states;
    EXPECT_TRUE(n.Has("sensitive")) << n.states;
    if (n.role == "push button") {
      EXPECT_EQ(n.actions, "click");
    } else {
      EXPECT_EQ(n.text, c.name);
    }
  }
  // The close button's extents are its 30x30 place at the launcher's top right.
  {
    const Node& close = tree[static_cast<size_t>(Find(tree, test::kLauncherTitle, "push button", "关闭"))];
    std::vector<std::string> e = Split(close.extents, ',');
    ASSERT_EQ(e.size(), 4u) << close.extents;
    const int x = std::stoi(e[0]), y = std::stoi(e[1]);
    EXPECT_EQ(std::stoi(e[2]), 30);
    EXPECT_EQ(std::stoi(e[3]), 30);
    EXPECT_GT(x, launcher_.x + launcher_.width - 60);
    EXPECT_LT(x + 30, launcher_.x + launcher_.width);
    EXPECT_GE(y, launcher_.y);
    EXPECT_LT(y + 30, launcher_.y + 40);
  }
  // The login page is read as WebKit exposes it, under the login window's view.
  for (const auto& [role, name] : std::vector<std::pair<std::string, std::string>>{
           {"document web", "Morvane 登录"}, {"entry", "账　号"}, {"push button", "进入游戏"}})
    EXPECT_GE(Find(tree, test::kLoginTitle, role, name), 0)
        << role << " " << name << " of the page is not in the tree:\n"
        << ReadFile(client_.dir() + "/atspi-tree.txt");

  // The menu button's click opens the menu: its items are shown now.
  EXPECT_EQ(Do("Morvane", "push button", "菜单", "click"), "done");
  bool shown = false;
  for (int attempt = 0; attempt < 10 && !shown; ++attempt) {
    tree = Tree();
    const int item = Find(tree, test::kLauncherTitle, "push button", "清除缓存");
    shown = item >= 0 && tree[static_cast<size_t>(item)].Has("showing");
    if (!shown) client_.Pump(200);
  }
  EXPECT_TRUE(shown) << "the menu did not open";

  // The page's own button, pressed as a reader presses it, opens the game
  // window; its caption reads as the launcher's does, the restore button
  // shown (the window is maximised) and the maximise button not.
  EXPECT_EQ(Do(login_.title, "push button", "进入游戏", "press"), "done");
  ASSERT_TRUE(client_.WaitForWindow(test::kGameTitle).has_value()) << "no game window";
  // The game page loads after the window comes.
  ASSERT_TRUE(client_.WaitUntil([&] { return !client_.Requests("game-loaded").empty(); }, 20000))
      << "the game page never loaded";
  int restore = -1, page = -1;
  for (int attempt = 0; attempt < 20 && (restore < 0 || page < 0); ++attempt) {
    tree = Tree();
    restore = Find(tree, test::kGameTitle, "push button", "还原");
    page = Find(tree, test::kGameTitle, "document web", "*");
    if (restore < 0 || page < 0) client_.Pump(250);
  }
  ASSERT_GE(restore, 0) << "the game window's caption is not read:\n" << ReadFile(client_.dir() + "/atspi-tree.txt");
  EXPECT_GE(page, 0) << "the game page is not in the tree";
  struct GameCase {
    const char* name;
    bool showing;
  } game_cases[] = {{"截图 (F12)", true}, {"静音 (Ctrl+M)", true}, {"最小化", true},
                    {"最大化", false},    {"还原", true},          {"关闭", true}};
  for (const GameCase& c : game_cases) {
    SCOPED_TRACE(c.name);
    const int i = Find(tree, test::kGameTitle, "push button", c.name);
    ASSERT_GE(i, 0);
    EXPECT_EQ(tree[static_cast<size_t>(i)].Has("showing"), c.showing) << tree[static_cast<size_t>(i)].states;
  }
  const std::string game_frame = tree[static_cast<size_t>(FrameOf(tree, restore))].name;

  // The restore button's click restores the game window; the caption then
  // shows the maximise button instead.
  EXPECT_EQ(Do(game_frame, "push button", "还原", "click"), "done");
  bool swapped = false;
  for (int attempt = 0; attempt < 20 && !swapped; ++attempt) {
    tree = Tree();
    const int max = Find(tree, test::kGameTitle, "push button", "最大化");
    swapped = max >= 0 && tree[static_cast<size_t>(max)].Has("showing");
    if (!swapped) client_.Pump(250);
  }
  EXPECT_TRUE(swapped) << "the maximise button did not come back";

  // The minimise button's click minimises the window (the window manager
  // iconifies it).
  const std::optional<XWindow> game = client_.FindWindow(test::kGameTitle);
  ASSERT_TRUE(game.has_value());
  EXPECT_EQ(WmState(*game).find("Iconic"), std::string::npos);
  EXPECT_EQ(Do(game_frame, "push button", "最小化", "click"), "done");
  EXPECT_TRUE(client_.WaitUntil([&] { return WmState(*game).find("Iconic") != std::string::npos; }, 5000))
      << WmState(*game);
}

}  // namespace
