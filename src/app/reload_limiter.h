#pragma once
// Counts automatic reloads after a crashed page so that a page that keeps
// crashing its web process is not reloaded in a loop: at most `max_reloads`
// within any `window_ms`.
//
//   ReloadLimiter limiter;                      // 3 a minute
//   if (limiter.Allow(NowMs())) control->Refresh();

#include <cstdint>
#include <deque>
#include <string>

#include "engine/types.h"

namespace app {

class ReloadLimiter {
 public:
  explicit ReloadLimiter(int max_reloads = 3, int64_t window_ms = 60'000)
      : max_reloads_(max_reloads), window_ms_(window_ms) {}
  // True (and counted) when another reload is allowed at now_ms.
  bool Allow(int64_t now_ms);

 private:
  int max_reloads_;
  int64_t window_ms_;
  std::deque<int64_t> recent_;
};

// The toast after a page's process ended: why it ended (its memory limit, a
// crash), and that the page was reloaded, or that it will be tried again later.
std::u16string RecoveryToastText(engine::TerminationStatus status, bool reloaded);

}  // namespace app
