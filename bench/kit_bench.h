#pragma once
// What the kit window benchmarks share: the kit brought up once on the
// source tree's default theme, a loop that runs until something is true, and
// the timed open of a window to its first painted frame.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "base/string_util.h"
#include "skin/global_manager.h"
#include "ui/gtk/window_impl_base.h"

namespace kit_bench {

// Runs the main loop until done() holds; false after 10 s without.
inline bool Pump(const std::function<bool()>& done) {
  const gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() > end) return false;
    g_main_context_iteration(nullptr, TRUE);
  }
  return true;
}

inline void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("MORVANE_NONINTERACTIVE", "1", 1);
  gtk_init(nullptr, nullptr);
  ui::GlobalManager::Startup(base::UTF8ToUTF16(std::string(MORVANE_SOURCE_DIR) + "/resources/"), u"themes/default",
                             u"lang/zh_CN");
}

// A window just created, with the handle its creation returned (null when it failed).
struct Opened {
  ui::WindowImplBase* window;
  ui::WindowHandle handle;
};

// Times open() (create and show a window) until its first frame is painted;
// the window is closed again outside the timing.
inline void TimeOpenToFirstFrame(benchmark::State& state, const std::function<Opened()>& open) {
  Setup();
  for (auto _ : state) {
    auto [w, h] = open();
    if (!h || !Pump([&] { return w->GetPaintCount() > 0; })) state.SkipWithError("no first frame");
    state.PauseTiming();
    w->Close(1);
    Pump([&] { return !ui::WindowImplBase::FromHandle(h); });
    for (int i = 0; i < 5; ++i) g_main_context_iteration(nullptr, FALSE);
    state.ResumeTiming();
  }
}

}  // namespace kit_bench
