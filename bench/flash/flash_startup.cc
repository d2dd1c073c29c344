// Times Flash content the way a player meets it: the page host (the client's
// start-up with one browser window) loads a page with a movie from a server
// here on 127.0.0.1, and the screen is read until the movie's colours show.
// Reports, per start of the host in the same folder (so the second and later
// starts find the caches the first one left): the seconds from the page's load
// end to the movie's first frame on screen, and the proportional set size
// (PSS) of the host and every process under it once the movie shows, or 10 s
// after load end with plug-in content blocked.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/flash_startup [--runs 5] [--block-plugins]
//       [--renderer webgl|wgpu-webgl|canvas] [--no-flash-page] [--host PATH]
//
// --renderer makes the page ask the runtime for one renderer (its default
// order otherwise) to see what renderer start-up costs.
// --no-flash-page serves a page like the login page instead (a form, a frame
// and a script, no movie) and reports the seconds from the host's start to the
// page's load end, the page's own load time (navigation start to load event
// end) and the web process's PSS 3 s after load end: what Flash support costs
// pages that have no Flash (compare with --block-plugins).
// --host runs another build of the page host (to compare two builds back to back).
//
// Environment variables of the run (JSC_*, WEBKIT_*) reach the engine's processes.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "flash_bench_env.h"

#include "swf_writer.h"

namespace {

constexpr uint32_t kStage = 0x2040A0;
constexpr uint32_t kShape = 0xFFD020;

std::string renderer;
bool no_flash_page = false;

constexpr char kPlainPage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>login</title>
<style>body{margin:0;font:14px sans-serif;background:#eef}form{margin:40px auto;width:260px}input{display:block;margin:8px 0;width:100%}</style>
<script>var hasFlash = !!navigator.plugins["Shockwave Flash"];</script></head>
<body><form><input name="user" placeholder="account"><input name="password" type="password" placeholder="password">
<label><input type="checkbox" name="remember"> remember</label><button type="button">Log in</button></form>
<iframe src="/notice" style="border:0;width:260px;height:60px"></iframe>
<script>addEventListener("load", function () { setTimeout(function () {
  var t = performance.timing; document.title = "timing " + (t.loadEventEnd - t.navigationStart); }, 0); });</script>
</body></html>)";

// Milliseconds from the page's navigation start to the steps of the runtime's
// start, reported through the title: the page's load event, the loader added
// by the engine's stub, the player element in the page, the WebAssembly
// module's compilation asked for and done, the movie's metadata (the player
// built and the movie read).
constexpr char kPhases[] = R"(<script>(function () {
  var marks = {}, names = [];
  function mark(name) {
    if (name in marks) return;
    marks[name] = Math.round(performance.now());
    names.push(name);
    document.title = "phases " + names.map(function (n) { return n + "=" + marks[n]; }).join(" ");
  }
  var streaming = WebAssembly.instantiateStreaming;
  WebAssembly.instantiateStreaming = function () {
    mark("compile");
    return streaming.apply(this, arguments).then(function (result) { mark("compiled"); return result; });
  };
  addEventListener("load", function () { mark("load"); });
  document.addEventListener("loadedmetadata", function () { mark("metadata"); }, true);
  new MutationObserver(function () {
    if (document.querySelector("script[src^='morvane-flash']")) mark("loader");
    if (document.querySelector("ruffle-embed")) mark("element");
  }).observe(document, { childList: true, subtree: true });
})();</script>)";

void Serve(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer) {
  static const std::string movie = [] {
    swf::Movie m;
    m.width = 320;
    m.height = 240;
    m.background = kStage;
    m.shapes.push_back({40, 30, 100, 80, kShape});
    m.frames.push_back({{1, 1, 0, 0}});
    return swf::WriteMovie(m);
  }();
  static const std::string page =
      "<!DOCTYPE html><html><body style='margin:0;background:#fff'>" + std::string(kPhases) +
      (renderer.empty() ? std::string()
                        : "<script>if (window.RufflePlayer) RufflePlayer.config.preferredRenderer = '" + renderer +
                              "';</script>") +
      "<embed src='/movie.swf' type='application/x-shockwave-flash' width='320' height='240'></body></html>";
  const bool swf = std::strcmp(path, "/movie.swf") == 0;
  static const std::string plain = kPlainPage;
  static const std::string notice = "<!DOCTYPE html><html><body>Server notice</body></html>";
  const std::string& body =
      swf ? movie : !no_flash_page ? page : std::strcmp(path, "/notice") == 0 ? notice : plain;
  soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
  soup_server_message_set_response(msg, swf ? "application/x-shockwave-flash" : "text/html", SOUP_MEMORY_COPY,
                                   body.data(), body.size());
}

