// The client's windows on a desktop with a window manager (openbox on an X
// server of the test's own), watched from outside as a player and the
// desktop see them: the hints a taskbar reads (xprop), the stacking order
// and the pixels on the screen, the maximised and full-screen states, and two
// monitors. Where it shows what the desktop expects, a plain GTK window
// (plain_window) runs under the same set-up beside the client.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "client_harness.h"

namespace {

using demo::Site;
using test::ClientHarness;
using test::kGameTitle;
using test::kStartButton;
using test::Point;
using test::XWindow;

constexpr int kLoginOffsetX = 415, kLoginOffsetY = 135;
constexpr int kGameWidth = 1280, kGameHeight = 800;
// The game window's caption (cef/game.xml): 36 high, the maximise and
// restore buttons 53 from the right edge.
constexpr int kCaptionMiddle = 18;
constexpr int kMaxButtonFromRight = 53;

// A login page whose input has the focus and reports what is typed into it.
std::string TypingPage() {
  // A light page: the launcher's dark box beneath it differs in every pixel.
  return demo::Page("Morvane 登录", "<style>html,body{background:#e6eefc;color:#203040}</style>",
                    "<input id='k' autofocus style='width:400px;font-size:24px'>"
                    "<p style='font-size:20px'>登录页面 · 输入测试</p>"
                    "<script>report('login-loaded', '');"
                    "document.getElementById('k').addEventListener('input', function (e) {"
                    "report('typed', e.target.value); });</script>");
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
  return out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}


// A desktop: Xvfb of the given size with openbox on it, the client set up to
// run there. Two monitors split the screen in halves, as openbox
// (--debug-xinerama) and, through the preloaded shim, GTK's RandR see them.
class Desktop : public testing::Test {
 protected:
  enum class Kind { kOneMonitor, kTwoMonitors, kNoWindowManager, kScale2 };
  explicit Desktop(Kind kind = Kind::kOneMonitor)
      : two_monitors_(kind == Kind::kTwoMonitors),
        window_manager_(kind != Kind::kNoWindowManager),
        scale_(kind == Kind::kScale2 ? 2 : 1),
        display_(two_monitors_ ? "3840x1080x24" : scale_ == 2 ? "3840x2160x24" : "1920x1080x24") {}

  void SetUp() override {
    ASSERT_FALSE(display_.name().empty()) << "cannot start Xvfb";
    g_setenv("DISPLAY", display_.name().c_str(), TRUE);
    client_.SetEnv("DISPLAY", display_.name());
    if (two_monitors_) {
      client_.SetEnv("LD_PRELOAD", MONITORS_SHIM);
      client_.SetEnv("MONITORS_SHIM", kMonitors);
    }
    client_.UnsetEnv("WAYLAND_DISPLAY");
    if (scale_ != 1)
      client_.SetEnv("GDK_SCALE", std::to_string(scale_));
    if (!window_manager_)
      return;
    std::vector<std::string> argv{"openbox", "--sm-disable"};
    if (two_monitors_)
      argv.push_back("--debug-xinerama");
    openbox_ = Spawn(argv, {});
    ASSERT_GT(openbox_, 0) << "cannot start openbox";
    ASSERT_TRUE(client_.WaitUntil([&] { return Tool({"wmctrl", "-m"}).find("Openbox") != std::string::npos; }, 10000))
        << "openbox does not manage the screen";
  }

  void TearDown() override {
    for (GPid pid : spawned_) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }

  std::string Tool(const std::vector<std::string>& argv) { return client_.RunTool(argv); }

  // Starts a program on the desktop (with the client's monitors); its pid, 0 on failure.
  GPid Spawn(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& extra) {
    gchar** env = g_get_environ();
    if (two_monitors_) {
      env = g_environ_setenv(env, "LD_PRELOAD", MONITORS_SHIM, TRUE);
      env = g_environ_setenv(env, "MONITORS_SHIM", kMonitors, TRUE);
    }
    for (const auto& [name, value] : extra)
      env = g_environ_setenv(env, name.c_str(), value.c_str(), TRUE);
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    GPid pid = 0;
    const bool ok = g_spawn_async(nullptr, args.data(), env,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                           G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                                  nullptr, nullptr, &pid, nullptr);
    g_strfreev(env);
    if (!ok)
      return 0;
    spawned_.push_back(pid);
    return pid;
  }

