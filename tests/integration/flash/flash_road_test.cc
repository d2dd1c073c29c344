// The client's road with Flash content: the real client run by the road
// tests' harness with the SWF runtime's plug-in folder beside it, the demo
// portal served here on free loopback ports, the player's click on the login
// page's start button, and the game window's screen read until the portal's
// SWF banner plays in it.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "integration/app/client_harness.h"
#include "portal.h"
#include "script_movie.h"

namespace {

bool Near(const guchar* p, uint32_t rgb) {
  return std::abs(p[0] - static_cast<int>((rgb >> 16) & 0xFF)) <= 8 &&
         std::abs(p[1] - static_cast<int>((rgb >> 8) & 0xFF)) <= 8 && std::abs(p[2] - static_cast<int>(rgb & 0xFF)) <= 8;
}

bool Requested(test::ClientHarness& client, const std::string& path) {
  for (const demo::Request& request : client.portal().requests()) {
    if (request.path == path)
      return true;
  }
  return false;
}

TEST(FlashRoad, TheGameWindowPlaysThePortalsSwf) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (run under xvfb-run)";
  ASSERT_TRUE(g_file_test(MORVANE_FLASH_DIR "/ruffle.js", G_FILE_TEST_EXISTS)) << "no SWF runtime in dist/";
  test::ClientHarness client;
  client.SetConfig(
      "[mrvn]\nuid=10001\nfilename=demo\n[client]\nportal_host={portal}\npay_host={pay}\ngame_host={game}\n"
      "title_code_page=GBK\n");
  // A locale without a language: the pages must still get a valid one.
  client.SetEnv("LANG", "C.UTF-8");
  client.SetEnv("LC_ALL", "C.UTF-8");
  client.UseFlashRuntime();
  ASSERT_TRUE(client.Start());
  const auto login = client.WaitForWindow("登录", 60000);
  ASSERT_TRUE(login) << "no login window";
  client.WaitUntil([&] { return Requested(client, "/report"); }, 60000);
  // The login page's start button (the demo portal's fixed layout).
  client.Click(login->x + 280, login->y + 290);
  const auto game = client.WaitForWindow("^Morvane-", 60000);
  ASSERT_TRUE(game) << "no game window";

