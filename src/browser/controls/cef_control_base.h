#pragma once
// comp::CefControlBase, the kit control that shows one browser inside a
// window laid out by the skin. It owns the browser's client (BrowserHandler)
// and is its delegate, turning every browser event into a call of the
// callback the window attached for it, and it owns the browser side of the
// page bridge (CefJSBridge).
//
// Two variants complete it: CefNativeControl (the browser's view is a child of
// the host window) and CefControl (off-screen, painted by the control). The
// skin element "CefControl" makes the right one (CreateCefControl).
//
//   auto* cef = static_cast<comp::CefControlBase*>(window->FindControl(u"cef_control"));
//   cef->SetLoadEndCallback(window->ToWeakCallback([](int status) { ... }));
//   cef->LoadURL(u"http://127.0.0.1:18080/login");   // waits for the browser
//
// Work the control defers or posts (a LoadURL before the browser exists, a
// native callback) holds the control's weak token and is dropped once the
// control is gone.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/bridge/cef_js_bridge.h"
#include "browser/runtime/browser_handler.h"
#include "engine/client.h"
#include "ui/control.h"

namespace comp {

class CefControlBase : public ui::Control, public BrowserHandler::HandlerDelegate {
 public:
  template <typename T>
  using RefPtr = engine::RefPtr<T>;
  using String = engine::String;

  // The callbacks a window may attach; an empty one detaches.
  using OnBeforeMenuEvent = std::function<void(RefPtr<engine::ContextMenuParams>, RefPtr<engine::MenuModel>)>;
  using OnMenuCommandEvent = std::function<bool(RefPtr<engine::ContextMenuParams>, int, uint32_t)>;
  using OnTitleChangeEvent = std::function<void(const std::u16string& title)>;
  using OnBeforeResourceLoadEvent =
      std::function<engine::ReturnValue(RefPtr<engine::Request>, RefPtr<engine::RequestCallback>)>;
  using OnUrlChangeEvent = std::function<void(const std::u16string& url)>;
  using OnMainUrlChangeEvent = std::function<void(const String& old_url, const String& new_url)>;
  using OnPopupUrlEvent = std::function<bool(const std::u16string& url)>;
  using OnLoadingStateChangeEvent = std::function<void(bool is_loading, bool can_go_back, bool can_go_forward)>;
  using OnLoadStartEvent = std::function<void()>;
  using OnLoadEndEvent = std::function<void(int http_status_code)>;
  using OnLoadErrorEvent =
      std::function<void(engine::ErrorCode error_code, const String& error_text, const String& failed_url)>;
  using OnAfterCreatedEvent = std::function<void(RefPtr<engine::Browser>)>;
  using OnBeforeCloseEvent = std::function<void(RefPtr<engine::Browser>)>;
  using OnBeforeBrowseEvent =
      std::function<bool(RefPtr<engine::Browser>, RefPtr<engine::Frame>, RefPtr<engine::Request>, bool is_redirect)>;
  using OnProtocolExecutionEvent = std::function<void(RefPtr<engine::Browser>, const String& url, bool& allow)>;
  using OnBeforeDownloadEvent = std::function<void(RefPtr<engine::Browser>, RefPtr<engine::DownloadItem>,
                                                   const String& suggested_name,
                                                   RefPtr<engine::BeforeDownloadCallback>)>;
  using OnDownloadUpdatedEvent =
      std::function<void(RefPtr<engine::Browser>, RefPtr<engine::DownloadItem>, RefPtr<engine::DownloadItemCallback>)>;
  using OnFileDialogEvent =
      std::function<bool(engine::FileDialogMode mode, const String& title, const String& default_file_path,
                         const std::vector<String>& accept_filters, int selected_accept_filter,
                         RefPtr<engine::FileDialogCallback>)>;
  using OnDevToolAttachedStateChangeEvent = std::function<void(bool shown)>;
  // The page's web process ended (crash, kill, out of memory); the view is blank until reloaded.
  using OnRenderProcessTerminatedEvent = std::function<void(engine::TerminationStatus status)>;
  // The page's element went full screen (true: answer true once the window
  // is full screen, false to send the element back) or left it (false: put
  // the window back).
  using OnFullscreenModeChangeEvent = std::function<bool(bool fullscreen)>;

  CefControlBase() = default;
  ~CefControlBase() override;

  std::u16string GetType() const override { return u"CefControl"; }

