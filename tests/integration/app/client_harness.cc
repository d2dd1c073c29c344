#include "client_harness.h"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "integration/free_port.h"
#include "integration/private_display.h"

namespace test {
namespace {

using integration::FreeLoopbackPort;

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// atoi skips the blanks after the label, so "Width: 560" with the label "Width:" gives 560. A
// missing label gives 0, which a caller cannot tell from a real 0.
int ReadIntAfter(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + label.size());
}

// "^x$" is exactly x, "^x" starts with x, anything else is a substring. Done
// here, in UTF-8, rather than by xdotool's regular expressions, which do not
// see multi-byte titles as text.
bool TitleMatches(const std::string& title, std::string pattern) {
  const bool anchored_start = !pattern.empty() && pattern.front() == '^';
  if (anchored_start)
    pattern.erase(0, 1);
  // Tested after the "^" is gone, so a lone "^" leaves an empty pattern that starts every title,
  // while "^$" matches only an empty title.
  const bool anchored_end = !pattern.empty() && pattern.back() == '$';
  if (anchored_end)
    pattern.pop_back();
  if (anchored_start && anchored_end)
    return title == pattern;
  if (anchored_start)
    return title.rfind(pattern, 0) == 0;
  return title.find(pattern) != std::string::npos;
}

}  // namespace

// outer_display_ is set only when Start replaced an existing DISPLAY, so a test that manages its
// own display finds the variable untouched here.
void ClientHarness::StopDisplay() {
  display_.reset();
  if (outer_display_)
    g_setenv("DISPLAY", outer_display_->c_str(), TRUE);
}

ClientHarness::ClientHarness() {
  // The names in braces are filled in by Start, because the ports are not known before the portal
  // has bound them.
  config_ =
      "[mrvn]\nuid=10001\nfilename=demo\n"
      "[client]\nportal_host={portal}\npay_host={pay}\ngame_host={game}\ntitle_code_page=GBK\n";
  // On failure dir_ stays empty; Start reports that and the destructor then removes nothing.
  gchar* dir = g_dir_make_tmp("morvane-client-XXXXXX", nullptr);
  dir_ = dir ? dir : "";
  g_free(dir);
}

// The processes go first, then the portal and display they use, and the directory last, since it
// holds the running executable and the logs.
ClientHarness::~ClientHarness() {
  for (GPid other : others_) {
    // These processes have no child watch, so they are reaped directly. SIGKILL cannot be ignored,
    // so the blocking wait ends.
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
  }
  if (pid_ && !exited_) {
    kill(pid_, SIGKILL);
    // The main client is reaped by its child watch instead, which needs the main loop to turn; a
    // waitpid here would compete with it.
    WaitForExit(5000);
  }
  // Still non-zero only when the exit was never seen. The source holds a pointer to this object
  // and must not outlive it.
  if (child_watch_)
    g_source_remove(child_watch_);
  if (pid_)
    g_spawn_close_pid(pid_);
  portal_.reset();
  StopDisplay();
  if (!dir_.empty() && !std::getenv("MORVANE_KEEP_TEST_DIR"))
    Run({"rm", "-rf", dir_});
}

// Blocks until the program ends and returns its standard output; its error output is discarded.
// status receives the raw wait status rather than an exit code, so only the comparison with 0 is
// meaningful without the W macros.
std::string ClientHarness::Run(const std::vector<std::string>& argv, int* status) {
  std::vector<char*> raw;
  for (const std::string& a : argv)
    raw.push_back(const_cast<char*>(a.c_str()));
  // The argument vector must end in a null pointer. The other entries borrow the strings of argv,
  // which live until the call returns.
  raw.push_back(nullptr);
  gchar* out = nullptr;
  gint wait_status = 0;
  g_spawn_sync(nullptr, raw.data(), nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr, &out,
               nullptr, &wait_status, nullptr);
  if (status)
    *status = wait_status;
  std::string result = out ? out : "";
  g_free(out);
  return result;
}