  // The banner sits at the page's top-right corner, under the window's caption
  // and the game's bar; its runtime takes seconds to start on a small machine,
  // so the screen is polled for the stage's colour and the gold bar below it.
  std::string shot;
  bool shown = false;
  const gint64 deadline = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
  while (!shown && g_get_monotonic_time() < deadline) {
    client.Pump(1000);
    shot = client.Screenshot("flash-road-game");
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(shot.c_str(), nullptr);
    if (!pixbuf)
      continue;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* data = gdk_pixbuf_get_pixels(pixbuf);
    auto at = [&](int x, int y) { return data + y * stride + x * channels; };
    // Bounding box of stage-coloured pixels in the window's top-right area.
    int left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
    const int x_end = std::min(game->x + game->width, gdk_pixbuf_get_width(pixbuf));
    const int y_end = std::min(game->y + 300, gdk_pixbuf_get_height(pixbuf));
    for (int y = std::max(game->y, 0); y < y_end; ++y) {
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
  EXPECT_TRUE(Requested(client, demo::kFlashBannerPath)) << "the runtime never asked for the movie";
  std::string requests;
  for (const demo::Request& request : client.portal().requests())
    requests += std::string(demo::SiteName(request.site)) + " " + request.path + "\n";
  EXPECT_TRUE(shown) << "the banner did not show; see " << shot << " (MORVANE_KEEP_TEST_DIR=1 keeps it)\nrequests:\n"
                     << requests;
}

// A client with the SWF runtime, in a UTF-8 locale, whose portal serves the
// scripted test movie at /movies/script.swf.
void ServeScriptedMovie(test::ClientHarness& client) {
  client.SetEnv("LANG", "C.UTF-8");
  client.SetEnv("LC_ALL", "C.UTF-8");
  client.UseFlashRuntime();
  client.AddRoute(demo::Site::kPortal, "/movies/script.swf", [](const demo::Request&, demo::Response* out) {
    out->content_type = "application/x-shockwave-flash";
    out->body = flash_test::ScriptedMovie();
  });
}

// A movie's getURL in the login window meets the login window's rules as a
// page link does: the payment host and customer service are refused and never
// asked for, a new window without the player's click goes nowhere, the
// player's click in the movie sends its _blank link to the desktop browser
// (and into the login window, which refuses customer service there, as for a
// page's link), and an allowed page loads.
TEST(FlashRoad, MovieLinksInTheLoginWindowFollowItsRules) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (run under xvfb-run)";
  ASSERT_TRUE(g_file_test(MORVANE_FLASH_DIR "/ruffle.js", G_FILE_TEST_EXISTS)) << "no SWF runtime in dist/";
  test::ClientHarness client;
  ServeScriptedMovie(client);
  client.AddRoute(demo::Site::kPortal, "/game/s/wdAccess/", [&client](const demo::Request&, demo::Response* out) {
    const demo::DemoPortal& portal = client.portal();
    const std::string click = portal.SiteUrl(demo::Site::kPortal, "/kefu/by-movie-click");
    out->body = demo::Page(
        "Morvane 登录", "",
        "<embed id='movie' src='/movies/script.swf' type='application/x-shockwave-flash' width='320' height='240'"
        " flashvars='clickUrl=" + click + "&amp;clickTarget=_blank' style='position:absolute;left:0;top:0'>"
        "<div id='status'></div><script>"
        "function pageAdd(a, b) { return a + b; }"
        "var movie = document.getElementById('movie');"
        "function movieReady() { setTimeout(function () {"
        "  report('movie-ready', '');"
        "  movie.go('" + portal.SiteUrl(demo::Site::kPay, "/pay/by-movie") + "', '_self');"
        "  movie.go('HTTP://" + portal.HostOf(demo::Site::kPay) + "/pay/by-movie-spelled', '_self');"
        "  movie.go('" + portal.SiteUrl(demo::Site::kPortal, "/kefu/by-movie") + "', '_self');"
        "  movie.go('" + portal.SiteUrl(demo::Site::kPortal, "/by-movie-no-click") + "', '_blank');"
        "  setTimeout(function () { report('movie-went', ''); }, 500);"
        "}, 0); }"
        // After the player's press in the movie, the movie goes to an allowed page.
        "document.addEventListener('pointerup', function () { setTimeout(function () {"
        "  movie.go('" + portal.SiteUrl(demo::Site::kPortal, "/by-movie-allowed") + "', '_self');"
        "}, 3000); }, true);"
        "</script>");
  });
  ASSERT_TRUE(client.Start());
  const auto login = client.WaitForWindow("登录", 60000);
  ASSERT_TRUE(login) << "no login window";
  ASSERT_TRUE(client.WaitUntil([&] { return !client.Requests("event=movie-went").empty(); }, 90000))
      << "the movie never called the page";
  client.Pump(2000);
  EXPECT_EQ(client.Requests("by-movie"), std::vector<std::string>{});
  EXPECT_EQ(client.OpenedInBrowser(), std::vector<std::string>{});
  EXPECT_TRUE(client.FindWindow("登录")) << "the login window went";
  client.Screenshot("flash-links-login");  // the movie over the login page, for people to look at

  client.Click(login->x + 100, login->y + 100);
  const std::string click = client.portal().SiteUrl(demo::Site::kPortal, "/kefu/by-movie-click");
  EXPECT_TRUE(client.WaitUntil([&] { return !client.OpenedInBrowser().empty(); }, 15000));
  EXPECT_EQ(client.OpenedInBrowser(), std::vector<std::string>{click});
  EXPECT_TRUE(client.WaitUntil([&] { return !client.Requests("by-movie-allowed").empty(); }, 15000))
      << "the movie's link to an allowed page never loaded";
  EXPECT_EQ(client.Requests("/pay/"), std::vector<std::string>{});
  EXPECT_EQ(client.Requests("/kefu/"), std::vector<std::string>{});
  EXPECT_EQ(client.Requests("by-movie-no-click"), std::vector<std::string>{});
}

// A movie's local save in the login page is there when the player starts the
// client again (the launcher's close button, then a new start in the same folder).
TEST(FlashRoad, LocalSavesSurviveTheClientsRestart) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (run under xvfb-run)";
  ASSERT_TRUE(g_file_test(MORVANE_FLASH_DIR "/ruffle.js", G_FILE_TEST_EXISTS)) << "no SWF runtime in dist/";
  test::ClientHarness client;
  ServeScriptedMovie(client);
  client.AddRoute(demo::Site::kPortal, "/game/s/wdAccess/", [](const demo::Request&, demo::Response* out) {
    out->body = demo::Page(
        "Morvane 登录", "",
        "<embed id='movie' src='/movies/script.swf' type='application/x-shockwave-flash' width='320' height='240'>"
        "<div id='status'></div><script>"
        "function pageAdd(a, b) { return a + b; }"
        "function movieReady() { setTimeout(function () {"
        "  var movie = document.getElementById('movie'), before = movie.load();"
        "  var flushed = before === undefined ? movie.save('level 7') : 'kept';"
        "  report('save', JSON.stringify(before) + ' ' + flushed);"
        "}, 0); }"
        "</script>");
  });
  constexpr int kLauncherWidth = 1000;  // the launcher's close button sits at its top-right corner
  auto saves = [&] { return client.Requests("/report?event=save&"); };
  ASSERT_TRUE(client.Start());
  auto launcher = client.WaitForWindow("^Morvane$", 60000);
  ASSERT_TRUE(launcher) << "no launcher";
  ASSERT_TRUE(client.WaitUntil([&] { return saves().size() == 1; }, 90000)) << "the movie never saved";
  EXPECT_NE(saves()[0].find("detail=undefined%20true"), std::string::npos) << saves()[0];
  client.Click(launcher->x + kLauncherWidth - 6 - 15, launcher->y + 20);
  ASSERT_EQ(client.WaitForExit(), 0);

