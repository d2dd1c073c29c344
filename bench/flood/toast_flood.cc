// How a page's toast flood weighs on the client. The real client runs against
// a login page that, 3 s after its load, calls "ShowMessageBox" N times at
// once (or once with a text of M MiB). Every 250 ms the launcher is moved and
// the time until the login window has followed it is taken: the client's UI
// thread moves it, so this is the time the client takes to answer the player.
// Also the client's resident memory before the flood, at its highest, and
// 3 s after the page has had every answer.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-release/bench/bench_toast_flood [--calls 3000] [--text-mib 0]
//
// Goals: the login window follows within 0.2 s during the flood; the client
// ends within 50 MB of where it was.
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "client_harness.h"
#include "flood_script.h"

namespace {

using demo::Site;
using test::ClientHarness;
using test::XWindow;

constexpr int kLoginX = 415;
constexpr int kMoveEveryMs = 250;
constexpr int kGiveUpMs = 5000;

double RssMiB(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0)
      return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

std::string FloodPage(int calls, int text_mib) {
  const std::string text = text_mib > 0 ? "'x'.repeat(" + std::to_string(text_mib) + " << 20)" : "'toast ' + i";
  return demo::Page("Morvane 登录", "",
                    "<h1>flood</h1><div id='status'></div><script>report('login-loaded', '');" +
                        test::BridgeFloodScript(calls, text, 3000) + "</script>");
}

struct Latencies {
  std::vector<double> ms;
  void Print(const char* what) {
    if (ms.empty()) {
      std::printf("%-22s no samples\n", what);
      return;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-22s n=%-3zu median %6.1f ms  p90 %6.1f ms  max %6.1f ms\n", what, ms.size(), ms[ms.size() / 2],
                ms[ms.size() * 9 / 10], ms.back());
  }
};

}  // namespace

int main(int argc, char** argv) {
  int calls = 3000, text_mib = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--calls"))
      calls = std::max(1, std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--text-mib"))
      text_mib = std::max(0, std::atoi(argv[i + 1]));
  }
  if (text_mib > 0 && calls == 3000)
    calls = 1;
  ClientHarness client;
  client.AddRoute(Site::kPortal, "/game/s/wdAccess/", [calls, text_mib](const demo::Request&, demo::Response* out) {
    out->body = FloodPage(calls, text_mib);
  });
  if (!client.Start())
    return 1;
  auto launcher = client.WaitForWindow("^Morvane$");
  auto login = client.WaitForWindow("登录");
  if (!launcher || !login || !client.WaitUntil([&] { return !client.Requests("login-loaded").empty(); }, 20000)) {
    std::fprintf(stderr, "the client did not come up:\n%s\n", client.ClientLog().c_str());
    return 1;
  }
  client.Pump(1000);
  const double before = RssMiB(client.pid());
  double peak = before;
  Latencies quiet, flooded;
  int step = 0;
  gint64 answered_at = 0, flood_at = 0;
  const gint64 start = g_get_monotonic_time();
  while (g_get_monotonic_time() - start < 180 * G_USEC_PER_SEC) {
    const bool flooding = !client.Requests("event=flood-start").empty();
    if (flooding && !flood_at)
      flood_at = g_get_monotonic_time();
    if (!answered_at && !client.Requests("event=answers").empty())
      answered_at = g_get_monotonic_time();
    if (answered_at && g_get_monotonic_time() - answered_at > 3 * G_USEC_PER_SEC)
      break;
    // Pass 1: move the launcher to and fro.
    const int x = launcher->x + ((step++ % 2) ? 40 : -40);
    const gint64 moved = g_get_monotonic_time();
    client.MoveWindow(*launcher, x, launcher->y);
    // Pass 2: wait for the login window to follow.
    double latency = kGiveUpMs;
    while (g_get_monotonic_time() - moved < kGiveUpMs * 1000) {
      auto now = client.WindowById(login->id);
      if (now && now->x == x + kLoginX) {
        latency = (g_get_monotonic_time() - moved) / 1000.0;
        break;
      }
      client.Pump(1);
    }
    (flooding && !answered_at ? flooded : quiet).ms.push_back(latency);
    peak = std::max(peak, RssMiB(client.pid()));
    client.Pump(kMoveEveryMs);
  }
  const double after = RssMiB(client.pid());
  const auto answers = client.Requests("event=answers");
  std::printf("flood: %d call(s)%s; answered \"Success.\": %s\n", calls,
              text_mib ? (" of " + std::to_string(text_mib) + " MiB").c_str() : "",
              answers.empty() ? "(no answer)" : answers.front().substr(answers.front().rfind('=') + 1).c_str());
  if (flood_at && answered_at)
    std::printf("from the flood's start to the last answer: %.1f s\n", (answered_at - flood_at) / 1e6);
  quiet.Print("login follows, quiet:");
  flooded.Print("login follows, flood:");
  std::printf("client RSS: before %.1f MiB, peak %.1f MiB, 3 s after %.1f MiB (after - before %+.1f MiB)\n", before,
              peak, after, after - before);
  return 0;
}