// The first call does the whole setup; a call after the client has exited only launches it again.
// Failures are recorded as test failures as well as returned, so a caller may simply stop on
// false.
bool ClientHarness::Start() {
  if (dir_.empty()) {
    ADD_FAILURE() << "no temporary directory";
    return false;
  }
  if (pid_ && !exited_) {
    ADD_FAILURE() << "the client is still running";
    return false;
  }
  if (pid_) {
    // Started again: the same folder and portal, as a player starting it anew.
    g_spawn_close_pid(pid_);
    // OnChildExit has already cleared child_watch_ by now, so only the process fields need to go
    // back to their initial values before Launch fills them.
    pid_ = 0;
    exited_ = false;
    exit_status_ = -1;
    return Launch();
  }
  // A screen of its own: clicks and windows of tests running beside this one
  // never reach this client. A test that gives the client a display of its
  // own (and points DISPLAY at it) keeps it.
  const bool own_display = std::any_of(env_.begin(), env_.end(), [](const auto& e) { return e.first == "DISPLAY"; });
  if (!own_display) {
    display_ = std::make_unique<integration::PrivateDisplay>();
    if (display_->name().empty()) {
      ADD_FAILURE() << "cannot start an X server (Xvfb) for the client";
      return false;
    }
    // Saved before the variable is overwritten, for StopDisplay. The override goes into this
    // process's own environment because xdotool, xwininfo and import inherit it from here, just as
    // the client does.
    if (const char* outer = std::getenv("DISPLAY"))
      outer_display_ = outer;
    g_setenv("DISPLAY", display_->name().c_str(), TRUE);
  }
  // A free port can be taken by another program before the portal binds it
  // (tests of other programs run on the same machine): try fresh ones.
  std::string error;
  // Each attempt builds a new portal on three new ports, so the test's routes have to be added
  // again each time. They are dropped only after the loop for that reason.
  for (int attempt = 0; attempt < 5; ++attempt) {
    hosts_.portal = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    hosts_.pay = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    hosts_.game = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    portal_ = std::make_unique<demo::DemoPortal>(hosts_);
    for (const Route& route : routes_)
      portal_->AddRoute(route.site, route.path, route.handler);
    error.clear();
    if (portal_->Start(&error))
      break;
    portal_.reset();
  }
  routes_.clear();
  if (!portal_) {
    ADD_FAILURE() << "portal: " << error;
    return false;
  }

  // The client's directory: its own copy of the executable (it finds its
  // folder from its own file), the resource tree and the engine folder linked.
  int status = 0;
  Run({"cp", MORVANE_CLIENT, dir_ + "/morvane"}, &status);
  if (status != 0) {
    ADD_FAILURE() << "cannot copy the client";
    return false;
  }
  symlink(MORVANE_DIST_DIR "/resources", (dir_ + "/resources").c_str());
  symlink(MORVANE_DIST_DIR "/cef", (dir_ + "/cef").c_str());
  if (flash_runtime_) {
    g_mkdir((dir_ + "/plugins").c_str(), 0755);
    symlink(MORVANE_DIST_DIR "/plugins/pepflashplayer32_29_0_0_171",
            (dir_ + "/plugins/pepflashplayer32_29_0_0_171").c_str());
  }
  if (!config_.empty()) {
    std::string config = ReplaceAll(config_, "{pay_port}", hosts_.pay.substr(hosts_.pay.rfind(':') + 1));
    config = ReplaceAll(ReplaceAll(ReplaceAll(config, "{portal}", hosts_.portal), "{pay}", hosts_.pay), "{game}",
                        hosts_.game);
    WriteFile(dir_ + "/config.ini", config);
  }

  // The desktop's default browser: a script that notes each URL.
  g_mkdir_with_parents((dir_ + "/xdg/data/applications").c_str(), 0755);
  g_mkdir_with_parents((dir_ + "/xdg/config").c_str(), 0755);
  // Each start appends to three files: the URL, the session bus address, and the environment as
  // NUL-ended entries closed by one extra NUL. OpenedInBrowser, BrowserSessionBusAddresses and
  // BrowserEnvironments read them back and depend on this layout.
  WriteFile(dir_ + "/fake-browser.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + dir_ +
                                           "/opened.txt'\nprintf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\" >> '" + dir_ +
                                           "/browser-bus.txt'\n"
                                           "env -0 >> '" + dir_ + "/browser-env.bin'\nprintf '\\0' >> '" + dir_ +
                                           "/browser-env.bin'\n");
  g_chmod((dir_ + "/fake-browser.sh").c_str(), 0755);
  WriteFile(dir_ + "/xdg/data/applications/fake-browser.desktop",
            "[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=" + dir_ +
                "/fake-browser.sh %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n");
  // Found through XDG_CONFIG_HOME, which ClientEnvironment points at this folder; the desktop file
  // above is found through XDG_DATA_HOME.
  WriteFile(dir_ + "/xdg/config/mimeapps.list",
            "[Default Applications]\nx-scheme-handler/http=fake-browser.desktop\n"
            "x-scheme-handler/https=fake-browser.desktop\n");
  return Launch();
}