  ASSERT_TRUE(client.Start());
  ASSERT_TRUE(client.WaitForWindow("^Morvane$", 60000)) << "no launcher after the restart";
  ASSERT_TRUE(client.WaitUntil([&] { return saves().size() == 2; }, 90000)) << "the movie never ran again";
  EXPECT_NE(saves()[1].find("detail=%22level%207%22%20kept"), std::string::npos) << saves()[1];
}

// The script engine's tuning for the runtime's start follows the cores the
// client may run on, as its affinity mask gives them (a container's CPU set,
// taskset), not the machine's: limited to two (or one), its web processes
// get the small machine's thresholds and the engine's own compiler threads;
// with four or more, three WebAssembly compiler threads and the engine's own
// thresholds.
TEST(FlashRoad, TheEngineTuningFollowsTheCoresTheClientMayUse) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (run under xvfb-run)";
  ASSERT_TRUE(g_file_test(MORVANE_FLASH_DIR "/ruffle.js", G_FILE_TEST_EXISTS)) << "no SWF runtime in dist/";
  cpu_set_t own;
  CPU_ZERO(&own);
  ASSERT_EQ(sched_getaffinity(0, sizeof(own), &own), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &own))
      cpus.push_back(cpu);
  }
  ASSERT_FALSE(cpus.empty());
  auto list = [&](size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
      text.append(i ? "," : "").append(std::to_string(cpus[i]));
    return text;
  };
  struct Case {
    size_t cores;
    std::optional<std::string> omg_after_warm_up, omg_soon, compiler_threads;
  };
  const Case cases[] = {
      {std::min<size_t>(2, cpus.size()), "500000", "5000", std::nullopt},
      {cpus.size(), std::nullopt, std::nullopt, "3"},
  };
  for (const Case& c : cases) {
    if (c.cores < 4 && c.compiler_threads) {
      std::cout << "[  SKIPPED ] only " << cpus.size() << " CPUs here: no case with four or more\n";
      continue;
    }
    SCOPED_TRACE("client on CPUs " + list(c.cores));
    test::ClientHarness client;
    client.UseFlashRuntime();
    for (const char* name : {"JSC_thresholdForOMGOptimizeAfterWarmUp", "JSC_thresholdForOMGOptimizeSoon",
                             "JSC_numberOfWasmCompilerThreads", "WTF_numberOfProcessorCores"})
      client.UnsetEnv(name);
    client.SetCommandPrefix({"taskset", "-c", list(c.cores)});
    test::XWindow launcher, login;
    ASSERT_TRUE(client.StartToLogin(&launcher, &login));
    const std::vector<int> web_processes = client.WebProcesses();
    ASSERT_FALSE(web_processes.empty()) << "no web process";
    for (int pid : web_processes) {
      EXPECT_EQ(test::ClientHarness::EnvironmentOf(pid, "JSC_thresholdForOMGOptimizeAfterWarmUp"),
                c.omg_after_warm_up);
      EXPECT_EQ(test::ClientHarness::EnvironmentOf(pid, "JSC_thresholdForOMGOptimizeSoon"), c.omg_soon);
      EXPECT_EQ(test::ClientHarness::EnvironmentOf(pid, "JSC_numberOfWasmCompilerThreads"), c.compiler_threads);
    }
  }
}

}  // namespace