using flash_bench::Pump;

bool Near(const guchar* p, uint32_t rgb) {
  return std::abs(p[0] - static_cast<int>((rgb >> 16) & 0xFF)) <= 8 &&
         std::abs(p[1] - static_cast<int>((rgb >> 8) & 0xFF)) <= 8 && std::abs(p[2] - static_cast<int>(rgb & 0xFF)) <= 8;
}

// Whether the movie's stage and shape show at the screen's top-left corner.
bool MovieShown(const std::string& shot) {
  gchar* argv[] = {const_cast<gchar*>("import"), const_cast<gchar*>("-window"), const_cast<gchar*>("root"),
                   const_cast<gchar*>("-crop"), const_cast<gchar*>("320x240+0+0"),
                   const_cast<gchar*>(shot.c_str()), nullptr};
  gint status = 0;
  if (!g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, &status, nullptr))
    return false;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(shot.c_str(), nullptr);
  if (!pixbuf)
    return false;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guchar* data = gdk_pixbuf_get_pixels(pixbuf);
  const bool shown = gdk_pixbuf_get_width(pixbuf) >= 320 && Near(data + 200 * stride + 300 * channels, kStage) &&
                     Near(data + 70 * stride + 90 * channels, kShape);
  g_object_unref(pixbuf);
  return shown;
}

int ParentOf(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos)
    return -1;
  std::istringstream rest(text.substr(close + 2));
  std::string state;
  int parent = -1;
  rest >> state >> parent;
  return parent;
}

// PSS in KiB of a process and all processes under it.
long TreePss(int root) {
  std::vector<int> tree = {root};
  GDir* proc = g_dir_open("/proc", 0, nullptr);
  std::vector<std::pair<int, int>> links;
  for (const char* name = proc ? g_dir_read_name(proc) : nullptr; name; name = g_dir_read_name(proc)) {
    if (std::all_of(name, name + std::strlen(name), ::isdigit))
      links.push_back({std::atoi(name), ParentOf(std::atoi(name))});
  }
  if (proc)
    g_dir_close(proc);
  for (size_t i = 0; i < tree.size(); ++i) {
    for (const auto& [pid, parent] : links) {
      if (parent == tree[i])
        tree.push_back(pid);
    }
  }
  long total = 0;
  for (int pid : tree) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    std::string unit;
    while (rollup >> key) {
      if (key == "Pss:") {
        rollup >> value >> unit;
        total += value;
        break;
      }
      std::getline(rollup, unit);
    }
  }
  return total;
}

// PSS in KiB of the web processes under root.
long WebProcessPss(int root) {
  long total = 0;
  GDir* proc = g_dir_open("/proc", 0, nullptr);
  for (const char* name = proc ? g_dir_read_name(proc) : nullptr; name; name = g_dir_read_name(proc)) {
    if (!std::all_of(name, name + std::strlen(name), ::isdigit))
      continue;
    const int pid = std::atoi(name);
    int up = pid;
    while (up > 1 && up != root)
      up = ParentOf(up);
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string command;
    std::getline(comm, command);
    if (up == root && command.rfind("WebKitWebProces", 0) == 0)
      total += TreePss(pid);
  }
  if (proc)
    g_dir_close(proc);
  return total;
}

struct RunResult {
  double first_frame = -1;  // seconds from load end; -1: never
  double load_end = -1;     // seconds from the host's start
  double page_load = -1;    // seconds from the page's navigation start to its load event's end
  std::string phases;       // the page's last "phases" title
  long pss_kib = 0;
  long web_pss_kib = 0;
};