  // Starts the plain GTK twin and waits for its window titled title.
  std::optional<XWindow> StartTwin(const std::string& title, const std::string& mode) {
    const GPid pid = Spawn({PLAIN_WINDOW, title, mode}, {});
    std::optional<XWindow> found;
    client_.WaitUntil([&] { return (found = TwinWindow(pid, title)).has_value(); }, 10000);
    twin_pid_ = pid;
    return found;
  }
  std::optional<XWindow> TwinWindow(int pid, const std::string& title) {
    std::vector<XWindow> w = client_.FindWindowsOf(pid, "^" + title + "$");
    if (w.empty())
      return std::nullopt;
    return w.front();
  }

  // One property of a window as xprop prints it.
  std::string Prop(const std::string& id, const std::string& name) { return Tool({"xprop", "-id", id, name}); }
  bool HasState(const std::string& id, const std::string& state) {
    return Prop(id, "_NET_WM_STATE").find(state) != std::string::npos;
  }
  bool Maximized(const std::string& id) {
    return HasState(id, "_NET_WM_STATE_MAXIMIZED_VERT") && HasState(id, "_NET_WM_STATE_MAXIMIZED_HORZ");
  }
  // The window ids of the root's property (_NET_CLIENT_LIST, ..._STACKING), bottom first.
  std::vector<unsigned long> RootList(const std::string& name) {
    std::string text = Tool({"xprop", "-root", name});
    std::vector<unsigned long> ids;
    for (size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2))
      ids.push_back(std::stoul(text.substr(at), nullptr, 16));
    return ids;
  }
  static unsigned long IdOf(const XWindow& w) { return std::stoul(w.id); }
  // Whether a window is stacked above another in the window manager's order.
  bool Above(const XWindow& upper, const XWindow& lower) {
    std::vector<unsigned long> order = RootList("_NET_CLIENT_LIST_STACKING");
    int u = -1, l = -1;
    for (size_t i = 0; i < order.size(); ++i) {
      if (order[i] == IdOf(upper)) u = static_cast<int>(i);
      if (order[i] == IdOf(lower)) l = static_cast<int>(i);
    }
    return u >= 0 && l >= 0 && u > l;
  }
  // The managed windows of a process a taskbar lists: not skip-taskbar, and
  // normal or a dialog that belongs to no other window.
  std::vector<std::string> TaskbarEntries(int pid) {
    std::vector<std::string> titles;
    for (unsigned long id : RootList("_NET_CLIENT_LIST")) {
      const std::string hex = std::to_string(id);
      if (Prop(hex, "_NET_WM_PID") != "_NET_WM_PID(CARDINAL) = " + std::to_string(pid) + "\n")
        continue;
      if (HasState(hex, "_NET_WM_STATE_SKIP_TASKBAR"))
        continue;
      const std::string type = Prop(hex, "_NET_WM_WINDOW_TYPE");
      const bool owned = Prop(hex, "WM_TRANSIENT_FOR").find("window id") != std::string::npos;
      if (type.find("_NET_WM_WINDOW_TYPE_NORMAL") == std::string::npos &&
          !(type.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos && !owned) && type.find("not found") == std::string::npos)
        continue;
      std::string name = Tool({"xdotool", "getwindowname", hex});
      while (!name.empty() && name.back() == '\n')
        name.pop_back();
      titles.push_back(name);
    }
    return titles;
  }
  // Pixels that differ (beyond a little noise) between one rectangle of two screenshots.
  long DifferingPixels(const std::string& a, const std::string& b, const Geometry& g) {
    const std::string crop = std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) +
                             "+" + std::to_string(g.y);
    const std::string out = Tool({"sh", "-c",
                                  "compare -metric AE -fuzz 8% '" + a + "[" + crop + "]' '" + b + "[" + crop +
                                      "]' null: 2>&1"});
    return std::atol(out.c_str());
  }
  std::optional<XWindow> Refresh(const XWindow& w) { return client_.WindowById(w.id); }
  // Where a window is with the window manager's frame around it (a plain
  // window has a title bar; the client's windows have none).
  Geometry GeometryOf(const XWindow& w) {
    int left = 0, right = 0, top = 0, bottom = 0;
    const std::string extents = Prop(w.id, "_NET_FRAME_EXTENTS");
    if (const size_t at = extents.find(" = "); at != std::string::npos)
      std::sscanf(extents.c_str() + at, " = %d, %d, %d, %d", &left, &right, &top, &bottom);
    return {w.x - left, w.y - top, w.width + left + right, w.height + top + bottom};
  }
  bool WaitForGeometry(const XWindow& w, const Geometry& want, Geometry* last) {
    return client_.WaitUntil(
        [&] {
          std::optional<XWindow> now = Refresh(w);
          if (now)
            *last = GeometryOf(*now);
          return now && *last == want;
        },
        5000);
  }

  static constexpr char kMonitors[] = "1920x1080+0+0,1920x1080+1920+0";
  bool two_monitors_;
  bool window_manager_;
  int scale_;
  test::PrivateDisplay display_;
  ClientHarness client_;
  GPid openbox_ = 0;
  GPid twin_pid_ = 0;
  std::vector<GPid> spawned_;
};