  // ---- Operations of the windows (application's UI thread) ---------------------
  // Loads url in the main frame; before the browser exists the load waits for
  // it (several calls load in order, the last page stays).
  void LoadURL(const String& url);
  void GoBack();
  void GoForward();
  void Refresh();
  // Nothing, and nothing remembered, without a browser.
  void SetAudioMuted(bool mute);
  // The engine's mute of the browser; false without one.
  bool IsAudioMuted();
  // The page's zoom (1.0 is 100 %); nothing, and 1.0, without a browser.
  void SetZoomFactor(double factor);
  double GetZoomFactor();
  // The page as the view shows it now, at its size in pixels; done gets null
  // without a browser (at once) or when the engine cannot capture it.
  void CaptureVisibleArea(engine::BrowserHost::CaptureCallback done);
  // Ends the page's full screen, once the window has left full screen by
  // itself; nothing without a browser or when the page has none.
  void ExitFullscreen();
  // Navigations to URLs holding text reach the before-navigate callback with
  // the frame that asked, after their request was held back (see
  // engine::BrowserHost::SetHeldNavigationText). Kept for the browser to come.
  void SetHeldNavigationText(const String& text);
  // The browser's own window (its view), null without a browser.
  engine::WindowHandle GetBrowserWindow();
  // url cut before its first '#'.
  static String UrlWithoutFragment(const String& url);
  // A function the page may call through NimCefWebInstance.call. Only once the
  // browser exists; global: for calls from any browser, else from this one.
  // False when a function of that name is already registered there.
  bool RegisterNativeFunction(const std::u16string& name, NativeFunction function, bool global);
  // Calls a function the page registered through NimCefWebInstance.register
  // with params (JSON text); callback gets the function's answer (JSON text)
  // on the UI thread. frame_id below 0 is the main frame. False without a
  // browser; a page that never answers never calls back.
  bool CallPageFunction(const std::u16string& name, const std::string& params, NativeCallback callback,
                        int frame_id = -1);

  virtual void EnsureBrowser() { RequestBrowser(); }
  // Shows the developer tools; view is the control they go in, where the
  // variant puts them in a control (unused by the windowed variant).
  virtual bool AttachDevTools(ui::Control* view) = 0;
  virtual void DetachDevTools();
  virtual bool IsDevToolsAttached() const { return devtools_attached; }
  // Asks the engine for the browser when there is none.
  virtual void RequestBrowser() = 0;

  const String& GetCurrentUrl() const { return current_url; }
  int GetNativeCallThread() const { return native_call_thread; }
  BrowserHandler* GetHandler() const { return browser_handler.get(); }
  const std::shared_ptr<CefJSBridge>& GetBridge() const { return js_bridge; }

  void SetBeforeContextMenuCallback(OnBeforeMenuEvent callback) { cb_before_menu = std::move(callback); }
  void SetContextMenuCommandCallback(OnMenuCommandEvent callback) { cb_menu_command = std::move(callback); }
  void SetTitleChangeCallback(OnTitleChangeEvent callback) { cb_title_change = std::move(callback); }
  void SetBeforeResourceLoadCallback(OnBeforeResourceLoadEvent callback) {
    cb_before_resource_load = std::move(callback);
  }
  void SetUrlChangeCallback(OnUrlChangeEvent callback) { cb_url_change = std::move(callback); }
  void SetMainUrlChangeCallback(OnMainUrlChangeEvent callback) { cb_main_url_change = std::move(callback); }
  void SetPopupUrlCallback(OnPopupUrlEvent callback) { cb_popup_url = std::move(callback); }
  void SetLoadingStateChangeCallback(OnLoadingStateChangeEvent callback) {
    cb_loadstate_change = std::move(callback);
  }
  void SetLoadStartCallback(OnLoadStartEvent callback) { cb_load_start = std::move(callback); }
  void SetLoadEndCallback(OnLoadEndEvent callback) { cb_load_end = std::move(callback); }
  void SetLoadErrorCallback(OnLoadErrorEvent callback) { cb_load_error = std::move(callback); }
  void SetAfterCreatedCallback(OnAfterCreatedEvent callback) { cb_after_created = std::move(callback); }
  void SetBeforeCloseCallback(OnBeforeCloseEvent callback) { cb_before_close = std::move(callback); }
  void SetBeforeNavigateCallback(OnBeforeBrowseEvent callback) { cb_before_browse = std::move(callback); }
  void SetProtocolExecutionCallback(OnProtocolExecutionEvent callback) {
    cb_protocol_execution = std::move(callback);
  }
  void SetBeforeDownloadCallback(OnBeforeDownloadEvent callback) { cb_before_download = std::move(callback); }
  void SetDownloadUpdatedCallback(OnDownloadUpdatedEvent callback) { cb_download_updated = std::move(callback); }
  void SetFileDialogCallback(OnFileDialogEvent callback) { cb_file_dialog = std::move(callback); }
  void SetDevToolsVisibleCallback(OnDevToolAttachedStateChangeEvent callback) {
    cb_devtool_visible_change = std::move(callback);
  }
  void SetRenderProcessTerminatedCallback(OnRenderProcessTerminatedEvent callback) {
    cb_render_process_terminated = std::move(callback);
  }
  // Without one the page may not ask for full screen (its request fails);
  // kept for the browser to come.
  void SetFullscreenModeChangeCallback(OnFullscreenModeChangeEvent callback);