bool ClientHarness::Restart() {
  if (pid_ && !exited_) {
    kill(pid_, SIGTERM);
    // A client ended by the signal also yields -1, so exited_ is needed to tell that from a
    // timeout. Only a real timeout leads to SIGKILL.
    if (WaitForExit(10000) < 0 && !exited_) {
      kill(pid_, SIGKILL);
      WaitForExit(5000);
    }
  }
  return Start();
}

bool ClientHarness::Launch() {
  pid_ = Spawn(args_, dir_ + "/client.log");
  if (!pid_)
    return false;
  // The callback is dispatched by the main loop, so a client that has died still counts as running
  // until something pumps.
  child_watch_ = g_child_watch_add(pid_, &ClientHarness::OnChildExit, this);
  return true;
}

// The launcher window is awaited first, then the portal's record of the page load, then the login
// window. On false, launcher may already be filled in while login is not.
bool ClientHarness::StartToLogin(XWindow* launcher, XWindow* login) {
  if (!Start())
    return false;
  const std::optional<XWindow> found_launcher = WaitForWindow(kLauncherTitle);
  if (!found_launcher) {
    ADD_FAILURE() << "no launcher window; the client's output:\n" << ClientLog();
    return false;
  }
  *launcher = *found_launcher;
  if (!WaitUntil([&] { return !Requests("login-loaded").empty(); }, 20000)) {
    ADD_FAILURE() << "the login page never loaded";
    return false;
  }
  const std::optional<XWindow> found_login = WaitForWindow(kLoginTitle);
  if (!found_login) {
    ADD_FAILURE() << "no login window";
    return false;
  }
  *login = *found_login;
  return true;
}

// Later settings win: the test's own variables replace the fixed ones, and names to unset are
// removed last, even if the test also set them. The caller frees the result with g_strfreev.
gchar** ClientHarness::ClientEnvironment() const {
  gchar** env = g_get_environ();
  env = g_environ_setenv(env, "MORVANE_NONINTERACTIVE", "1", TRUE);
  env = g_environ_setenv(env, "XDG_DATA_HOME", (dir_ + "/xdg/data").c_str(), TRUE);
  // System data stays visible (GSettings schemas); the user file decides the browser.
  env = g_environ_setenv(env, "XDG_DATA_DIRS", (dir_ + "/xdg/data:/usr/local/share:/usr/share").c_str(), TRUE);
  env = g_environ_setenv(env, "XDG_CONFIG_HOME", (dir_ + "/xdg/config").c_str(), TRUE);
  env = g_environ_setenv(env, "XDG_CONFIG_DIRS", (dir_ + "/xdg/config").c_str(), TRUE);
  env = g_environ_setenv(env, "GIO_USE_PORTALS", "0", TRUE);
  for (const auto& [name, value] : env_)
    env = g_environ_setenv(env, name.c_str(), value.c_str(), TRUE);
  for (const std::string& name : unset_env_)
    env = g_environ_unsetenv(env, name.c_str());
  return env;
}

