/*
 * Keeps a browser's child window in step with the control that hosts it. DoInit sets up the shared
 * client and requests the browser, and from then on layout, visibility, focus and window changes
 * are passed on to the view through the client's current host. Until the browser exists the view
 * handle is null, so those changes touch only the control's own state.
 */
#include "browser/controls/cef_native_control.h"

#include "base/thread_manager.h"
#include "engine/runtime.h"
#include "ui/window.h"

namespace comp {

namespace {

// Edges become origin and size: left 10, top 20, right 110, bottom 70 gives x 10, y 20, width 100,
// height 50.
engine::Rect ToEngineRect(const ui::UiRect& rc) {
  return engine::Rect{rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top};
}

}  // namespace

CefNativeControl::~CefNativeControl() {
  if (browser_handler) {
    if (auto host = browser_handler->CurrentHost()) {
      // Out of the host window first, so that the window going down does not
      // take the view with it; then closed without asking the page.
      if (engine::WindowHandle view = host->GetWindowHandle())
        engine::SetParent(view, nullptr);
      host->CloseBrowser(true);
    }
    // The client is shared and can outlive the control, so its pointers to the host window and to
    // this delegate are cleared before the reference is dropped.
    browser_handler->AttachHostWindow(nullptr);
    browser_handler->AttachDelegate(nullptr);
    browser_handler.reset();
  }
}

void CefNativeControl::DoInit() {
  InitBrowserAndBridge();
  CefControlBase::DoInit();
}

void CefNativeControl::RequestBrowser() {
  // The client must exist first, and a browser already there is kept, so repeated requests do not
  // replace it.
  if (!browser_handler || browser_handler->CurrentBrowser())
    return;
  engine::WindowInfo info;
  info.SetAsChild(GetHostWindowHandle(), ToEngineRect(GetPos()));
  engine::BrowserHost::CreateBrowser(info, browser_handler, u"", engine::BrowserSettings(), nullptr);
}

void CefNativeControl::SetWindow(ui::Window* window) {
  const engine::WindowHandle handle = window ? window->GetHWND() : nullptr;
  if (browser_handler)
    browser_handler->AttachHostWindow(handle);
  // A null window leaves the view without a parent; the SetPos below is then skipped.
  if (engine::WindowHandle view = GetBrowserWindow())
    engine::SetParent(view, handle);
  CefControlBase::SetWindow(window);
  // In its new window the view goes back onto the control's rectangle.
  if (GetBrowserWindow() && handle)
    SetPos(GetPos());
}

void CefNativeControl::SetPos(const ui::UiRect& rc) {
  CefControlBase::SetPos(rc);
  if (engine::WindowHandle view = GetBrowserWindow()) {
    // Both flags must be true; otherwise even a new layout rectangle leaves the view at 0 x 0.
    if (IsVisible() && IsInternVisible())
      engine::MoveWindow(view, ToEngineRect(GetPos()));
    else
      engine::ResizeWindow(view, 0, 0);
  }
}

void CefNativeControl::ApplyVisibility(bool shown) {
  engine::WindowHandle view = GetBrowserWindow();
  if (!view)
    return;
  if (shown)
    engine::ShowWindow(view, true);
  else
    engine::ResizeWindow(view, 0, 0);
}

void CefNativeControl::SetVisible(bool visible) {
  CefControlBase::SetVisible(visible);
  // The base call comes first; the view counts as shown only if the other flag agrees.
  ApplyVisibility(visible && IsInternVisible());
}

void CefNativeControl::SetInternVisible(bool visible) {
  CefControlBase::SetInternVisible(visible);
  ApplyVisibility(visible && IsVisible());
}

void CefNativeControl::HandleMessage(const ui::EventArgs& msg) {
  auto host = browser_handler ? browser_handler->CurrentHost() : nullptr;
  if (host) {
    if (msg.type == ui::kEventSetFocus)
      host->SetFocus(true);
    else if (msg.type == ui::kEventKillFocus)
      host->SetFocus(false);
  }
  CefControlBase::HandleMessage(msg);
}

bool CefNativeControl::AttachDevTools(ui::Control*) {
  if (devtools_attached)
    return true;
  auto host = browser_handler ? browser_handler->CurrentHost() : nullptr;
  if (!host) {
    if (browser_handler) {
      // Once the browser exists, from a fresh UI task.
      browser_handler->RunAfterCreated(ToWeakCallback([this] {
        base::ThreadManager::PostTask(base::kThreadUI, ToWeakCallback([this] { AttachDevTools(nullptr); }));
      }));
    }
    return true;
  }
  engine::WindowInfo info;
  info.bounds = engine::Rect{0, 0, kDevToolsWidth, kDevToolsHeight};
  info.window_name = kDevToolsTitle;
  // The tools' own client: counted as an open browser, attached to nothing.
  host->ShowDevTools(info, std::make_shared<BrowserHandler>(), engine::BrowserSettings(), engine::Point());
  SetDevToolsAttached(true);
  NotifyDevToolsVisible(true);
  return true;
}

}  // namespace comp