  // ---- BrowserHandler::HandlerDelegate -------------------------------------------
  void OnPaint(RefPtr<engine::Browser>, engine::PaintElementType, const std::vector<engine::Rect>&, const void*, int,
               int) override {}
  void OnPopupShow(RefPtr<engine::Browser>, bool) override {}
  void OnPopupSize(RefPtr<engine::Browser>, const engine::Rect&) override {}
  void UpdateViewPosition() override;
  void OnBeforeContextMenu(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                           RefPtr<engine::ContextMenuParams> params, RefPtr<engine::MenuModel> model) override;
  bool OnContextMenuCommand(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                            RefPtr<engine::ContextMenuParams> params, int command_id, uint32_t event_flags) override;
  void OnAddressChange(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame, const String& url) override;
  void OnTitleChange(RefPtr<engine::Browser> browser, const String& title) override;
  void OnLoadingStateChange(RefPtr<engine::Browser> browser, bool is_loading, bool can_go_back,
                            bool can_go_forward) override;
  void OnLoadStart(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame) override;
  void OnLoadEnd(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame, int status) override;
  void OnLoadError(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame, engine::ErrorCode error_code,
                   const String& error_text, const String& failed_url) override;
  bool OnBeforePopup(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame, const String& target_url,
                     const String& target_frame_name, engine::WindowOpenDisposition target_disposition,
                     bool user_gesture, const engine::PopupFeatures& popup_features, engine::WindowInfo& window_info,
                     RefPtr<engine::Client>& client, engine::BrowserSettings& settings,
                     bool* no_javascript_access) override;
  void OnAfterCreated(RefPtr<engine::Browser> browser) override;
  void OnBeforeClose(RefPtr<engine::Browser> browser) override;
  bool OnBeforeBrowse(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame, RefPtr<engine::Request> request,
                      bool is_redirect) override;
  void OnProtocolExecution(RefPtr<engine::Browser> browser, const String& url, bool& allow) override;
  engine::ReturnValue OnBeforeResourceLoad(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                                           RefPtr<engine::Request> request,
                                           RefPtr<engine::RequestCallback> callback) override;
  void OnRenderProcessTerminated(RefPtr<engine::Browser> browser, engine::TerminationStatus status) override;
  void OnBeforeDownload(RefPtr<engine::Browser> browser, RefPtr<engine::DownloadItem> download_item,
                        const String& suggested_name, RefPtr<engine::BeforeDownloadCallback> callback) override;
  void OnDownloadUpdated(RefPtr<engine::Browser> browser, RefPtr<engine::DownloadItem> download_item,
                         RefPtr<engine::DownloadItemCallback> callback) override;
  bool OnFileDialog(RefPtr<engine::Browser> browser, engine::FileDialogMode mode, const String& title,
                    const String& default_file_path, const std::vector<String>& accept_filters,
                    int selected_accept_filter, RefPtr<engine::FileDialogCallback> callback) override;
  bool OnCallCppFunction(const String& function_name, std::string params, int callback_id,
                         RefPtr<engine::Browser> browser, RefPtr<engine::ProcessMessageReply> reply = nullptr) override;
  bool OnExecuteCppCallback(int callback_id, const String& result) override;
  bool OnFullscreenModeChange(RefPtr<engine::Browser> browser, bool fullscreen) override;

 protected:
  // The variants' initialisation: the browser's client with this control as
  // its delegate and the request for the browser (once), and the bridge.
  void InitBrowserAndBridge();
  // The window handle of the control's host window, or null.
  engine::WindowHandle GetHostWindowHandle() const;
  void SetDevToolsAttached(bool attached) { devtools_attached = attached; }
  void NotifyDevToolsVisible(bool shown) {
    if (cb_devtool_visible_change)
      cb_devtool_visible_change(shown);
  }

  std::shared_ptr<BrowserHandler> browser_handler;
  std::shared_ptr<CefJSBridge> js_bridge;
  String current_url;
  bool devtools_attached = false;
  int32_t native_call_thread = -1;

 private:
  OnBeforeMenuEvent cb_before_menu;
  OnMenuCommandEvent cb_menu_command;
  OnTitleChangeEvent cb_title_change;
  OnBeforeResourceLoadEvent cb_before_resource_load;
  OnUrlChangeEvent cb_url_change;
  OnMainUrlChangeEvent cb_main_url_change;
  OnPopupUrlEvent cb_popup_url;
  String held_text;
  // When the page last opened a window (monotonic microseconds), for the limit.
  int64_t last_popup_us = 0;
  OnLoadingStateChangeEvent cb_loadstate_change;
  OnLoadStartEvent cb_load_start;
  OnLoadEndEvent cb_load_end;
  OnLoadErrorEvent cb_load_error;
  OnAfterCreatedEvent cb_after_created;
  OnBeforeCloseEvent cb_before_close;
  OnBeforeBrowseEvent cb_before_browse;
  OnProtocolExecutionEvent cb_protocol_execution;
  OnBeforeDownloadEvent cb_before_download;
  OnDownloadUpdatedEvent cb_download_updated;
  OnFileDialogEvent cb_file_dialog;
  OnDevToolAttachedStateChangeEvent cb_devtool_visible_change;
  OnRenderProcessTerminatedEvent cb_render_process_terminated;
  OnFullscreenModeChangeEvent cb_fullscreen_mode_change;
};

// The control for the skin element "CefControl": the off-screen variant when
// the runtime renders off-screen, the windowed one otherwise; nullptr for any
// other element name. Windows return it from their control factory.
ui::Control* CreateCefControl(const std::u16string& element_name);

}  // namespace comp
