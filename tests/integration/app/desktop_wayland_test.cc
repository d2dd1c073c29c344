// The client on a Wayland desktop: weston's headless compositor, with and
// without XWayland, watched from outside. The client's own Wayland requests
// (WAYLAND_DEBUG=client) tell which top-level windows it asked for and whether
// it asked to be maximised; the compositor's screenshots (weston-screenshooter)
// show what the player sees; on XWayland the X windows are listed as on any X
// display. The twin of each screenshot is the same client on an X screen
// (Xvfb), where the login window is placed on the launcher by the client.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "client_harness.h"

namespace {

using test::ClientHarness;
using test::ReadFile;
using test::XWindow;

constexpr int kOutputWidth = 1600;
constexpr int kOutputHeight = 1000;
// weston's panel along the top of the output; below it the solid background.
constexpr int kPanelHeight = 32;
constexpr char kBackground[] = "#204060";
// Where the login page sits in the launcher, and its size.
// The harness's settings with the off-screen browser control.
constexpr char kOffScreenConfig[] =
    "[mrvn]\nuid=10001\nfilename=demo\n"
    "[client]\nportal_host={portal}\npay_host={pay}\ngame_host={game}\ntitle_code_page=GBK\noffscreen=1\n";
constexpr int kLoginX = 415, kLoginY = 135, kLoginWidth = 560, kLoginHeight = 460;

// A weston of the test's own: headless, software rendering, a solid
// background, a panel clock that changes every second (the screenshooter
// answers on the next repaint). With XWayland its X display is display().
class Weston {
 public:
  Weston(const std::string& dir, bool xwayland) : dir_(dir) {
    runtime_dir_ = dir + "/weston-runtime";
    g_mkdir_with_parents(runtime_dir_.c_str(), 0700);
    const std::string ini = dir + "/weston.ini";
    std::ofstream(ini) << "[core]\nidle-time=0\n[shell]\nbackground-color=0xff204060\npanel-position=top\n"
                          "clock-format=seconds\n";
    socket_ = "morvane-test-" + std::to_string(getpid());
    log_ = dir + "/weston.log";
    std::vector<std::string> args = {"weston",
                                     "--backend=headless-backend.so",
                                     "--use-pixman",
                                     "--socket=" + socket_,
                                     "--width=" + std::to_string(kOutputWidth),
                                     "--height=" + std::to_string(kOutputHeight),
                                     "--debug",  // lets weston-screenshooter take screenshots
                                     "--config=" + ini,
                                     "--log=" + log_};
    if (xwayland)
      args.push_back("--xwayland");
    std::vector<char*> argv;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    gchar** env = g_environ_setenv(g_get_environ(), "XDG_RUNTIME_DIR", runtime_dir_.c_str(), TRUE);
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), env,
                       static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                       nullptr, nullptr, &pid_, &error)) {
      ADD_FAILURE() << "cannot start weston: " << error->message;
      g_error_free(error);
    }
    g_strfreev(env);
    // Ready once its socket is there (and XWayland's display is announced).
    const std::string socket_path = runtime_dir_ + "/" + socket_;
    for (int i = 0; i < 100 && pid_ > 0; ++i) {
      if (g_file_test(socket_path.c_str(), G_FILE_TEST_EXISTS)) {
        if (!xwayland)
          break;
        std::smatch m;
        const std::string log = ReadFile(log_);
        static const std::regex listening("xserver listening on display (:[0-9]+)");
        if (std::regex_search(log, m, listening)) {
          display_ = m[1];
          break;
        }
      }
      g_usleep(100 * 1000);
    }
  }
  ~Weston() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      g_spawn_close_pid(pid_);
    }
  }

  bool ready() const { return pid_ > 0 && g_file_test((runtime_dir_ + "/" + socket_).c_str(), G_FILE_TEST_EXISTS); }
  const std::string& socket() const { return socket_; }
  const std::string& runtime_dir() const { return runtime_dir_; }
  const std::string& display() const { return display_; }
  const std::string& log() const { return log_; }

  // The whole output as a PNG at path; false when none came.
  bool Screenshot(ClientHarness& client, const std::string& path) {
    const std::string shots = dir_ + "/shots";
    g_mkdir_with_parents(shots.c_str(), 0700);
    const std::string script = "cd '" + shots + "' && rm -f wayland-screenshot-*.png && XDG_RUNTIME_DIR='" +
                               runtime_dir_ + "' WAYLAND_DISPLAY='" + socket_ +
                               "' timeout 10 weston-screenshooter && mv wayland-screenshot-*.png '" + path + "'";
    int status = -1;
    client.RunTool({"sh", "-c", script}, &status);
    return status == 0 && g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
  }

 private:
  std::string dir_, runtime_dir_, socket_, log_, display_;
  GPid pid_ = 0;
};