// Starts the client with the given arguments and returns its pid, or 0 after recording a failure.
// GLib is told not to reap the child, so each caller has to arrange that, by a child watch or by
// waitpid.
GPid ClientHarness::Spawn(const std::vector<std::string>& args, const std::string& log_path) {
  gchar** env = ClientEnvironment();
  const std::string exe = dir_ + "/morvane";
  std::vector<char*> argv;
  // A prefix makes its first word the program to run and the client one of its arguments;
  // G_SPAWN_SEARCH_PATH lets that word be a plain command name.
  for (const std::string& word : command_prefix_)
    argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  GError* spawn_error = nullptr;
  // The client's own output goes to a log in its directory, after an earlier start's.
  static std::string log;
  // The setup function below is a plain function pointer and can capture nothing, so the path
  // reaches it through a static variable that the forked child inherits.
  log = log_path;
  GPid pid = 0;
  const bool ok = g_spawn_async(
      dir_.c_str(), argv.data(), env, static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH),
      [](gpointer) {
        // Runs in the child between fork and exec. O_APPEND keeps the output of earlier starts,
        // and both output streams share the one descriptor, so their lines keep their order.
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
          dup2(fd, 1);
          dup2(fd, 2);
          close(fd);
        }
      },
      nullptr, &pid, &spawn_error);
  g_strfreev(env);
  if (!ok) {
    ADD_FAILURE() << "cannot start the client: " << (spawn_error ? spawn_error->message : "?");
    if (spawn_error)
      g_error_free(spawn_error);
    return 0;
  }
  return pid;
}

// Runs a further client to its end beside the main one and returns its exit code, or -1 when it
// could not start, was killed by a signal or ran out of time.
int ClientHarness::RunAgain(const std::vector<std::string>& args, std::string* output, int timeout_ms) {
  static int runs = 0;
  // The counter is static, so numbers go on across harness objects in one test program.
  const std::string log = dir_ + "/run-" + std::to_string(++runs) + ".log";
  const GPid pid = Spawn(args, log);
  if (!pid)
    return -1;
  struct Exit {
    bool done = false;
    int code = -1;
  } exit;
  // The callback writes into the local exit, so after a kill the loop is turned once more to let
  // it run before this frame is left.
  g_child_watch_add(
      pid,
      [](GPid, gint status, gpointer data) {
        auto* e = static_cast<Exit*>(data);
        e->done = true;
        e->code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      },
      &exit);
  if (!WaitUntil([&] { return exit.done; }, timeout_ms)) {
    kill(pid, SIGKILL);
    WaitUntil([&] { return exit.done; }, 5000);
  }
  g_spawn_close_pid(pid);
  if (output) {
    gchar* contents = nullptr;
    *output = g_file_get_contents(log.c_str(), &contents, nullptr, nullptr) ? contents : "";
    g_free(contents);
  }
  return exit.done ? exit.code : -1;
}

int ClientHarness::StartAnother(const std::vector<std::string>& args) {
  // The main client counts as the first, so the first extra one logs to client-2.log. The
  // destructor kills and reaps these processes.
  const GPid pid = Spawn(args, dir_ + "/client-" + std::to_string(others_.size() + 2) + ".log");
  if (pid)
    others_.push_back(pid);
  return pid;
}

std::string ClientHarness::FocusedWindow() {
  std::string id = Run({"xdotool", "getwindowfocus"});
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r'))
    id.pop_back();
  return id;
}

void ClientHarness::OnChildExit(GPid, gint status, gpointer self) {
  auto* h = static_cast<ClientHarness*>(self);
  h->exited_ = true;
  // GLib removes a child watch source after its callback, so the id is forgotten here to keep the
  // destructor from removing it a second time.
  h->child_watch_ = 0;
  h->exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ClientHarness::Pump(int ms) {
  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(ms) * 1000;
  while (g_get_monotonic_time() < end) {
    // The iteration does not block, so the deadline is checked even when no source is ready; the 5
    // ms sleep keeps an idle loop from spinning.
    if (!g_main_context_iteration(nullptr, FALSE))
      g_usleep(5000);
  }
}

bool ClientHarness::WaitUntil(const std::function<bool()>& pred, int timeout_ms) {
  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeout_ms) * 1000;
  while (true) {
    // Tested before the deadline, so a timeout of 0 still checks once and a condition met during
    // the last pump counts. The pump of 100 ms can carry the wait slightly past timeout_ms.
    if (pred())
      return true;
    if (g_get_monotonic_time() >= end)
      return false;
    Pump(100);
  }
}