class OneMonitor : public Desktop {};
class TwoMonitors : public Desktop {
 protected:
  TwoMonitors() : Desktop(Kind::kTwoMonitors) {}
};
class ScaleTwo : public Desktop {
 protected:
  ScaleTwo() : Desktop(Kind::kScale2) {}
};
class NoWindowManager : public Desktop {
 protected:
  NoWindowManager() : Desktop(Kind::kNoWindowManager) {}
};

// One program, one taskbar entry: the login window is owned by the launcher
// as a plain GTK program's owned window is, and the window manager minimises
// both together.
TEST_F(OneMonitor, TheLoginWindowIsOwnedByTheLauncherLikeAPlainOwnedWindow) {
  XWindow launcher, login;
  ASSERT_TRUE(client_.StartToLogin(&launcher, &login));
  std::optional<XWindow> twin_owner = StartTwin("Twin", "owned");
  ASSERT_TRUE(twin_owner);
  std::optional<XWindow> twin_owned = TwinWindow(twin_pid_, "Twin-owned");
  ASSERT_TRUE(twin_owned);

  struct Case {
    const char* what;
    XWindow window;
    std::string owner_id;  // "" for none
    const char* type;
    bool skips_taskbar;
  };
  const std::string launcher_hex = Tool({"printf", "0x%x", launcher.id});
  const std::string twin_hex = Tool({"printf", "0x%x", twin_owner->id});
  const Case cases[] = {
      {"launcher", launcher, "", "_NET_WM_WINDOW_TYPE_NORMAL", false},
      {"login window", login, launcher_hex, "_NET_WM_WINDOW_TYPE_UTILITY", true},
      {"plain GTK owned window", *twin_owned, twin_hex, "_NET_WM_WINDOW_TYPE_UTILITY", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(Prop(c.window.id, "_NET_WM_WINDOW_TYPE").find(c.type), std::string::npos)
        << Prop(c.window.id, "_NET_WM_WINDOW_TYPE");
    EXPECT_EQ(HasState(c.window.id, "_NET_WM_STATE_SKIP_TASKBAR"), c.skips_taskbar);
    EXPECT_EQ(HasState(c.window.id, "_NET_WM_STATE_SKIP_PAGER"), c.skips_taskbar);
    const std::string transient = Prop(c.window.id, "WM_TRANSIENT_FOR");
    if (c.owner_id.empty())
      EXPECT_EQ(transient.find("window id"), std::string::npos) << transient;
    else
      EXPECT_NE(transient.find("window id # " + c.owner_id), std::string::npos) << transient;
  }
  EXPECT_EQ(TaskbarEntries(client_.pid()), std::vector<std::string>{"Morvane"});
  EXPECT_EQ(TaskbarEntries(twin_pid_), std::vector<std::string>{"Twin"});
  // Glued inside the launcher and above it.
  EXPECT_EQ(login.x - launcher.x, kLoginOffsetX);
  EXPECT_EQ(login.y - launcher.y, kLoginOffsetY);
  EXPECT_TRUE(Above(login, launcher));

  // Minimised by the desktop, the owned window goes with its owner, for the
  // plain pair as for the client's.
  struct Pair {
    const char* what;
    XWindow owner, owned;
  };
  for (const Pair& p : {Pair{"client", launcher, login}, Pair{"plain GTK", *twin_owner, *twin_owned}}) {
    SCOPED_TRACE(p.what);
    Tool({"xdotool", "windowminimize", p.owner.id});
    EXPECT_TRUE(client_.WaitUntil([&] { return HasState(p.owned.id, "_NET_WM_STATE_HIDDEN"); }, 5000))
        << Prop(p.owned.id, "_NET_WM_STATE");
    EXPECT_TRUE(HasState(p.owner.id, "_NET_WM_STATE_HIDDEN"));
    Tool({"wmctrl", "-i", "-a", p.owner.id});
    EXPECT_TRUE(client_.WaitUntil([&] { return !HasState(p.owned.id, "_NET_WM_STATE_HIDDEN"); }, 5000));
    EXPECT_TRUE(client_.WaitUntil([&] { return Above(p.owned, p.owner); }, 5000));
  }
}

// Alt+Tab lists the client once, as it lists a plain GTK window with an
// owned window once: from another program's window, two steps of Alt+Tab come
// back to that window (the owned window is no entry of its own).
TEST_F(OneMonitor, AltTabListsTheClientOnceAsAPlainOwnedPair) {
  std::optional<XWindow> other = StartTwin("Other", "center");
  ASSERT_TRUE(other);
  auto two_steps_come_back = [&] {
    Tool({"wmctrl", "-i", "-a", other->id});
    EXPECT_TRUE(client_.WaitUntil([&] { return client_.FocusedWindow() == other->id; }, 5000));
    Tool({"xdotool", "keydown", "alt", "key", "Tab"});
    client_.Pump(300);
    Tool({"xdotool", "key", "Tab", "keyup", "alt"});
    EXPECT_TRUE(client_.WaitUntil([&] { return client_.FocusedWindow() == other->id; }, 3000))
        << "focused " << client_.FocusedWindow();
  };
  {
    SCOPED_TRACE("plain GTK window with an owned window");
    std::optional<XWindow> twin = StartTwin("Twin", "owned");
    ASSERT_TRUE(twin);
    ASSERT_TRUE(TwinWindow(twin_pid_, "Twin-owned"));
    Tool({"wmctrl", "-i", "-a", TwinWindow(twin_pid_, "Twin-owned")->id});
    two_steps_come_back();
    kill(twin_pid_, SIGTERM);
    client_.WaitUntil([&] { return !TwinWindow(twin_pid_, "Twin"); }, 5000);
  }
  {
    SCOPED_TRACE("client");
    XWindow launcher, login;
    ASSERT_TRUE(client_.StartToLogin(&launcher, &login));
    ASSERT_TRUE(client_.WaitUntil([&] { return client_.FocusedWindow() == login.id; }, 5000));
    two_steps_come_back();
  }
}

// However the launcher is brought back, the login page is drawn above it (the
// same pixels as at the start, never the launcher's "loading" text beneath)
// and typing reaches the page's focused input.
TEST_F(OneMonitor, ActivatingTheLauncherShowsTheLoginPageAndGivesItTheKeyboard) {
  client_.AddRoute(Site::kPortal, "/game/s/wdAccess/",
                   [](const demo::Request&, demo::Response* out) { out->body = TypingPage(); });
  XWindow launcher, login;
  ASSERT_TRUE(client_.StartToLogin(&launcher, &login));
  client_.Pump(1000);  // painted
  const Geometry login_rect{login.x + 40, login.y + 60, login.width - 80, login.height - 120};
  const Geometry launcher_rect{launcher.x + 20, launcher.y + 50, 380, 520};
  const std::string reference = client_.Screenshot("start");
  std::optional<XWindow> other;

  struct Case {
    const char* what;
    std::function<void()> activate;
    const char* letter;
  };
  const Case cases[] = {
      {"a second start",
       [&] {
         std::string output;
         EXPECT_EQ(client_.RunAgain({}, &output, 15000), 0) << output;
       },
       "a"},
      {"a click on the launcher's caption", [&] { client_.Click(launcher.x + 300, launcher.y + 20); }, "b"},
      {"minimised, then restored from the taskbar",
       [&] {
         Tool({"xdotool", "windowminimize", launcher.id});
         EXPECT_TRUE(client_.WaitUntil([&] { return HasState(launcher.id, "_NET_WM_STATE_HIDDEN"); }, 5000));
         Tool({"wmctrl", "-i", "-a", launcher.id});
       },
       "c"},
      {"Alt+Tab from another program",
       [&] {
         other = StartTwin("Other", "center");
         ASSERT_TRUE(other);
         Tool({"wmctrl", "-i", "-a", other->id});
         client_.WaitUntil([&] { return client_.FocusedWindow() == other->id; }, 5000);
         // Lowered beneath the other program's window, the login window goes with the launcher.
         EXPECT_TRUE(client_.WaitUntil([&] { return Above(*other, login) && Above(*other, launcher); }, 5000));
         Tool({"xdotool", "key", "alt+Tab"});
       },
       "d"},
  };
  std::string typed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.activate();
    EXPECT_TRUE(client_.WaitUntil([&] { return client_.FocusedWindow() == login.id; }, 5000))
        << "focus on " << client_.FocusedWindow() << ", login " << login.id << ", launcher " << launcher.id;
    EXPECT_TRUE(Above(login, launcher));
    client_.Pump(500);
    const std::string shot = client_.Screenshot(std::string("after-") + c.letter);
    EXPECT_LT(DifferingPixels(reference, shot, login_rect), login_rect.width * login_rect.height / 100)
        << "the login page is not what the screen shows: " << shot;
    // The launcher comes up with it, over the other program's window.
    EXPECT_LT(DifferingPixels(reference, shot, launcher_rect), launcher_rect.width * launcher_rect.height / 100)
        << "the launcher is not what the screen shows: " << shot;
    if (other) {
      EXPECT_TRUE(Above(launcher, *other));
    }
    Tool({"xdotool", "type", c.letter});
    typed += c.letter;
    EXPECT_TRUE(client_.WaitUntil([&] { return client_.ReportDetail("typed", true) == typed; }, 5000))
        << "the page has \"" << client_.ReportDetail("typed", true) << "\"";
  }
}

