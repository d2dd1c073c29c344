#pragma once
// What the Flash benchmarks share: a page server on loopback, a loop pump,
// and a folder laid out like the runnable tree for the page host.
//
//   SoupServer* server = nullptr;
//   const std::string url = ServePage(Serve, &server);   // ".../page"
//   const std::string dir = MakeRunnableTree(host_binary);
//   if (dir.empty()) return 1;
//   ... run dir + "/morvane" on url ...

#include <glib.h>
#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <vector>

namespace flash_bench {

// Serves every path with serve on a free loopback port; the URL of "/page".
// *out is the server, for the caller to disconnect and unref.
inline std::string ServePage(SoupServerCallback serve, SoupServer** out) {
  SoupServer* server = soup_server_new(nullptr, nullptr);
  *out = server;
  soup_server_add_handler(server, nullptr, serve, nullptr, nullptr);
  soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
  GSList* uris = soup_server_get_uris(server);
  char* base = g_uri_to_string(static_cast<GUri*>(uris->data));
  const std::string url = std::string(base) + "page";
  g_free(base);
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return url;
}

// Runs the default main loop for milliseconds.
inline void Pump(int milliseconds) {
  const gint64 end = g_get_monotonic_time() + milliseconds * 1000;
  do {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(5000);
  } while (g_get_monotonic_time() < end);
}

// A new folder like the runnable tree: host_binary copied as "morvane", cef/
// and the SWF runtime's plug-in folder linked from dist/. "" on failure.
inline std::string MakeRunnableTree(const std::string& host_binary) {
  gchar* made = g_dir_make_tmp("morvane-flash-bench-XXXXXX", nullptr);
  if (!made)
    return "";
  const std::string dir = made;
  g_free(made);
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(host_binary.c_str(), &contents, &length, nullptr))
    return "";
  const std::string host = dir + "/morvane";
  g_file_set_contents(host.c_str(), contents, static_cast<gssize>(length), nullptr);
  g_free(contents);
  g_chmod(host.c_str(), 0755);
  g_mkdir((dir + "/plugins").c_str(), 0755);
  if (symlink(MORVANE_DIST_DIR "/cef", (dir + "/cef").c_str()) != 0 ||
      symlink(MORVANE_DIST_DIR "/plugins/pepflashplayer32_29_0_0_171",
              (dir + "/plugins/pepflashplayer32_29_0_0_171").c_str()) != 0)
    return "";
  return dir;
}

// The page host started in dir with args (the program first), its standard
// output read line by line without blocking; it is ended (SIGTERM) with the
// object.
class HostProcess {
 public:
  HostProcess(const std::string& dir, std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    gint out_fd = -1;
    if (!g_spawn_async_with_pipes(dir.c_str(), argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                  &pid_, nullptr, &out_fd, nullptr, nullptr))
      return;
    out_ = g_io_channel_unix_new(out_fd);
    g_io_channel_set_close_on_unref(out_, TRUE);
    g_io_channel_set_flags(out_, G_IO_FLAG_NONBLOCK, nullptr);
  }
  ~HostProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      g_spawn_close_pid(pid_);
    }
    if (out_)
      g_io_channel_unref(out_);
  }
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  bool IsRunning() const { return pid_ > 0; }
  GPid pid() const { return pid_; }
  // Hands each whole line written since the last call to on_line.
  template <typename OnLine>
  void ReadLines(OnLine on_line) {
    gchar* line = nullptr;
    while (out_ && g_io_channel_read_line(out_, &line, nullptr, nullptr, nullptr) == G_IO_STATUS_NORMAL && line) {
      on_line(line);
      g_free(line);
    }
  }

 private:
  GPid pid_ = 0;
  GIOChannel* out_ = nullptr;
};

}  // namespace flash_bench