std::vector<XWindow> ClientHarness::FindWindowsOf(int pid, const std::string& title_pattern) {
  std::vector<XWindow> result;
  if (!pid)
    return result;
  // The name "." matches any non-empty title; the real pattern is applied below by TitleMatches.
  std::istringstream ids(Run({"xdotool", "search", "--pid", std::to_string(pid), "--name", "."}));
  std::string id;
  while (ids >> id) {
    std::string title = Run({"xdotool", "getwindowname", id});
    while (!title.empty() && (title.back() == '\n' || title.back() == '\r'))
      title.pop_back();
    if (!TitleMatches(title, title_pattern))
      continue;
    const std::string info = Run({"xwininfo", "-id", id});
    XWindow w;
    w.id = id;
    w.viewable = info.find("Map State: IsViewable") != std::string::npos;
    // Unmapped windows are left out, so a hidden window counts as absent for WaitForNoWindow.
    if (!w.viewable)
      continue;
    w.x = ReadIntAfter(info, "Absolute upper-left X:");
    w.y = ReadIntAfter(info, "Absolute upper-left Y:");
    w.width = ReadIntAfter(info, "Width:");
    w.height = ReadIntAfter(info, "Height:");
    w.title = title;
    result.push_back(w);
  }
  return result;
}

std::optional<XWindow> ClientHarness::FindWindow(const std::string& title_pattern) {
  std::vector<XWindow> windows = FindWindows(title_pattern);
  if (windows.empty())
    return std::nullopt;
  return windows.front();
}

// Unlike the search by title, this also returns a window that is not viewable and leaves its title
// empty. No value means xwininfo failed, as for a destroyed window.
std::optional<XWindow> ClientHarness::WindowById(const std::string& id) {
  int status = 0;
  const std::string info = Run({"xwininfo", "-id", id}, &status);
  if (status != 0 || info.empty())
    return std::nullopt;
  XWindow w;
  w.id = id;
  w.viewable = info.find("Map State: IsViewable") != std::string::npos;
  w.x = ReadIntAfter(info, "Absolute upper-left X:");
  w.y = ReadIntAfter(info, "Absolute upper-left Y:");
  w.width = ReadIntAfter(info, "Width:");
  w.height = ReadIntAfter(info, "Height:");
  return w;
}

std::optional<XWindow> ClientHarness::WaitForWindow(const std::string& title_pattern, int timeout_ms) {
  std::optional<XWindow> found;
  WaitUntil([&] { return (found = FindWindow(title_pattern)).has_value(); }, timeout_ms);
  return found;
}

bool ClientHarness::WaitForNoWindow(const std::string& title_pattern, int timeout_ms) {
  return WaitUntil([&] { return FindWindows(title_pattern).empty(); }, timeout_ms);
}

void ClientHarness::Click(int x, int y, int button) {
  // The coordinates are those of the whole screen, so callers add a window's x and y to a point
  // inside it.
  Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
  Pump(150);  // the hot state first, as a real pointer gives
  Run({"xdotool", "click", std::to_string(button)});
}

void ClientHarness::MoveWindow(const XWindow& window, int x, int y) {
  Run({"xdotool", "windowmove", window.id, std::to_string(x), std::to_string(y)});
}

bool ClientHarness::LauncherFollowsMove(const XWindow& launcher, int timeout_ms) {
  MoveWindow(launcher, launcher.x + 40, launcher.y + 30);
  return WaitUntil(
      [&] {
        // The window is looked up afresh on each try, and its x decides: a launcher at 100 has to
        // be found at 140.
        auto moved = FindWindow(kLauncherTitle);
        return moved && moved->x == launcher.x + 40;
      },
      timeout_ms);
}

std::string ClientHarness::Screenshot(const std::string& name) {
  const std::string path = dir_ + "/" + name + ".png";
  Run({"import", "-window", "root", path});
  return path;
}

