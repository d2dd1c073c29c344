/*
 * A sliding window of granted reload times decides whether another may go ahead, and the toast
 * wording follows that outcome.
 */
#include "app/reload_limiter.h"

namespace app {

bool ReloadLimiter::Allow(int64_t now_ms) {
  while (!recent_.empty() && now_ms - recent_.front() >= window_ms_)
    recent_.pop_front();
  if (static_cast<int>(recent_.size()) >= max_reloads_)
    return false;
  // Refusals are not recorded, so asking again never lengthens the wait.
  recent_.push_back(now_ms);
  return true;
}

std::u16string RecoveryToastText(engine::TerminationStatus status, bool reloaded) {
  if (status == engine::TerminationStatus::kOutOfMemory) {
    return reloaded ? u"页面占用内存超过上限，已重新加载。" : u"页面多次占用内存超过上限，稍后将自动重试。";
  }
  return reloaded ? u"页面意外中断，已重新加载。" : u"页面多次意外中断，稍后将自动重试。";
}

}  // namespace app
