/*
 * A lost page process leads to an immediate reload while the limiter grants one, and otherwise to
 * a 20-second wait, repeated until it does. The control's callback and the delayed task both enter
 * OnProcessGone, with retry_pending_ keeping a single wait running at a time.
 */
#include "app/page_recovery.h"

#include <chrono>

#include "base/thread_manager.h"
#include "browser/controls/cef_control_base.h"
#include "ui/gtk/toast.h"

namespace app {
namespace {

constexpr int kToastMs = 3000;
constexpr int64_t kRetryMs = 20'000;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void PageRecovery::Attach(comp::CefControlBase* control, ui::WindowHandle window) {
  control_ = control;
  window_ = window;
  if (control_)
    control_->SetRenderProcessTerminatedCallback(
        ToWeakCallback([this](engine::TerminationStatus status) { OnProcessGone(status); }));
}

void PageRecovery::OnProcessGone(engine::TerminationStatus status) {
  // Reports during a wait are dropped, since the pending task already covers them.
  if (!control_ || retry_pending_)
    return;
  if (limiter_.Allow(NowMs())) {
    Reload();
    comp::Toast::ShowToast(RecoveryToastText(status, true), kToastMs, window_);
    return;
  }
  // The page keeps failing: wait before the next try.
  retry_pending_ = true;
  comp::Toast::ShowToast(RecoveryToastText(status, false), kToastMs, window_);
  base::ThreadManager::PostDelayedTask(0, ToWeakCallback([this, status] {
                                         // Cleared first, because OnProcessGone returns at once
                                         // while it is set and the retries would end. After
                                         // reloads at 0, 5 and 10 s and a loss at 12 s, tries at
                                         // 32 and 52 s fail and 72 s succeeds.
                                         retry_pending_ = false;
                                         if (limiter_.Allow(NowMs()))
                                           Reload();
                                         else
                                           OnProcessGone(status);
                                       }),
                                       kRetryMs);
}

void PageRecovery::Reload() {
  control_->Refresh();
}

}  // namespace app
