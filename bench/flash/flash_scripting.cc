// Round trips page -> movie -> page through ExternalInterface: the page calls
// the scripted test movie's echo(text) callback, the movie returns the text,
// and the call returns it to the page. The page host (the client's start-up
// with one browser window) shows a page served here on 127.0.0.1; the page
// times each call with performance.now() once the movie is ready, after an
// untimed warm-up, and reports p50 and p99 per payload size in its title.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build-release/bench/flash_scripting [--calls 2000]
//       [--sizes 16,1024,65536] [--host PATH]
//
// The payload is a string of ASCII characters of the given length, as the
// page bridge's benchmark (bench_bridge) sends, so the two can be read side by side.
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
#include <string>
#include <utility>
#include <vector>

#include "flash_bench_env.h"

#include "script_movie.h"

namespace {

int calls = 2000;
std::string sizes = "16,1024,65536";

// Each size: `calls` untimed calls, then `calls` timed ones. The page is
// served cross-origin isolated (the headers in Serve), where the engine's
// performance.now() steps by tens of microseconds instead of a millisecond;
// the page measures the step and reports it beside the figures.
constexpr char kPage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>bench</title></head>
<body style="margin:0;background:#fff">
<embed id="movie" src="/script.swf" type="application/x-shockwave-flash" width="320" height="240">
<script>
var CALLS = %CALLS%, SIZES = [%SIZES%];
function pageAdd(a, b) { return a + b; }
function percentile(sorted, p) { return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))]; }
function clockStep() {
  var step = Infinity;
  for (var i = 0; i < 200; i++) {
    var a = performance.now(), b;
    while ((b = performance.now()) === a) {}
    step = Math.min(step, b - a);
  }
  return step;
}
function movieReady() {
  setTimeout(function () {
    var movie = document.getElementById("movie"), out = ["step=" + (clockStep() * 1000).toFixed(1), "isolated=" + window.crossOriginIsolated];
    SIZES.forEach(function (size) {
      var text = new Array(size + 1).join("x"), times = [], i;
      for (i = 0; i < CALLS; i++) if (movie.echo(text) !== text) { out.push(size + ":wrong"); return; }
      for (i = 0; i < CALLS; i++) {
        var start = performance.now();
        movie.echo(text);
        times.push((performance.now() - start) * 1000);
      }
      times.sort(function (a, b) { return a - b; });
      out.push(size + ":" + percentile(times, 0.5).toFixed(1) + "," + percentile(times, 0.99).toFixed(1));
    });
    document.title = "result " + out.join(" ");
  }, 0);
}
</script></body></html>)";

void Serve(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer) {
  static const std::string movie = flash_test::ScriptedMovie();
  std::string page = kPage;
  page.replace(page.find("%CALLS%"), 7, std::to_string(calls));
  page.replace(page.find("%SIZES%"), 7, sizes);
  const bool swf = std::strcmp(path, "/script.swf") == 0;
  const std::string& body = swf ? movie : page;
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  soup_message_headers_append(headers, "Cross-Origin-Opener-Policy", "same-origin");
  soup_message_headers_append(headers, "Cross-Origin-Embedder-Policy", "require-corp");
  soup_message_headers_append(headers, "Cross-Origin-Resource-Policy", "same-origin");
  soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
  soup_server_message_set_response(msg, swf ? "application/x-shockwave-flash" : "text/html; charset=utf-8",
                                   SOUP_MEMORY_COPY, body.data(), body.size());
}

using flash_bench::Pump;

// Runs the host on url until the page reports; the report, or "" after 10 minutes.
std::string RunOnce(const std::string& host, const std::string& dir, const std::string& url) {
  flash_bench::HostProcess process(dir, {host, url, "--seconds", "600"});
  if (!process.IsRunning())
    return {};
  std::string result;
  const gint64 give_up = g_get_monotonic_time() + 600 * G_USEC_PER_SEC;
  while (result.empty() && g_get_monotonic_time() < give_up) {
    process.ReadLines([&](gchar* line) {
      if (g_str_has_prefix(line, "title result "))
        result = g_strstrip(line + 13);
    });
    Pump(20);
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::string host_binary = FLASH_PAGE_HOST;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--calls") == 0 && i + 1 < argc)
      calls = std::max(10, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc)
      sizes = argv[++i];
    else if (std::strcmp(argv[i], "--host") == 0 && i + 1 < argc)
      host_binary = argv[++i];
  }
  for (char c : sizes) {
    if (!g_ascii_isdigit(c) && c != ',') {
      std::fprintf(stderr, "--sizes takes numbers separated by commas\n");
      return 2;
    }
  }
  SoupServer* server = nullptr;
  const std::string url = flash_bench::ServePage(Serve, &server);
  const std::string dir = flash_bench::MakeRunnableTree(host_binary);
  if (dir.empty())
    return 1;
  const std::string host = dir + "/morvane";

  const std::string report = RunOnce(host, dir, url);
  int code = 0;
  if (report.empty()) {
    std::fprintf(stderr, "the page never reported\n");
    code = 1;
  } else {
    // "step=S SIZE:P50,P99 ..." in microseconds.
    gchar** fields = g_strsplit(report.c_str(), " ", -1);
    bool header = false;
    for (gchar** field = fields; *field; ++field) {
      if (g_str_has_prefix(*field, "step="))
        std::printf("page clock step %s us; %d calls per size\n", *field + 5, calls);
      else if (g_str_has_prefix(*field, "isolated="))
        std::printf("page cross-origin isolated: %s\n", *field + 9);
      else if (const char* colon = std::strchr(*field, ':'); colon && std::strchr(colon, ',')) {
        if (!std::exchange(header, true))
          std::printf("%10s %12s %12s\n", "payload", "p50 us", "p99 us");
        std::printf("%9.*s B %12.*s %12s\n", static_cast<int>(colon - *field), *field,
                    static_cast<int>(std::strchr(colon, ',') - colon - 1), colon + 1, std::strchr(colon, ',') + 1);
      } else
        std::printf("%s\n", *field);
    }
    g_strfreev(fields);
  }
  const std::string cleanup = "rm -rf '" + dir + "'";
  if (std::system(cleanup.c_str()) != 0)
    code = 1;
  soup_server_disconnect(server);
  g_object_unref(server);
  return code;
}
