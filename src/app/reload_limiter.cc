#include "app/reload_limiter.h"

namespace app {

bool ReloadLimiter::Allow(int64_t now_ms) {
  while (!recent_.empty() && now_ms - recent_.front() >= window_ms_)
    recent_.pop_front();
  if (static_cast<int>(recent_.size()) >= max_reloads_)
    return false;
  recent_.push_back(now_ms);
  return true;
}

}  // namespace app
