#pragma once
// An X server of the test's own (Xvfb), so that tests running beside each
// other (ctest -j) never see each other's windows, pointer or clicks. It ends
// with the object, or with the test process at the latest.
//
//   integration::PrivateDisplay display;              // 1920x1080x24
//   ASSERT_FALSE(display.name().empty());             // ":N"
//   g_setenv("DISPLAY", display.name().c_str(), TRUE);

#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace integration {

class PrivateDisplay {
 public:
  explicit PrivateDisplay(const char* screen = "1920x1080x24") {
    const char* argv[] = {"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset", nullptr};
    gint out = -1;
    if (!g_spawn_async_with_pipes(
            nullptr, const_cast<char**>(argv), nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL),
            [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }, nullptr, &pid_, nullptr, &out, nullptr, nullptr))
      return;
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd ready{out, POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 10000) > 0 && read(out, &c, 1) == 1 && c != '\n')
      number += c;
    close(out);
    if (!number.empty())
      name_ = ":" + number;
  }
  ~PrivateDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      g_spawn_close_pid(pid_);
    }
  }
  PrivateDisplay(int width, int height)
      : PrivateDisplay((std::to_string(width) + "x" + std::to_string(height) + "x24").c_str()) {}
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // ":N", or empty when Xvfb could not start.
  const std::string& name() const { return name_; }

 private:
  GPid pid_ = 0;
  std::string name_;
};

// Points DISPLAY at an X server of the process's own for the rest of the
// process; call it before GTK opens a display. Once per process; without Xvfb
// DISPLAY stays as it was.
inline void UseOwnDisplay() {
  static PrivateDisplay* display = nullptr;
  if (display || !g_getenv("DISPLAY"))
    return;
  display = new PrivateDisplay();
  if (!display->name().empty())
    g_setenv("DISPLAY", display->name().c_str(), TRUE);
}

}  // namespace integration