// The top-level windows the client asked the compositor for, by title, from
// its WAYLAND_DEBUG trace; maximised: those it asked to be maximised.
struct Toplevels {
  std::vector<std::string> titles;
  std::vector<std::string> maximised;
};

Toplevels ToplevelsOf(const std::string& trace) {
  static const std::regex created(R"(get_toplevel\(new id xdg_toplevel@(\d+)\))");
  static const std::regex titled(R"rx(xdg_toplevel@(\d+)\.set_title\("(.*)"\))rx");
  static const std::regex maximised(R"(xdg_toplevel@(\d+)\.set_maximized\(\))");
  // Ids are reused once a window is gone: the latest title of each id counts.
  std::map<std::string, std::string> title_of;
  std::vector<std::string> order;
  std::vector<std::string> max_ids;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, created)) {
      order.push_back(m[1]);
      title_of[m[1]] = "";
    } else if (std::regex_search(line, m, titled)) {
      title_of[m[1]] = m[2];
    } else if (std::regex_search(line, m, maximised)) {
      max_ids.push_back(m[1]);
    }
  }
  Toplevels t;
  for (const std::string& id : order)
    t.titles.push_back(title_of[id]);
  for (const std::string& id : max_ids)
    t.maximised.push_back(title_of[id]);
  return t;
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& e : v)
    s += (s.empty() ? "" : ", ") + ("\"" + e + "\"");
  return "[" + s + "]";
}

// Screenshots are kept beside the test for a look (the client's folder goes with the test).
void KeepScreenshot(ClientHarness& client, const std::string& png, const std::string& name) {
  client.RunTool({"cp", png, name + ".png"});
}

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

// The bounding box of what is not the desktop's background below the panel.
Box WindowsBox(ClientHarness& client, const std::string& png) {
  const std::string below = std::to_string(kOutputWidth) + "x" + std::to_string(kOutputHeight - kPanelHeight) +
                            "+0+" + std::to_string(kPanelHeight);
  const std::string geometry =
      client.RunTool({"convert", png, "-crop", below, "+repage", "-fuzz", "2%", "-fill", "black", "-opaque",
                      kBackground, "-fill", "white", "+opaque", "black", "-format", "%@", "info:"});
  Box b;
  if (std::sscanf(geometry.c_str(), "%dx%d+%d+%d", &b.width, &b.height, &b.x, &b.y) != 4)
    return {};
  b.y += kPanelHeight;
  return b;
}

// How far apart two pictures' same-size parts are: 0 the same, 1 opposite.
double Difference(ClientHarness& client, const std::string& a, Box in_a, const std::string& b, Box in_b) {
  auto crop = [](Box r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
           std::to_string(r.y);
  };
  const std::string out = client.dir() + "/difference.txt";
  const std::string script = "convert '" + a + "' -crop " + crop(in_a) + " +repage '" + client.dir() +
                             "/a.png' && convert '" + b + "' -crop " + crop(in_b) + " +repage '" + client.dir() +
                             "/b.png' && compare -metric RMSE '" + client.dir() + "/a.png' '" + client.dir() +
                             "/b.png' null: 2>'" + out + "'; true";
  client.RunTool({"sh", "-c", script});
  // "1234.5 (0.0188)": the normalised figure is in brackets.
  const std::string text = ReadFile(out);
  const size_t open = text.find('(');
  return open == std::string::npos ? 1.0 : std::atof(text.c_str() + open + 1);
}

// The launcher with the login page in it on an X screen, cropped to the
// launcher: what the Wayland pictures are compared with.
struct XTwin {
  std::string png;
  Box launcher;
};

