/*
 * Implements the part of a browser control that does not depend on how its pages are drawn.
 * Commands go down to the current browser or its host, and engine events come back through the
 * delegate methods to callbacks the owner has set. InitBrowserAndBridge has to run first, since
 * commands do nothing useful without a handler. Before the browser exists a load or a zoom is
 * queued, while the fullscreen permission and the held text are kept and handed over in
 * OnAfterCreated. Calls between page and native code go through js_bridge, whose pending answers
 * are dropped when their page goes.
 */
#include "browser/controls/cef_control_base.h"

#include <glib.h>

#include "base/string_util.h"
#include "base/thread_manager.h"
#include "ui/window.h"

namespace comp {
namespace {
// In microseconds, the unit of g_get_monotonic_time. After a popup accepted at 5,000,000 one at
// 5,900,000 is refused and one at 6,000,000 passes.
constexpr int64_t kPopupIntervalUs = 1000 * 1000;
}  // namespace

CefControlBase::~CefControlBase() = default;

// Null while the control is in no window.
engine::WindowHandle CefControlBase::GetHostWindowHandle() const {
  ui::Window* window = GetWindow();
  return window ? window->GetHWND() : nullptr;
}

void CefControlBase::InitBrowserAndBridge() {
  // The handler and the bridge are guarded separately, so calling this again neither replaces them
  // nor asks for a second browser. The window handle and the delegate are attached before
  // RequestBrowser, so the handler already knows both when the browser is asked for.
  if (!browser_handler) {
    browser_handler = std::make_shared<BrowserHandler>();
    browser_handler->AttachHostWindow(GetHostWindowHandle());
    browser_handler->AttachDelegate(this);
    RequestBrowser();
  }
  if (!js_bridge)
    js_bridge = std::make_shared<CefJSBridge>();
}

// ---- operations -----------------------------------------------------------------

void CefControlBase::LoadURL(const String& url) {
  // Without a handler there is no queue either, so the address is dropped.
  if (!browser_handler)
    return;
  if (auto browser = browser_handler->CurrentBrowser()) {
    if (auto frame = browser->GetMainFrame())
      frame->LoadURL(url);
    // Returns even when the browser has no main frame: such a load is dropped, not queued. The
    // queued task below calls LoadURL again and ends in this branch once a browser exists.
    return;
  }
  // Runs once the browser exists, in the order of the calls.
  browser_handler->RunAfterCreated(ToWeakCallback([this, url] { LoadURL(url); }));
}

void CefControlBase::GoBack() {
  if (auto browser = browser_handler ? browser_handler->CurrentBrowser() : nullptr)
    browser->GoBack();
}

void CefControlBase::GoForward() {
  if (auto browser = browser_handler ? browser_handler->CurrentBrowser() : nullptr)
    browser->GoForward();
}

void CefControlBase::Refresh() {
  if (auto browser = browser_handler ? browser_handler->CurrentBrowser() : nullptr)
    browser->Reload();
}

// Not remembered: a call made before the browser exists has no effect, unlike SetZoomFactor.
void CefControlBase::SetAudioMuted(bool mute) {
  if (auto host = browser_handler ? browser_handler->CurrentHost() : nullptr)
    host->SetAudioMuted(mute);
}

bool CefControlBase::IsAudioMuted() {
  auto host = browser_handler ? browser_handler->CurrentHost() : nullptr;
  return host && host->IsAudioMuted();
}

void CefControlBase::SetZoomFactor(double factor) {
  if (!browser_handler)
    return;
  if (auto host = browser_handler->CurrentHost()) {
    host->SetZoomFactor(factor);
    return;
  }
  // Set before the browser exists: applied once it does, before what was asked after it.
  browser_handler->RunAfterCreated(ToWeakCallback([this, factor] { SetZoomFactor(factor); }));
}

// Reads the host, not the queue: after SetZoomFactor(1.5) on a control without a browser this
// still returns 1.0, until the queued call has run.
double CefControlBase::GetZoomFactor() {
  auto host = browser_handler ? browser_handler->CurrentHost() : nullptr;
  return host ? host->GetZoomFactor() : 1.0;
}

void CefControlBase::CaptureVisibleArea(engine::BrowserHost::CaptureCallback done) {
  auto host = browser_handler ? browser_handler->CurrentHost() : nullptr;
  // The caller still gets an answer without a browser: done runs at once, inside this call, with
  // null. An empty done is allowed here.
  if (!host) {
    if (done)
      done(nullptr);
    return;
  }
  host->CaptureVisibleArea(std::move(done));
}

void CefControlBase::ExitFullscreen() {
  if (auto host = browser_handler ? browser_handler->CurrentHost() : nullptr)
    host->ExitFullscreen(true);
}

// Fullscreen is allowed exactly while a callback is set, so passing an empty one forbids it again.
// With no host yet only the callback is kept, and OnAfterCreated derives the permission from it.
void CefControlBase::SetFullscreenModeChangeCallback(OnFullscreenModeChangeEvent callback) {
  cb_fullscreen_mode_change = std::move(callback);
  if (auto host = browser_handler ? browser_handler->CurrentHost() : nullptr)
    host->SetFullscreenAllowed(static_cast<bool>(cb_fullscreen_mode_change));
}

void CefControlBase::SetHeldNavigationText(const String& text) {
  // Kept for a browser that is created later. An existing host gets the text at once, even an
  // empty one, which OnAfterCreated would not send.
  held_text = text;
  if (auto host = browser_handler ? browser_handler->CurrentHost() : nullptr)
    host->SetHeldNavigationText(text);
}

engine::WindowHandle CefControlBase::GetBrowserWindow() {
  auto host = browser_handler ? browser_handler->CurrentHost() : nullptr;
  return host ? host->GetWindowHandle() : nullptr;
}

// Cuts at the first "#": "page.html#top" gives "page.html", and text without one comes back whole.
// Searching bytes is sound because in UTF-8 the byte of "#" never occurs inside a longer
// character.
engine::String CefControlBase::UrlWithoutFragment(const String& url) {
  std::string text = base::UTF16ToUTF8(url);
  const size_t hash = text.find('#');
  if (hash != std::string::npos)
    text.resize(hash);
  return base::UTF8ToUTF16(text);
}

// Needs a live browser even for a global function, so a registration made before the browser is
// created returns false and has to be repeated. A name already taken in the same scope also
// returns false, and the first function stays.
bool CefControlBase::RegisterNativeFunction(const std::u16string& name, NativeFunction function, bool global) {
  auto browser = browser_handler ? browser_handler->CurrentBrowser() : nullptr;
  if (!browser || !js_bridge)
    return false;
  const String engine_name = base::UTF8ToUTF16(base::UTF16ToUTF8(name));
  return js_bridge->RegisterNativeFunction(engine_name, std::move(function), global ? nullptr : browser, false);
}

// False without a browser or a bridge, and callback is then never run. An empty callback is passed
// on empty rather than wrapped, since a wrapper would look like a real one to the bridge.
bool CefControlBase::CallPageFunction(const std::u16string& name, const std::string& params,
                                      NativeCallback callback, int frame_id) {
  auto browser = browser_handler ? browser_handler->CurrentBrowser() : nullptr;
  if (!browser || !js_bridge)
    return false;
  // The answer reaches the caller only while this control lives.
  NativeCallback weak = callback ? NativeCallback(ToWeakCallback(std::move(callback))) : NativeCallback();
  return js_bridge->CallJsFunction(name, base::UTF8ToUTF16(params), std::move(weak), browser, frame_id);
}

void CefControlBase::DetachDevTools() {
  // Makes a second call harmless: the listener is told only about a real change.
  if (!devtools_attached)
    return;
  if (auto host = browser_handler ? browser_handler->CurrentHost() : nullptr)
    host->CloseDevTools();
  // Cleared even when the host has already gone, and before the notification, so a listener that
  // calls DetachDevTools again returns at once.
  devtools_attached = false;
  NotifyDevToolsVisible(false);
}

// ---- HandlerDelegate ------------------------------------------------------------

void CefControlBase::UpdateViewPosition() {
  // Setting the same place again lets the variant move a new browser window.
  SetPos(GetPos());
}

void CefControlBase::OnBeforeContextMenu(RefPtr<engine::Browser>, RefPtr<engine::Frame>,
                                         RefPtr<engine::ContextMenuParams> params,
                                         RefPtr<engine::MenuModel> model) {
  if (cb_before_menu)
    cb_before_menu(params, model);
}

bool CefControlBase::OnContextMenuCommand(RefPtr<engine::Browser>, RefPtr<engine::Frame>,
                                          RefPtr<engine::ContextMenuParams> params, int command_id,
                                          uint32_t event_flags) {
  return cb_menu_command ? cb_menu_command(params, command_id, event_flags) : false;
}

void CefControlBase::OnAddressChange(RefPtr<engine::Browser>, RefPtr<engine::Frame> frame, const String& url) {
  // Runs for a change in any frame, while the rest of the method concerns the main frame only.
  if (cb_url_change)
    cb_url_change(url);
  if (!frame || !frame->IsMain())
    return;
  // Copied because current_url is overwritten before the callback runs. Going from "page#a" to
  // "page#b" updates current_url but does not call cb_main_url_change, as both are "page" without
  // the fragment.
  const String old_url = current_url;
  current_url = frame->GetURL();
  if (cb_main_url_change && UrlWithoutFragment(old_url) != UrlWithoutFragment(current_url))
    cb_main_url_change(old_url, current_url);
}

void CefControlBase::OnTitleChange(RefPtr<engine::Browser>, const String& title) {
  if (cb_title_change)
    cb_title_change(title);
}

void CefControlBase::OnLoadingStateChange(RefPtr<engine::Browser>, bool is_loading, bool can_go_back,
                                          bool can_go_forward) {
  if (cb_loadstate_change)
    cb_loadstate_change(is_loading, can_go_back, can_go_forward);
}

void CefControlBase::OnLoadStart(RefPtr<engine::Browser>, RefPtr<engine::Frame> frame) {
  // Page functions of the page that goes will never answer.
  if (js_bridge && frame && frame->IsMain())
    js_bridge->DropNativeCallbacks();
  // Called for inner frames too, though only the main frame's load drops the pending answers. It
  // comes after the drop, so a page function the owner calls from here keeps its callback.
  if (cb_load_start)
    cb_load_start();
}

// Reports the end of any frame's load. The frame is not passed on, so the owner cannot tell which
// one it was.
void CefControlBase::OnLoadEnd(RefPtr<engine::Browser>, RefPtr<engine::Frame>, int status) {
  if (cb_load_end)
    cb_load_end(status);
}

void CefControlBase::OnLoadError(RefPtr<engine::Browser>, RefPtr<engine::Frame>, engine::ErrorCode error_code,
                                 const String& error_text, const String& failed_url) {
  if (cb_load_error)
    cb_load_error(error_code, error_text, failed_url);
}

bool CefControlBase::OnBeforePopup(RefPtr<engine::Browser>, RefPtr<engine::Frame> frame, const String& target_url,
                                   const String&, engine::WindowOpenDisposition, bool user_gesture,
                                   const engine::PopupFeatures&, engine::WindowInfo&, RefPtr<engine::Client>&,
                                   engine::BrowserSettings&, bool*) {
  if (!cb_popup_url || target_url.empty())
    return false;
  // A page opens windows only for the player: after a click or a key in the
  // page, and at most one a second, so no page can start programs on its own
  // or by the dozen.
  if (!user_gesture)
    return false;
  // Monotonic time, so changing the system clock neither blocks popups nor lets more through.
  const int64_t now = g_get_monotonic_time();
  // Zero means no popup has been accepted yet. A refusal here leaves last_popup_us alone, so
  // repeated attempts do not lengthen the wait.
  if (last_popup_us != 0 && now - last_popup_us < kPopupIntervalUs)
    return false;
  // Set before the owner is asked, so a popup that cb_popup_url turns down also uses up the
  // second. The callback stands first in the condition below and therefore hears of popups from
  // inner frames as well.
  last_popup_us = now;
  // Loaded here only when the page itself asked, never for a frame inside it.
  return cb_popup_url(target_url) && frame && frame->IsMain();
}

void CefControlBase::OnAfterCreated(RefPtr<engine::Browser> browser) {
  if (auto host = browser ? browser->GetHost() : nullptr) {
    if (!held_text.empty())
      host->SetHeldNavigationText(held_text);
    // Sent whether or not a callback is set, because SetFullscreenModeChangeCallback could not
    // reach a host before now. Both settings are in place when cb_after_created runs.
    host->SetFullscreenAllowed(static_cast<bool>(cb_fullscreen_mode_change));
  }
  if (cb_after_created)
    cb_after_created(browser);
}

void CefControlBase::OnBeforeClose(RefPtr<engine::Browser> browser) {
  if (cb_before_close)
    cb_before_close(browser);
}

bool CefControlBase::OnBeforeBrowse(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                                    RefPtr<engine::Request> request, bool is_redirect) {
  return cb_before_browse ? cb_before_browse(browser, frame, request, is_redirect) : false;
}

// Without a callback allow keeps the value the caller gave it.
void CefControlBase::OnProtocolExecution(RefPtr<engine::Browser> browser, const String& url, bool& allow) {
  if (cb_protocol_execution)
    cb_protocol_execution(browser, url, allow);
}

engine::ReturnValue CefControlBase::OnBeforeResourceLoad(RefPtr<engine::Browser>, RefPtr<engine::Frame>,
                                                         RefPtr<engine::Request> request,
                                                         RefPtr<engine::RequestCallback>) {
  // The owner gets null in place of the engine's request callback, so it has to decide through the
  // return value. Without an owner callback the load continues.
  return cb_before_resource_load ? cb_before_resource_load(request, nullptr) : engine::ReturnValue::kContinue;
}

void CefControlBase::OnRenderProcessTerminated(RefPtr<engine::Browser>, engine::TerminationStatus status) {
  // The page's functions died with its process: their answers never come.
  if (js_bridge)
    js_bridge->DropNativeCallbacks();
  if (cb_render_process_terminated)
    cb_render_process_terminated(status);
}

void CefControlBase::OnBeforeDownload(RefPtr<engine::Browser> browser, RefPtr<engine::DownloadItem> download_item,
                                      const String& suggested_name,
                                      RefPtr<engine::BeforeDownloadCallback> callback) {
  if (cb_before_download)
    cb_before_download(browser, download_item, suggested_name, callback);
}

void CefControlBase::OnDownloadUpdated(RefPtr<engine::Browser> browser, RefPtr<engine::DownloadItem> download_item,
                                       RefPtr<engine::DownloadItemCallback> callback) {
  if (cb_download_updated)
    cb_download_updated(browser, download_item, callback);
}

bool CefControlBase::OnFileDialog(RefPtr<engine::Browser>, engine::FileDialogMode mode, const String& title,
                                  const String& default_file_path, const std::vector<String>& accept_filters,
                                  int selected_accept_filter, RefPtr<engine::FileDialogCallback> callback) {
  return cb_file_dialog
             ? cb_file_dialog(mode, title, default_file_path, accept_filters, selected_accept_filter, callback)
             : false;
}

bool CefControlBase::OnCallCppFunction(const String& function_name, std::string params, int callback_id,
                                       RefPtr<engine::Browser> browser, RefPtr<engine::ProcessMessageReply> reply) {
  if (!js_bridge)
    return false;
  // Remembers the thread that page calls arrive on, the latest call winning, so that
  // OnExecuteCppCallback can bring answers to the same thread.
  native_call_thread = base::ThreadManager::QueryThreadId();
  return js_bridge->RunNativeFunction(function_name, std::move(params), callback_id, browser, std::move(reply));
}

bool CefControlBase::OnExecuteCppCallback(int callback_id, const String& result) {
  if (!js_bridge)
    return false;
  // Once a page call has recorded its thread, answers are posted there, so the bridge's pending
  // callbacks are looked up on that thread. The task owns a copy of result and checks js_bridge
  // again because it runs later. With -1 no thread is known and the answer is handled directly.
  if (native_call_thread != -1) {
    base::ThreadManager::PostTask(native_call_thread, ToWeakCallback([this, callback_id, result] {
                                    if (js_bridge)
                                      js_bridge->RunNativeCallback(callback_id, result);
                                  }));
    // The same value RunNativeCallback gives, so callers see no difference between the posted and
    // the direct path.
    return false;
  }
  return js_bridge->RunNativeCallback(callback_id, result);
}

bool CefControlBase::OnFullscreenModeChange(RefPtr<engine::Browser>, bool fullscreen) {
  return cb_fullscreen_mode_change && cb_fullscreen_mode_change(fullscreen);
}

}  // namespace comp
