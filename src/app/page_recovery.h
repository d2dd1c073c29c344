#pragma once
// Brings a page back after its web process died: reloads it, at most a few
// times a minute, and says so with a toast over the window. When the limit is
// reached it tries again later instead of leaving the window blank. The toast
// says why the page went (its memory limit, or a crash).
//
//   recovery_.Attach(cef_control, GetHWND(), this);   // in InitWindow

#include "app/reload_limiter.h"
#include "base/callback.h"
#include "engine/types.h"
#include "ui/window_message.h"

namespace comp {
class CefControlBase;
}

namespace app {

class PageRecovery : public base::SupportWeakCallback {
 public:
  // control and window live as long as this object (both belong to one window).
  void Attach(comp::CefControlBase* control, ui::WindowHandle window);
  // What the control calls once the page's process has gone; the toast names why.
  void OnProcessGone(engine::TerminationStatus status);

 private:
  void Reload();

  comp::CefControlBase* control_ = nullptr;
  ui::WindowHandle window_ = nullptr;
  ReloadLimiter limiter_;
  bool retry_pending_ = false;
};

}  // namespace app