// At a desktop scale of 2 the login window stays glued (in device pixels,
// twice its place) and the game window is maximised over the whole screen.
TEST_F(ScaleTwo, TheLoginWindowStaysGluedAndTheGameIsMaximised) {
  XWindow launcher, login;
  ASSERT_TRUE(client_.StartToLogin(&launcher, &login));
  EXPECT_EQ(login.x - launcher.x, 2 * kLoginOffsetX);
  EXPECT_EQ(login.y - launcher.y, 2 * kLoginOffsetY);
  EXPECT_TRUE(Above(login, launcher));
  client_.Click(login.x + 2 * kStartButton.x, login.y + 2 * kStartButton.y);
  std::optional<XWindow> game = client_.WaitForWindow(kGameTitle);
  ASSERT_TRUE(game) << client_.ClientLog();
  EXPECT_TRUE(client_.WaitUntil([&] { return Maximized(game->id); }, 5000));
  Geometry now;
  EXPECT_TRUE(WaitForGeometry(*game, Geometry{0, 0, 3840, 2160}, &now)) << now;
  EXPECT_TRUE(client_.WaitForReports("game-loaded", 1));
  client_.Pump(500);
  client_.Screenshot("scale-2-game");
}

// With no window manager to keep it there, a second start still leaves the
// login page above the launcher, with the keyboard.
TEST_F(NoWindowManager, ASecondStartLeavesTheLoginPageOnTopWithTheKeyboard) {
  client_.AddRoute(Site::kPortal, "/game/s/wdAccess/",
                   [](const demo::Request&, demo::Response* out) { out->body = TypingPage(); });
  XWindow launcher, login;
  ASSERT_TRUE(client_.StartToLogin(&launcher, &login));
  client_.Pump(1000);
  const Geometry login_rect{login.x + 40, login.y + 60, login.width - 80, login.height - 120};
  const std::string reference = client_.Screenshot("start");
  std::string output;
  EXPECT_EQ(client_.RunAgain({}, &output, 15000), 0) << output;
  client_.Pump(1000);
  const std::string shot = client_.Screenshot("after-second-start");
  EXPECT_LT(DifferingPixels(reference, shot, login_rect), login_rect.width * login_rect.height / 100)
      << "the login page is not what the screen shows: " << shot;
  Tool({"xdotool", "type", "x"});
  EXPECT_TRUE(client_.WaitUntil([&] { return client_.ReportDetail("typed", true) == "x"; }, 5000))
      << "the page has \"" << client_.ReportDetail("typed", true) << "\"";
}

