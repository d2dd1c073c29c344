// The client's road with Flash content: the real executable in a folder of
// its own (copied, with resources/, cef/ and the SWF runtime's plugins/
// folder beside it), the demo portal served here on free loopback ports, the
// player's click on the login page's start button, and the game window's
// screen read until the portal's SWF banner plays in it.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "integration/free_port.h"
#include "portal.h"

namespace {

using integration::FreeLoopbackPort;

std::string Host() { return "127.0.0.1:" + std::to_string(FreeLoopbackPort()); }

std::string RunTool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  gchar* out = nullptr;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
                    nullptr, &out, nullptr, nullptr, nullptr))
    return {};
  std::string text = out ? out : "";
  g_free(out);
  return text;
}

void Pump(int milliseconds) {
  const gint64 end = g_get_monotonic_time() + milliseconds * 1000;
  do {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(10000);
  } while (g_get_monotonic_time() < end);
}

struct Window {
  std::string id;
  int x = 0, y = 0, width = 0, height = 0;
};

// The first window of the process whose name matches, with its place on screen.
bool FindWindow(int pid, const std::string& name, Window* window) {
  std::istringstream ids(RunTool({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", name}));
  if (!(ids >> window->id))
    return false;
  std::istringstream info(RunTool({"xdotool", "getwindowgeometry", "--shell", window->id}));
  std::string line;
  while (std::getline(info, line)) {
    const size_t eq = line.find('=');
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X")
      window->x = value;
    else if (key == "Y")
      window->y = value;
    else if (key == "WIDTH")
      window->width = value;
    else if (key == "HEIGHT")
      window->height = value;
  }
  return window->width > 0;
}

bool Near(const guchar* p, uint32_t rgb) {
  return std::abs(p[0] - static_cast<int>((rgb >> 16) & 0xFF)) <= 8 &&
         std::abs(p[1] - static_cast<int>((rgb >> 8) & 0xFF)) <= 8 && std::abs(p[2] - static_cast<int>(rgb & 0xFF)) <= 8;
}

class FlashRoad : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (run under xvfb-run)";
    ASSERT_TRUE(g_file_test(MORVANE_FLASH_DIR "/ruffle.js", G_FILE_TEST_EXISTS)) << "no SWF runtime in dist/";
    gchar* dir = g_dir_make_tmp("morvane-flash-road-XXXXXX", nullptr);
    dir_ = dir;
    g_free(dir);
    portal_ = std::make_unique<demo::DemoPortal>(demo::PortalHosts{Host(), Host(), Host()});
    std::string error;
    ASSERT_TRUE(portal_->Start(&error)) << error;
    const demo::PortalHosts& hosts = portal_->hosts();
    const std::string config = "[mrvn]\nuid=10001\nfilename=demo\n[client]\nportal_host=" + hosts.portal +
                               "\npay_host=" + hosts.pay + "\ngame_host=" + hosts.game + "\ntitle_code_page=GBK\n";
    ASSERT_TRUE(g_file_set_contents((dir_ + "/config.ini").c_str(), config.c_str(), -1, nullptr));
    RunTool({"cp", MORVANE_CLIENT, dir_ + "/morvane"});
    ASSERT_EQ(g_mkdir((dir_ + "/plugins").c_str(), 0755), 0);
    for (const char* name : {"resources", "cef", "plugins/pepflashplayer32_29_0_0_171"})
      ASSERT_EQ(symlink((std::string(MORVANE_DIST_DIR "/") + name).c_str(), (dir_ + "/" + name).c_str()), 0);
  }
  void TearDown() override {
    if (pid_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (portal_)
      portal_->Stop();
    if (!dir_.empty())
      RunTool({"rm", "-rf", dir_});
  }

  void StartClient() {
    std::string client = dir_ + "/morvane";
    char* argv[] = {client.data(), nullptr};
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "LANG", "C.UTF-8", TRUE);
    env = g_environ_setenv(env, "LC_ALL", "C.UTF-8", TRUE);
    env = g_environ_setenv(env, "MORVANE_NONINTERACTIVE", "1", TRUE);
    GError* error = nullptr;
    const bool spawned = g_spawn_async(dir_.c_str(), argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_,
                                       &error);
    g_strfreev(env);
    ASSERT_TRUE(spawned) << (error ? error->message : "");
  }
  bool WaitForWindow(const std::string& name, Window* window, int seconds) {
    const gint64 deadline = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
    while (g_get_monotonic_time() < deadline) {
      if (FindWindow(pid_, name, window))
        return true;
      Pump(200);
    }
    return false;
  }
  bool Requested(const std::string& path) {
    for (const demo::Request& request : portal_->requests()) {
      if (request.path == path)
        return true;
    }
    return false;
  }

  std::string dir_;
  std::unique_ptr<demo::DemoPortal> portal_;
  GPid pid_ = 0;
};

TEST_F(FlashRoad, TheGameWindowPlaysThePortalsSwf) {
  StartClient();
  Window login;
  ASSERT_TRUE(WaitForWindow("登录", &login, 60)) << "no login window";
  const gint64 login_deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
  while (!Requested("/report") && g_get_monotonic_time() < login_deadline)
    Pump(100);
  // The login page's start button (the demo portal's fixed layout).
  RunTool({"xdotool", "mousemove", std::to_string(login.x + 280), std::to_string(login.y + 290)});
  RunTool({"xdotool", "click", "1"});
  Window game;
  ASSERT_TRUE(WaitForWindow("^Morvane-", &game, 60)) << "no game window";

  // The banner sits at the page's top-right corner, under the window's caption
  // and the game's bar; its runtime takes seconds to start on a small machine,
  // so the screen is polled for the stage's colour and the gold bar below it.
  const std::string shot = std::string(MORVANE_BINARY_DIR "/tests/flash-road-game.png");
  bool shown = false;
  const gint64 deadline = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
  while (!shown && g_get_monotonic_time() < deadline) {
    Pump(1000);
    RunTool({"import", "-window", "root", shot});
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(shot.c_str(), nullptr);
    if (!pixbuf)
      continue;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* data = gdk_pixbuf_get_pixels(pixbuf);
    auto at = [&](int x, int y) { return data + y * stride + x * channels; };
    // Bounding box of stage-coloured pixels in the window's top-right area.
    int left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
    const int x_end = std::min(game.x + game.width, gdk_pixbuf_get_width(pixbuf));
    const int y_end = std::min(game.y + 300, gdk_pixbuf_get_height(pixbuf));
    for (int y = std::max(game.y, 0); y < y_end; ++y) {
      for (int x = std::max(x_end - 320, 0); x < x_end; ++x) {
        if (Near(at(x, y), demo::kFlashBannerStage)) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
    }
    // The stage at the movie's width, and the gold bar along its foot.
    shown = right >= 0 && std::abs(right - left + 1 - demo::kFlashBannerWidth) <= 2 &&
            bottom + 8 < gdk_pixbuf_get_height(pixbuf) && Near(at(left + 4, bottom + 8), demo::kFlashBannerGold) &&
            Near(at(right - 4, bottom + 8), demo::kFlashBannerGold);
    g_object_unref(pixbuf);
  }
  EXPECT_TRUE(Requested(demo::kFlashBannerPath)) << "the runtime never asked for the movie";
  std::string requests;
  for (const demo::Request& request : portal_->requests())
    requests += std::string(demo::SiteName(request.site)) + " " + request.path + "\n";
  EXPECT_TRUE(shown) << "the banner did not show; see " << shot << "\nrequests:\n" << requests;
}

}  // namespace