XTwin ShootOnX(bool offscreen) {
  ClientHarness client;
  if (offscreen)
    client.SetConfig(
kOffScreenConfig);
  XWindow launcher, login;
  if (!client.StartToLogin(&launcher, &login))
    return {};
  client.Pump(1500);
  XTwin twin;
  const std::string shot = client.Screenshot("x11-twin");
  twin.png = std::string(g_get_tmp_dir()) + "/morvane-x11-twin-" + std::to_string(getpid()) +
             (offscreen ? "-osr" : "") + ".png";
  client.RunTool({"cp", shot, twin.png});
  twin.launcher = {launcher.x, launcher.y, launcher.width, launcher.height};
  EXPECT_EQ(login.x - launcher.x, kLoginX) << "the X twin's login window is not at its place";
  EXPECT_EQ(login.y - launcher.y, kLoginY);
  return twin;
}

struct WaylandCase {
  const char* name;
  bool xwayland;
  bool offscreen;
};

class OnWayland : public testing::TestWithParam<WaylandCase> {};

// One top-level window, the launcher, with the login page inside it at its
// place: the picture matches the X twin's launcher with its glued login
// window. On XWayland the client says so once on standard error and shows
// one X window; on Wayland itself it says nothing of the kind.
TEST_P(OnWayland, TheLoginPageIsShownInsideTheLauncher) {
  const WaylandCase& row = GetParam();
  if (!g_find_program_in_path("weston") || !g_find_program_in_path("weston-screenshooter"))
    GTEST_SKIP() << "weston is not installed (scripts/setup.sh installs it)";
  const XTwin twin = ShootOnX(row.offscreen);
  ASSERT_FALSE(twin.png.empty()) << "the X twin did not come up";

  ClientHarness client;
  Weston weston(client.dir(), row.xwayland);
  ASSERT_TRUE(weston.ready()) << "weston did not start:\n" << ReadFile(weston.log());
  if (row.xwayland) {
    ASSERT_FALSE(weston.display().empty()) << "weston's XWayland did not come up:\n" << ReadFile(weston.log());
  }
  if (row.offscreen)
    client.SetConfig(
kOffScreenConfig);
  client.SetEnv("XDG_RUNTIME_DIR", weston.runtime_dir());
  client.SetEnv("WAYLAND_DISPLAY", weston.socket());
  client.SetEnv("WAYLAND_DEBUG", "client");
  if (row.xwayland) {
    client.SetEnv("DISPLAY", weston.display());
    g_setenv("DISPLAY", weston.display().c_str(), TRUE);  // the X windows are looked up there
  } else {
    client.SetEnv("DISPLAY", "");
    client.UnsetEnv("DISPLAY");
  }
  ASSERT_TRUE(client.Start());
  ASSERT_TRUE(client.WaitUntil([&] { return !client.Requests("login-loaded").empty(); }, 30000))
      << "the login page never loaded:\n"
      << client.ClientLog().substr(0, 4000);
  client.Pump(2500);  // painted and presented

  const std::string shot = client.dir() + "/wayland.png";
  ASSERT_TRUE(weston.Screenshot(client, shot)) << "no screenshot from weston";
  const std::string log = client.ClientLog();
  const Toplevels toplevels = ToplevelsOf(log);
  const std::string line = "running on XWayland";
  size_t said = 0;
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
    ++said;

  if (row.xwayland) {
    EXPECT_EQ(said, 1u);
    // An X program: its windows are X windows, the launcher alone.
    EXPECT_TRUE(toplevels.titles.empty()) << "asked Wayland for windows itself: " << Join(toplevels.titles);
    EXPECT_EQ(client.FindWindows(test::kLauncherTitle).size(), 1u);
    EXPECT_TRUE(client.FindWindows(test::kLoginTitle).empty()) << "a login window of its own on XWayland";
    EXPECT_TRUE(client.FindWindows("ShadowWindow").empty()) << "a shadow window on XWayland";
  } else {
    EXPECT_EQ(said, 0u);
    EXPECT_EQ(toplevels.titles, std::vector<std::string>{"Morvane"})
        << "top-level windows asked for: " << Join(toplevels.titles);
  }

  // The launcher's place: the X window's on XWayland (weston draws a shadow
  // around X windows), the picture's on Wayland.
  Box launcher = WindowsBox(client, shot);
  if (row.xwayland)
    if (std::optional<XWindow> x = client.FindWindow(test::kLauncherTitle))
      launcher = {x->x, x->y, x->width, x->height};
  KeepScreenshot(client, shot, std::string("wayland-") + row.name);
  EXPECT_EQ(launcher.width, twin.launcher.width) << "see " << shot;
  EXPECT_EQ(launcher.height, twin.launcher.height) << "see " << shot;
  const Box login_here{launcher.x + kLoginX, launcher.y + kLoginY, kLoginWidth, kLoginHeight};
  const Box login_there{twin.launcher.x + kLoginX, twin.launcher.y + kLoginY, kLoginWidth, kLoginHeight};
  EXPECT_GT(client.CountColours(shot, login_here.x, login_here.y, kLoginWidth, kLoginHeight), 200)
      << "the login page's place is blank in " << shot;
  // The same page at the same place in the same frame as on X.
  EXPECT_LT(Difference(client, shot, login_here, twin.png, login_there), 0.03) << shot << " vs " << twin.png;
  EXPECT_LT(Difference(client, shot, launcher, twin.png, twin.launcher), 0.05) << shot << " vs " << twin.png;
  std::remove(twin.png.c_str());
}

