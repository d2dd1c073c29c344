// Removed frames are released: a login page that creates and removes 100
// iframes of 4 MiB each (every one with the bridge, a registered page
// function and a pending call) leaves the client's web process within 1.5
// times what a bare WebKitGTK view's web process keeps on the same page.
// Both are measured the same way: the least proportional set size from /proc
// over the 40 s after the page has made the collector run, while the
// allocators give memory back.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client_harness.h"

namespace {

using demo::Site;
using test::ClientHarness;

constexpr int kFrames = 100;
constexpr int kFrameMiB = 4;
// After the page's last report: the allocators give back memory that has
// stayed free for a while (the client keeps it 10 s and looks every 10 s, see
// allocator_tuning.cc), later on a busy machine.
constexpr int kSettleMs = 40000;

// The frames' page: 4 MiB of script data, the bridge used as a page uses it.
std::string FramePage() {
  return "<!DOCTYPE html><html><body><script>"
         "window.big = new Uint8Array(" + std::to_string(kFrameMiB) + " * 1024 * 1024).fill(7);"
         "if (window.NimCefWebInstance) {"
         "  NimCefWebInstance.register('frameFunction', function () { return {size: window.big.length}; });"
         "  NimCefWebInstance.call('NoSuchFunction', function () { window.answered = true; });"
         "}"
         "</script></body></html>";
}

// The page that makes and removes the frames one after another, then makes
// garbage so the collector runs, and reports each stage to its server.
std::string ChurnPage() {
  return demo::Page(
      "Morvane 登录", "",
      "<h1>frames</h1><script>report('login-loaded', location.search);"
      "var made = 0;"
      "function next() {"
      "  if (made === " + std::to_string(kFrames) + ") { settle(); return; }"
      "  var frame = document.createElement('iframe');"
      "  frame.onload = function () { setTimeout(function () { frame.remove(); frame = null; made++; next(); }, 20); };"
      "  frame.src = '/game/s/frame/' + made;"
      "  document.body.appendChild(frame);"
      "}"
      "function settle() {"
      "  report('frames-removed', String(made));"
      "  var rounds = 0;"
      "  var timer = setInterval(function () {"
      "    for (var i = 0; i < 16; i++) new ArrayBuffer(4 * 1024 * 1024);"
      "    if (++rounds === 10) { clearInterval(timer); report('frames-settled', ''); }"
      "  }, 200);"
      "}"
      "window.addEventListener('load', function () { setTimeout(next, 300); });"
      "</script>");
}

// Proportional set size in KiB (shared pages split among their users).
long PssKiB(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Pss:", 0) == 0)
      return std::atol(line.c_str() + 4);
  }
  return 0;
}

long RssKiB(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0)
      return std::atol(line.c_str() + 6);
  }
  return 0;
}

// The web process of those below root that uses the most memory: the page's.
int PageProcess(int root) {
  int best = 0;
  for (int pid : ClientHarness::DescendantsOf(root)) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("WebKitWebProces", 0) == 0 && (!best || RssKiB(pid) > RssKiB(best)))
      best = pid;
  }
  return best;
}

struct Figures {
  long pss_kib = 0, rss_kib = 0;
};

// What the page's process keeps: the least it holds while the collector and
// the allocators settle (kSettleMs, sampled every half second), so that a
// collection that a busy machine delays does not count as memory kept.
Figures SettledFigures(ClientHarness& client, int root) {
  Figures least;
  for (int waited = 0; waited < kSettleMs; waited += 500) {
    client.Pump(500);
    const int page = PageProcess(root);
    if (!page)
      continue;
    const Figures now{PssKiB(page), RssKiB(page)};
    if (now.pss_kib > 0 && (least.pss_kib == 0 || now.pss_kib < least.pss_kib))
      least = now;
  }
  return least;
}

TEST(FrameRelease, RemovedFramesLeaveTheWebProcessWithinOneAndAHalfTimesABareView) {
  if (!std::getenv("DISPLAY"))
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  ClientHarness client;
  client.AddRoute(Site::kPortal, "/game/s/wdAccess/", [](const demo::Request&, demo::Response* out) {
    out->body = ChurnPage();
  });
  client.AddRoute(Site::kPortal, "/game/s/frame/", [](const demo::Request&, demo::Response* out) {
    out->body = FramePage();
  });
  ASSERT_TRUE(client.Start());
  const auto settled = [&](size_t count) {
    return client.WaitUntil([&] { return client.Requests("event=frames-settled").size() >= count; }, 120000);
  };

  // The client first.
  ASSERT_TRUE(settled(1)) << "the page never finished; the client's output:\n" << client.ClientLog();
  EXPECT_EQ(client.Requests("portal /game/s/frame/").size(), static_cast<size_t>(kFrames));
  const Figures ours = SettledFigures(client, client.pid());
  ASSERT_NE(ours.pss_kib, 0) << "no web process below the client";
  kill(client.pid(), SIGTERM);
  client.WaitForExit(10000);
  // The bare view's web process runs in WebKit's sandbox when the client's did.
  std::ifstream log(client.dir() + "/cef_temp/cef.log");
  const std::string log_text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  const bool sandboxed = log_text.find("web-process sandbox off") == std::string::npos;

  // Then a bare view on the same page, from the same server.
  const std::string url = client.portal().SiteUrl(Site::kPortal, "/game/s/wdAccess/?name=bare");
  std::vector<char*> argv = {const_cast<char*>(BARE_WEBVIEW)};
  if (sandboxed)
    argv.push_back(const_cast<char*>("--sandbox"));
  argv.push_back(const_cast<char*>(url.c_str()));
  argv.push_back(nullptr);
  GPid bare = 0;
  ASSERT_TRUE(g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &bare, nullptr));
  const bool bare_settled = settled(2);
  const Figures reference = SettledFigures(client, bare);
  kill(bare, SIGTERM);
  g_spawn_close_pid(bare);
  ASSERT_TRUE(bare_settled) << "the bare view never finished the page";
  ASSERT_NE(reference.pss_kib, 0) << "no web process below the bare view";

  std::printf("web process after %d removed frames of %d MiB: client PSS %ld KiB (RSS %ld KiB), "
              "bare WebKitGTK PSS %ld KiB (RSS %ld KiB), ratio %.2f\n",
              kFrames, kFrameMiB, ours.pss_kib, ours.rss_kib, reference.pss_kib, reference.rss_kib,
              reference.pss_kib ? static_cast<double>(ours.pss_kib) / reference.pss_kib : 0.0);
  EXPECT_LE(ours.pss_kib * 2, reference.pss_kib * 3)
      << "client " << ours.pss_kib << " KiB against bare " << reference.pss_kib << " KiB";
}

}  // namespace