int ClientHarness::CountColours(const std::string& png, int x, int y, int width, int height) {
  const std::string geometry =
      std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
  // "%k" is ImageMagick's count of unique colours. An area of 560 by 460 at 10,20 is written
  // "560x460+10+20". Output that is no number, such as none at all, gives 0.
  return std::atoi(Run({"convert", png, "-crop", geometry, "+repage", "-format", "%k", "info:"}).c_str());
}

std::vector<std::string> ClientHarness::Requests(const std::string& contains) {
  std::vector<std::string> result;
  if (!portal_)
    return result;  // not started yet
  for (const demo::Request& r : portal_->requests()) {
    // A request reads as site name, space, path, and "?query" only when there is a query; contains
    // is matched against that whole line, so it may span the parts. An empty string matches every
    // request.
    std::string line = std::string(demo::SiteName(r.site)) + " " + r.path + (r.query.empty() ? "" : "?" + r.query);
    if (line.find(contains) != std::string::npos)
      result.push_back(line);
  }
  return result;
}

bool ClientHarness::WaitForReports(const std::string& event, size_t count, int timeout_ms) {
  return WaitUntil([&] { return Reports(event).size() >= count; }, timeout_ms);
}

std::string ClientHarness::ReportDetail(const std::string& event, bool last) {
  const auto reports = Reports(event);
  if (reports.empty())
    return "";
  const std::string& report = last ? reports.back() : reports.front();
  const size_t at = report.find("&detail=");
  // 8 is the length of "&detail=". Everything behind it is returned as it stands, including
  // further parameters if any follow.
  return at == std::string::npos ? "" : report.substr(at + 8);
}