// The game window is maximised by the window manager, as a plain GTK window
// opened maximised is, and its caption and buttons change the real state.
TEST_F(OneMonitor, TheGameWindowIsMaximisedThroughTheWindowManager) {
  XWindow launcher, login;
  ASSERT_TRUE(client_.StartToLogin(&launcher, &login));
  std::optional<XWindow> twin = StartTwin("Twin", "maximize");
  ASSERT_TRUE(twin);
  ASSERT_TRUE(client_.WaitUntil([&] { return Maximized(twin->id); }, 5000));
  const Geometry maximized = GeometryOf(*Refresh(*twin));
  Tool({"xdotool", "windowminimize", twin->id});
  client_.Click(login.x + kStartButton.x, login.y + kStartButton.y);
  std::optional<XWindow> game = client_.WaitForWindow(kGameTitle);
  ASSERT_TRUE(game) << client_.ClientLog();
  EXPECT_TRUE(client_.WaitUntil([&] { return Maximized(game->id); }, 5000)) << Prop(game->id, "_NET_WM_STATE");
  Geometry now;
  EXPECT_TRUE(WaitForGeometry(*game, maximized, &now)) << now << " against the plain window's " << maximized;

  // Centred on the work area when restored (the work area is the whole screen here).
  const Geometry restored{(1920 - kGameWidth) / 2, (1080 - kGameHeight) / 2, kGameWidth, kGameHeight};
  struct Step {
    const char* what;
    std::function<void(const Geometry& at)> act;
    bool maximized;
  };
  auto double_click_caption = [&](const Geometry& at) {
    Tool({"xdotool", "mousemove", std::to_string(at.x + 300), std::to_string(at.y + kCaptionMiddle)});
    client_.Pump(150);
    Tool({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
  };
  auto skin_button = [&](const Geometry& at) {
    client_.Click(at.x + at.width - kMaxButtonFromRight, at.y + kCaptionMiddle);
  };
  const Step steps[] = {
      {"a double click on the caption restores", double_click_caption, false},
      {"another maximises", double_click_caption, true},
      {"the skin's restore button", skin_button, false},
      {"the skin's maximise button", skin_button, true},
      {"the desktop restores it",
       [&](const Geometry&) { Tool({"wmctrl", "-i", "-r", game->id, "-b", "remove,maximized_vert,maximized_horz"}); },
       false},
      {"the skin's button then shows maximise", skin_button, true},
      {"the desktop maximises it",
       [&](const Geometry&) { Tool({"wmctrl", "-i", "-r", game->id, "-b", "add,maximized_vert,maximized_horz"}); },
       true},
      {"the skin's button then shows restore", skin_button, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act(GeometryOf(*Refresh(*game)));
    EXPECT_TRUE(client_.WaitUntil([&] { return Maximized(game->id) == s.maximized; }, 5000))
        << Prop(game->id, "_NET_WM_STATE");
    EXPECT_TRUE(WaitForGeometry(*game, s.maximized ? maximized : restored, &now)) << now;
    client_.Pump(1000);  // the next step's clicks are not read as a triple click
  }
  client_.Screenshot("restored-game");
}

// F11 and back leave the window exactly as it was, restored (at a place of
// the player's) or maximised, as with a plain GTK window.
TEST_F(OneMonitor, FullScreenAndBackKeepsThePlaceAndTheState) {
  XWindow launcher, login;
  ASSERT_TRUE(client_.StartToLogin(&launcher, &login));
  client_.Click(login.x + kStartButton.x, login.y + kStartButton.y);
  std::optional<XWindow> game = client_.WaitForWindow(kGameTitle);
  ASSERT_TRUE(game) << client_.ClientLog();
  std::optional<XWindow> twin = StartTwin("Twin", "maximize");
  ASSERT_TRUE(twin);

  struct Case {
    const char* what;
    bool start_maximized;
  };
  for (const XWindow& w : {*game, *twin}) {
    for (const Case& c : {Case{"restored", false}, Case{"maximised", true}}) {
      SCOPED_TRACE(std::string(w.id == game->id ? "game window, " : "plain window, ") + c.what);
      Tool({"wmctrl", "-i", "-a", w.id});
      Tool({"wmctrl", "-i", "-r", w.id, "-b",
            std::string(c.start_maximized ? "add" : "remove") + ",maximized_vert,maximized_horz"});
      ASSERT_TRUE(client_.WaitUntil([&] { return Maximized(w.id) == c.start_maximized; }, 5000));
      if (!c.start_maximized) {
        Tool({"xdotool", "windowmove", w.id, "150", "120"});
        client_.WaitUntil([&] { return Refresh(w)->x == 150; }, 3000);
      }
      client_.Pump(300);
      const Geometry before = GeometryOf(*Refresh(w));
      ASSERT_TRUE(client_.WaitUntil([&] { return client_.FocusedWindow() == w.id; }, 5000));
      Tool({"xdotool", "key", "F11"});
      EXPECT_TRUE(client_.WaitUntil([&] { return HasState(w.id, "_NET_WM_STATE_FULLSCREEN"); }, 5000));
      Geometry now;
      EXPECT_TRUE(WaitForGeometry(w, Geometry{0, 0, 1920, 1080}, &now)) << now;
      Tool({"xdotool", "key", "F11"});
      EXPECT_TRUE(client_.WaitUntil([&] { return !HasState(w.id, "_NET_WM_STATE_FULLSCREEN"); }, 5000));
      EXPECT_TRUE(WaitForGeometry(w, before, &now)) << now << " instead of " << before;
      EXPECT_EQ(Maximized(w.id), c.start_maximized);
    }
  }
}

// Two monitors side by side: a new launcher opens centred on the monitor with
// the pointer, where GTK centres a plain window.
struct PointerCase {
  const char* what;
  int pointer_x;
  int monitor_x;  // left edge of the monitor expected
};

void PrintTo(const PointerCase& c, std::ostream* out) { *out << "pointer on the " << c.what; }

class LauncherOnTwoMonitors : public TwoMonitors, public testing::WithParamInterface<PointerCase> {};

TEST_P(LauncherOnTwoMonitors, OpensCentredOnThePointersMonitorAsAPlainWindowDoes) {
  const PointerCase& c = GetParam();
  Tool({"xdotool", "mousemove", std::to_string(c.pointer_x), "500"});
  std::optional<XWindow> twin = StartTwin("Twin", "center");
  ASSERT_TRUE(twin);
  XWindow launcher, login;
  ASSERT_TRUE(client_.StartToLogin(&launcher, &login));
  const int middle_x = launcher.x + launcher.width / 2, middle_y = launcher.y + launcher.height / 2;
  EXPECT_EQ(middle_x, c.monitor_x + 960);
  EXPECT_EQ(middle_y, 540);
  EXPECT_NEAR(twin->x + twin->width / 2, middle_x, 1) << "where GTK centres a new window";
  EXPECT_EQ(login.x - launcher.x, kLoginOffsetX);
  EXPECT_EQ(login.y - launcher.y, kLoginOffsetY);
  client_.Screenshot(std::string("two-monitors-") + std::to_string(c.pointer_x));
}

INSTANTIATE_TEST_SUITE_P(Pointer, LauncherOnTwoMonitors,
                         testing::Values(PointerCase{"right", 2900, 1920}, PointerCase{"left", 700, 0}),
                         [](const testing::TestParamInfo<PointerCase>& info) { return std::string(info.param.what); });

// The game window opens maximised on the launcher's monitor (not the
// pointer's) and is restored there.
TEST_F(TwoMonitors, TheGameOpensMaximisedOnTheLaunchersMonitor) {
  Tool({"xdotool", "mousemove", "700", "500"});
  XWindow launcher, login;
  ASSERT_TRUE(client_.StartToLogin(&launcher, &login));
  // The player takes the launcher to the right monitor; the pointer stays on the left.
  Tool({"xdotool", "windowmove", launcher.id, "2300", "200"});
  ASSERT_TRUE(client_.WaitUntil([&] { auto l = client_.WindowById(login.id); return l && l->x == 2300 + kLoginOffsetX; },
                                5000));
  std::optional<XWindow> moved = client_.WindowById(login.id);
  ASSERT_TRUE(moved);
  client_.Click(moved->x + kStartButton.x, moved->y + kStartButton.y);
  Tool({"xdotool", "mousemove", "700", "500"});
  std::optional<XWindow> game = client_.WaitForWindow(kGameTitle);
  ASSERT_TRUE(game) << client_.ClientLog();
  EXPECT_TRUE(client_.WaitUntil([&] { return Maximized(game->id); }, 5000));
  Geometry now;
  EXPECT_TRUE(WaitForGeometry(*game, Geometry{1920, 0, 1920, 1080}, &now)) << now;
  Tool({"wmctrl", "-i", "-r", game->id, "-b", "remove,maximized_vert,maximized_horz"});
  EXPECT_TRUE(WaitForGeometry(
      *game, Geometry{1920 + (1920 - kGameWidth) / 2, (1080 - kGameHeight) / 2, kGameWidth, kGameHeight}, &now))
      << now;
  client_.Screenshot("game-on-right-monitor");
}

}  // namespace