RunResult RunOnce(const std::string& host, const std::string& dir, const std::string& url, bool block) {
  std::vector<std::string> args = {host, url, "--seconds", "120"};
  if (block)
    args.push_back("--block-plugins");
  RunResult result;
  flash_bench::HostProcess process(dir, std::move(args));
  if (!process.IsRunning())
    return result;
  const gint64 started = g_get_monotonic_time();
  gint64 load_end = 0;
  const gint64 give_up = g_get_monotonic_time() + 90 * G_USEC_PER_SEC;
  // The host's report lines so far: its load end, and the titles the page sets.
  auto read_lines = [&] {
    process.ReadLines([&](gchar* line) {
      if (!load_end && g_str_has_prefix(line, "load end"))
        load_end = g_get_monotonic_time();
      if (g_str_has_prefix(line, "title timing "))
        result.page_load = std::atof(line + 13) / 1000.0;
      if (g_str_has_prefix(line, "title phases "))
        result.phases = g_strstrip(line + 13);
    });
  };
  while (!load_end && g_get_monotonic_time() < give_up) {
    read_lines();
    Pump(2);
  }
  if (load_end)
    result.load_end = static_cast<double>(load_end - started) / G_USEC_PER_SEC;
  const std::string shot = dir + "/shot.png";
  if (no_flash_page) {
    Pump(3000);
    read_lines();
  } else if (block) {
    Pump(10000);
  } else {
    while (load_end && g_get_monotonic_time() < give_up) {
      if (MovieShown(shot)) {
        result.first_frame = static_cast<double>(g_get_monotonic_time() - load_end) / G_USEC_PER_SEC;
        break;
      }
      Pump(20);
    }
    Pump(1000);
    read_lines();
  }
  result.pss_kib = TreePss(process.pid());
  result.web_pss_kib = WebProcessPss(process.pid());
  return result;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  bool block = false;
  std::string host_binary = FLASH_PAGE_HOST;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--block-plugins") == 0)
      block = true;
    else if (std::strcmp(argv[i], "--renderer") == 0 && i + 1 < argc)
      renderer = argv[++i];
    else if (std::strcmp(argv[i], "--no-flash-page") == 0)
      no_flash_page = true;
    else if (std::strcmp(argv[i], "--host") == 0 && i + 1 < argc)
      host_binary = argv[++i];
  }
  SoupServer* server = nullptr;
  const std::string url = flash_bench::ServePage(Serve, &server);
  const std::string dir = flash_bench::MakeRunnableTree(host_binary);
  if (dir.empty())
    return 1;
  const std::string host = dir + "/morvane";

  std::vector<double> later, later_load, later_page, later_web;
  for (int run = 1; run <= runs + 1; ++run) {
    const RunResult r = RunOnce(host, dir, url, block);
    if (no_flash_page)
      std::printf(
          "start %d%s: load end %.3f s after start, page load %.3f s, web process PSS %.1f MiB, tree PSS %.1f MiB\n",
          run, run == 1 ? " (empty caches)" : "", r.load_end, r.page_load, r.web_pss_kib / 1024.0,
          r.pss_kib / 1024.0);
    else
      std::printf("start %d%s: first frame %.2f s after load end, PSS %.1f MiB (web process %.1f MiB); ms: %s\n",
                  run, run == 1 ? " (empty caches)" : "", r.first_frame, r.pss_kib / 1024.0, r.web_pss_kib / 1024.0,
                  r.phases.c_str());
    std::fflush(stdout);
    if (run > 1) {
      later.push_back(r.first_frame);
      later_load.push_back(r.load_end);
      later_page.push_back(r.page_load);
      later_web.push_back(r.web_pss_kib / 1024.0);
    }
  }
  if (no_flash_page)
    std::printf("median of starts 2..%d: load end %.3f s after start, page load %.3f s, web process PSS %.1f MiB\n",
                runs + 1, Median(later_load), Median(later_page), Median(later_web));
  else
    std::printf("median of starts 2..%d: %.2f s\n", runs + 1, Median(later));
  const std::string cleanup = "rm -rf '" + dir + "'";
  if (std::system(cleanup.c_str()) != 0)
    return 1;
  soup_server_disconnect(server);
  g_object_unref(server);
  return 0;
}