INSTANTIATE_TEST_SUITE_P(Rows, OnWayland,
                         testing::Values(WaylandCase{"Wayland", false, false},
                                         WaylandCase{"WaylandOffScreen", false, true},
                                         WaylandCase{"XWayland", true, false}),
                         [](const testing::TestParamInfo<WaylandCase>& info) { return std::string(info.param.name); });

// The game window (maximised) asks the compositor to maximise it, and covers
// the output below weston's panel.
TEST(OnWaylandGame, TheGameWindowIsMaximisedByTheCompositor) {
  if (!g_find_program_in_path("weston") || !g_find_program_in_path("weston-screenshooter"))
    GTEST_SKIP() << "weston is not installed (scripts/setup.sh installs it)";
  ClientHarness client;
  Weston weston(client.dir(), false);
  ASSERT_TRUE(weston.ready()) << "weston did not start:\n" << ReadFile(weston.log());
  // No seat on a headless compositor: the login page opens the game itself.
  client.AddRoute(demo::Site::kPortal, "/game/s/wdAccess/", [&client](const demo::Request&, demo::Response* out) {
    out->body = "<!doctype html><body style='background:#fff'><img src='/report?event=login-loaded&detail=1'>"
                "<script>setTimeout(() => { location.href = '" +
                client.portal().GameUrl("10001") + "'; }, 1000);</script></body>";
  });
  client.SetEnv("XDG_RUNTIME_DIR", weston.runtime_dir());
  client.SetEnv("WAYLAND_DISPLAY", weston.socket());
  client.SetEnv("WAYLAND_DEBUG", "client");
  client.SetEnv("DISPLAY", "");
  client.UnsetEnv("DISPLAY");
  ASSERT_TRUE(client.Start());
  ASSERT_TRUE(client.WaitUntil([&] { return !client.Requests("/wd/play").empty(); }, 30000))
      << "the game page was never asked for:\n"
      << client.ClientLog().substr(0, 4000);
  client.Pump(3000);
  const Toplevels toplevels = ToplevelsOf(client.ClientLog());
  ASSERT_EQ(toplevels.titles.size(), 2u) << Join(toplevels.titles);
  EXPECT_EQ(toplevels.titles[0], "Morvane");
  EXPECT_EQ(toplevels.titles[1].rfind("Morvane-", 0), 0u) << toplevels.titles[1];
  EXPECT_EQ(toplevels.maximised, std::vector<std::string>{toplevels.titles[1]}) << Join(toplevels.maximised);
  const std::string shot = client.dir() + "/game.png";
  ASSERT_TRUE(weston.Screenshot(client, shot));
  KeepScreenshot(client, shot, "wayland-game");
  // Nothing of the desktop's background is left below the panel.
  const std::string below = std::to_string(kOutputWidth) + "x" + std::to_string(kOutputHeight - kPanelHeight) +
                            "+0+" + std::to_string(kPanelHeight);
  const std::string background =
      client.RunTool({"convert", shot, "-crop", below, "+repage", "-fuzz", "2%", "-fill", "white", "-opaque",
                      kBackground, "-fill", "black", "+opaque", "white", "-format", "%[fx:mean]", "info:"});
  EXPECT_EQ(std::atof(background.c_str()), 0.0) << "background still showing in " << shot;
}

}  // namespace