namespace {

// A file that does not exist yet gives no lines, so callers can poll before the browser script has
// first run.
std::vector<std::string> LinesOf(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<std::string> ClientHarness::OpenedInBrowser() { return LinesOf(dir_ + "/opened.txt"); }

std::vector<std::string> ClientHarness::BrowserSessionBusAddresses() { return LinesOf(dir_ + "/browser-bus.txt"); }

std::vector<std::map<std::string, std::string>> ClientHarness::BrowserEnvironments() {
  // Each start wrote its "NAME=value" entries, each ending in a NUL, and one more NUL.
  std::vector<std::map<std::string, std::string>> result;
  std::ifstream in(dir_ + "/browser-env.bin", std::ios::binary);
  std::map<std::string, std::string> current;
  for (std::string entry; std::getline(in, entry, '\0');) {
    // An empty entry is the extra NUL that closes one start's record. A record still being written
    // has no such end and is not returned.
    if (entry.empty()) {
      result.push_back(std::move(current));
      current.clear();
      continue;
    }
    const size_t equals = entry.find('=');
    // Split at the first "=", so a value may contain more of them: "A=b=c" gives "A" the value
    // "b=c".
    if (equals != std::string::npos)
      current[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  return result;
}

int ClientHarness::WaitForExit(int timeout_ms) {
  if (!WaitUntil([this] { return exited_; }, timeout_ms))
    return -1;
  return exit_status_;
}

namespace {

// The ids of the running processes for which keep(pid) is true.
std::vector<int> ProcessesWhere(const std::function<bool(int pid)>& keep) {
  std::vector<int> pids;
  GDir* proc = g_dir_open("/proc", 0, nullptr);
  if (!proc)
    return pids;
  while (const char* name = g_dir_read_name(proc)) {
    const int pid = std::atoi(name);
    // atoi gives 0 for names that are not numbers, such as "self", so only process directories
    // pass.
    if (pid > 0 && keep(pid))
      pids.push_back(pid);
  }
  g_dir_close(proc);
  return pids;
}

}  // namespace

namespace {

// The parent of a process, 0 when it cannot be read.
int ParentOf(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The parent id is the second field after the command's closing bracket.
  const size_t close = line.rfind(')');
  if (close == std::string::npos)
    return 0;
  // The command may itself hold spaces and brackets, hence the search for the last one. In "12 (a
  // b) S 7", skipping the bracket and the space leaves "S 7": state S, parent 7.
  std::istringstream fields(line.substr(close + 2));
  std::string state;
  int ppid = 0;
  fields >> state >> ppid;
  return ppid;
}

std::string CommOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

std::vector<int> ClientHarness::Children() {
  return ProcessesWhere([this](int pid) { return ParentOf(pid) == pid_; });
}

// Walks down from root, without including it. With 11 a child of 10 and 12 a child of 11, root 10
// gives 11 and 12. A process whose parent has ended is attached elsewhere by the kernel and is no
// longer reached.
std::vector<int> ClientHarness::DescendantsOf(int root) {
  std::vector<int> found;
  std::vector<int> parents{root};
  // The ids are listed once, so a process started during the walk is missed; one that ends
  // meanwhile reads as parent 0 and drops out.
  const std::vector<int> all = ProcessesWhere([](int) { return true; });
  while (!parents.empty()) {
    const int parent = parents.back();
    parents.pop_back();
    for (int pid : all) {
      if (pid != root && ParentOf(pid) == parent) {
        found.push_back(pid);
        parents.push_back(pid);
      }
    }
  }
  return found;
}

std::vector<int> ClientHarness::WebProcesses() {
  std::vector<int> result;
  for (int pid : DescendantsOf(pid_)) {
    // comm holds at most 15 characters.
    if (CommOf(pid).rfind("WebKitWebProces", 0) == 0)
      result.push_back(pid);
  }
  return result;
}

// Looks at the whole machine, not just the client's descendants. The match is exact, and the
// kernel cuts these names to 15 characters, so a longer name has to be given in its cut form.
std::vector<int> ClientHarness::ProcessesNamed(const std::string& comm) {
  return ProcessesWhere([&comm](int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string line;
    return std::getline(in, line) && line == comm;
  });
}

std::optional<std::string> ClientHarness::EnvironmentOf(int pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  // With the "=" included, asking for "HOME" does not match "HOMEPAGE=x". A variable set to
  // nothing gives an empty string, an absent one no value.
  const std::string prefix = name + "=";
  for (std::string entry; std::getline(in, entry, '\0');) {
    if (entry.compare(0, prefix.size(), prefix) == 0)
      return entry.substr(prefix.size());
  }
  return std::nullopt;
}

bool ClientHarness::ProcessAlive(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line))
    return false;
  const size_t close = line.rfind(')');
  // The state letter stands two characters behind the bracket. Z is a zombie, which has ended and
  // merely waits to be reaped, so it counts as not alive.
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

// Holds the output of every start of the main client in this directory, since Launch reuses the
// one log; extra clients have logs of their own.
std::string ClientHarness::ClientLog() const {
  gchar* contents = nullptr;
  if (!g_file_get_contents((dir_ + "/client.log").c_str(), &contents, nullptr, nullptr))
    return "(no log)";
  std::string text = contents;
  g_free(contents);
  return text;
}

void ClientOnOwnDisplay::SetUp() {
  if (!HaveDisplay())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ASSERT_FALSE(display_.name().empty()) << "cannot start Xvfb";
  setenv("DISPLAY", display_.name().c_str(), 1);
  // This entry makes Start keep the fixture's display instead of creating one; the setenv before
  // it serves the X tools that this process runs.
  client_.SetEnv("DISPLAY", display_.name());
  client_.SetConfig(std::string("[mrvn]\nuid=10001\nfilename=demo\n[client]\nportal_host={portal}\n"
                                "pay_host={pay}\ngame_host={game}\n") +
                    (GetParam() ? "offscreen=1\n" : ""));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Runs through the shell, so the caller must quote its arguments. Only standard output is
// returned, without trailing newlines and spaces; a command that cannot be run gives an empty
// string.
std::string CommandOutput(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), p))
      out += buffer;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
    out.pop_back();
  return out;
}

// Gives the pixel as red, green and blue hex digits; cutting to six drops an alpha part, so
// "FF0000FF" becomes "FF0000". The path stands in single quotes and must not contain one.
std::string PixelOf(const std::string& png, int x, int y) {
  return CommandOutput("convert '" + png + "' -format '%[hex:p{" + std::to_string(x) + "," + std::to_string(y) +
                       "}]' info:")
      .substr(0, 6);
}

}  // namespace test
