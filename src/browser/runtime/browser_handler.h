#pragma once
// The engine client of one browser control. It keeps the browsers created with
// it and which one is shown, keeps the process's browser count, and hands the
// engine's events to its delegate (the control): at once, on the engine's UI
// thread, where the engine waits for an answer; otherwise posted to the
// application's UI thread (kit thread 0).
//
// Posted delegate calls hold the delegate's weak token: they are dropped when
// the delegate is destroyed, or detached, before they run. Creation and close
// tasks hold the handler's own token.
//
//   auto handler = std::make_shared<comp::BrowserHandler>();
//   handler->AttachHostWindow(window);
//   handler->AttachDelegate(control);           // control : HandlerDelegate
//   engine::BrowserHost::CreateBrowser(info, handler, u"", {}, nullptr);
//   handler->RunAfterCreated([] { /* the browser exists now */ });
//
// Without a delegate the handler's own policies apply: popups load in the
// current browser, script dialogs are suppressed, context menus on the page
// are cleared, downloads do not start, quota is granted up to 20 MiB, a
// page's full screen is not taken.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/callback.h"
#include "base/callback_list.h"
#include "base/string_util.h"
#include "engine/client.h"

namespace comp {

class BrowserHandler : public base::SupportWeakCallback,
                       public engine::Client,
                       public engine::LifeSpanHandler,
                       public engine::RenderHandler,
                       public engine::ContextMenuHandler,
                       public engine::DisplayHandler,
                       public engine::DragHandler,
                       public engine::JSDialogHandler,
                       public engine::KeyboardHandler,
                       public engine::LoadHandler,
                       public engine::RequestHandler,
                       public engine::DownloadHandler,
                       public engine::DialogHandler,
                       public std::enable_shared_from_this<BrowserHandler> {
 public:
  template <typename T>
  using RefPtr = engine::RefPtr<T>;
  using String = engine::String;

  // The browser's events as a control receives them. "Posted" operations run
  // on the application's UI thread; the others run at once on the engine's UI
  // thread and their results go back to the engine.
  class HandlerDelegate : public virtual base::SupportWeakCallback {
   public:
    ~HandlerDelegate() override = default;
    // Posted. buffer points at the frame's width * height * 4 bytes.
    virtual void OnPaint(RefPtr<engine::Browser> browser, engine::PaintElementType type,
                         const std::vector<engine::Rect>& dirty_rects, const void* buffer, int width,
                         int height) = 0;
    // Posted. The engine's frame by reference, kept by the delegate as long as
    // it likes; by default it goes on to OnPaint.
    virtual void OnPaintFrame(RefPtr<engine::Browser> browser, engine::PaintElementType type,
                              const std::vector<engine::Rect>& dirty_rects,
                              std::shared_ptr<const engine::PaintFrame> frame) {
      OnPaint(browser, type, dirty_rects, frame->data(), frame->width(), frame->height());
    }
    virtual void OnPopupShow(RefPtr<engine::Browser> browser, bool show) = 0;             // posted
    virtual void OnPopupSize(RefPtr<engine::Browser> browser, const engine::Rect& rect) = 0;  // posted
    // UI task after a browser was created, windowed mode only.
    virtual void UpdateViewPosition() = 0;
    virtual void OnBeforeContextMenu(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                                     RefPtr<engine::ContextMenuParams> params,
                                     RefPtr<engine::MenuModel> model) = 0;
    virtual bool OnContextMenuCommand(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                                      RefPtr<engine::ContextMenuParams> params, int command_id,
                                      uint32_t event_flags) = 0;
    virtual void OnAddressChange(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                                 const String& url) = 0;                                  // posted
    virtual void OnTitleChange(RefPtr<engine::Browser> browser, const String& title) = 0;  // posted
    virtual void OnLoadingStateChange(RefPtr<engine::Browser> browser, bool is_loading, bool can_go_back,
                                      bool can_go_forward) = 0;                                       // posted
    virtual void OnLoadStart(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame) = 0;         // posted
    virtual void OnLoadEnd(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame, int status) = 0;  // posted
    virtual void OnLoadError(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                             engine::ErrorCode error_code, const String& error_text,
                             const String& failed_url) = 0;  // posted
    // True: load target_url in the current browser; false: open nothing.
    virtual bool OnBeforePopup(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                               const String& target_url, const String& target_frame_name,
                               engine::WindowOpenDisposition target_disposition, bool user_gesture,
                               const engine::PopupFeatures& popup_features, engine::WindowInfo& window_info,
                               RefPtr<engine::Client>& client, engine::BrowserSettings& settings,
                               bool* no_javascript_access) = 0;
    virtual void OnAfterCreated(RefPtr<engine::Browser> browser) = 0;  // UI task
    virtual void OnBeforeClose(RefPtr<engine::Browser> browser) = 0;   // UI task
    // True cancels the navigation.
    virtual bool OnBeforeBrowse(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                                RefPtr<engine::Request> request, bool is_redirect) = 0;
    // Never raised on WebKitGTK: the engine reports no external protocols.
    virtual void OnProtocolExecution(RefPtr<engine::Browser> browser, const String& url, bool& allow) = 0;
    // Never raised on WebKitGTK: the engine offers no resource loads to the client.
    virtual engine::ReturnValue OnBeforeResourceLoad(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                                                     RefPtr<engine::Request> request,
                                                     RefPtr<engine::RequestCallback> callback) = 0;
    virtual void OnRenderProcessTerminated(RefPtr<engine::Browser> browser,
                                           engine::TerminationStatus status) = 0;  // posted
    virtual void OnBeforeDownload(RefPtr<engine::Browser> browser, RefPtr<engine::DownloadItem> download_item,
                                  const String& suggested_name,
                                  RefPtr<engine::BeforeDownloadCallback> callback) = 0;
    virtual void OnDownloadUpdated(RefPtr<engine::Browser> browser, RefPtr<engine::DownloadItem> download_item,
                                   RefPtr<engine::DownloadItemCallback> callback) = 0;
    virtual bool OnFileDialog(RefPtr<engine::Browser> browser, engine::FileDialogMode mode, const String& title,
                              const String& default_file_path, const std::vector<String>& accept_filters,
                              int selected_accept_filter, RefPtr<engine::FileDialogCallback> callback) = 0;
    // The parameters are the UTF-8 they travel in; reply is the call's way
    // back where the engine gives one (null: answers go as messages).
    virtual bool OnCallCppFunction(const String& function_name, std::string params, int callback_id,
                                   RefPtr<engine::Browser> browser, RefPtr<engine::ProcessMessageReply> reply) = 0;
    virtual bool OnExecuteCppCallback(int callback_id, const String& result) = 0;
    // The shown browser's page went full screen (true) or left it (false).
    // On entering, true: the control's window is full screen now; false: the
    // element is sent back at once. On leaving the result is not used. By
    // default not taken.
    virtual bool OnFullscreenModeChange(RefPtr<engine::Browser> browser, bool fullscreen) {
      (void)browser;
      (void)fullscreen;
      return false;
    }
  };

  // The control's rectangle inside the host window.
  struct ViewRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const ViewRect&) const = default;
  };

  // Storage quota granted per request, in bytes.
  static constexpr int64_t kMaxQuotaBytes = 20 * 1024 * 1024;

  BrowserHandler() = default;
  ~BrowserHandler() override = default;

  // Operations of the controls (application's UI thread).
  void AttachHostWindow(engine::WindowHandle window) { host_window = window; }
  void AttachDelegate(HandlerDelegate* handler_delegate) { delegate = handler_delegate; }
  engine::WindowHandle GetHostWindow() const { return host_window; }
  HandlerDelegate* GetDelegate() const { return delegate; }
  RefPtr<engine::Browser> CurrentBrowser() const { return current_browser; }
  RefPtr<engine::BrowserHost> CurrentHost() const;
  void StoreViewRect(const ViewRect& rect);
  base::UnregisterCallback RunAfterCreated(base::Closure callback);
  void CloseAllBrowser();
  bool IsFocusOnEditable() const { return focus_on_editable; }
  const std::vector<RefPtr<engine::Browser>>& BrowserList() const { return browser_list; }
  ViewRect GetStoredViewRect() const { return view_rect; }
  size_t PaintBufferSize() const { return paint_buffer ? paint_buffer->size() : 0; }

  // engine::Client
  engine::ContextMenuHandler* GetContextMenuHandler() override { return this; }
  engine::DialogHandler* GetDialogHandler() override { return this; }
  engine::DisplayHandler* GetDisplayHandler() override { return this; }
  engine::DownloadHandler* GetDownloadHandler() override { return this; }
  engine::DragHandler* GetDragHandler() override { return this; }
  engine::FindHandler* GetFindHandler() override { return nullptr; }
  engine::FocusHandler* GetFocusHandler() override { return nullptr; }
  engine::JSDialogHandler* GetJSDialogHandler() override { return this; }
  engine::KeyboardHandler* GetKeyboardHandler() override { return this; }
  engine::LifeSpanHandler* GetLifeSpanHandler() override { return this; }
  engine::LoadHandler* GetLoadHandler() override { return this; }
  engine::RenderHandler* GetRenderHandler() override { return this; }
  engine::RequestHandler* GetRequestHandler() override { return this; }
  bool OnProcessMessageReceived(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                                engine::ProcessId source_process, RefPtr<engine::ProcessMessage> message) override;

  // engine::LifeSpanHandler
  bool OnBeforePopup(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame, const String& target_url,
                     const String& target_frame_name, engine::WindowOpenDisposition target_disposition,
                     bool user_gesture, const engine::PopupFeatures& popup_features,
                     engine::WindowInfo& window_info, RefPtr<engine::Client>& client,
                     engine::BrowserSettings& settings, RefPtr<engine::DictionaryValue>& extra_info,
                     bool* no_javascript_access) override;
  void OnAfterCreated(RefPtr<engine::Browser> browser) override;
  bool DoClose(RefPtr<engine::Browser>) override { return false; }
  void OnBeforeClose(RefPtr<engine::Browser> browser) override;

  // engine::LoadHandler
  void OnLoadingStateChange(RefPtr<engine::Browser> browser, bool is_loading, bool can_go_back,
                            bool can_go_forward) override;
  void OnLoadStart(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                   engine::TransitionType transition_type) override;
  void OnLoadEnd(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame, int http_status_code) override;
  void OnLoadError(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame, engine::ErrorCode error_code,
                   const String& error_text, const String& failed_url) override;

  // engine::DisplayHandler
  void OnAddressChange(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame, const String& url) override;
  void OnTitleChange(RefPtr<engine::Browser> browser, const String& title) override;
  bool OnConsoleMessage(RefPtr<engine::Browser>, engine::LogSeverity, const String&, const String&, int) override {
    return true;
  }
  bool OnTooltip(RefPtr<engine::Browser>, String&) override { return false; }
  bool OnAutoResize(RefPtr<engine::Browser>, int, int) override { return false; }
  // At once: the delegate takes it, for the shown browser only; not taken without one.
  bool OnFullscreenModeChange(RefPtr<engine::Browser> browser, bool fullscreen) override;

  // engine::RequestHandler
  bool OnBeforeBrowse(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame, RefPtr<engine::Request> request,
                      bool user_gesture, bool is_redirect) override;
  bool OnQuotaRequest(RefPtr<engine::Browser> browser, const String& origin_url, int64_t new_size,
                      RefPtr<engine::RequestCallback> callback) override;
  void OnRenderProcessTerminated(RefPtr<engine::Browser> browser, engine::TerminationStatus status) override;

  // engine::RenderHandler
  bool GetRootScreenRect(RefPtr<engine::Browser> browser, engine::Rect& rect) override;
  void GetViewRect(RefPtr<engine::Browser> browser, engine::Rect& rect) override;
  bool GetScreenPoint(RefPtr<engine::Browser> browser, int view_x, int view_y, int& screen_x,
                      int& screen_y) override;
  bool GetScreenInfo(RefPtr<engine::Browser>, engine::ScreenInfo&) override { return false; }
  void OnPopupShow(RefPtr<engine::Browser> browser, bool show) override;
  void OnPopupSize(RefPtr<engine::Browser> browser, const engine::Rect& rect) override;
  void OnPaint(RefPtr<engine::Browser> browser, engine::PaintElementType type,
               const std::vector<engine::Rect>& dirty_rects, const void* buffer, int width, int height) override;
  // A frame the engine lets us keep goes to the delegate as it is, not copied.
  void OnPaintFrame(RefPtr<engine::Browser> browser, engine::PaintElementType type,
                    const std::vector<engine::Rect>& dirty_rects,
                    std::shared_ptr<const engine::PaintFrame> frame) override;
  void OnCursorChange(RefPtr<engine::Browser> browser, engine::CursorHandle cursor, engine::CursorType type,
                      const engine::CursorInfo& custom_cursor_info) override;
  bool StartDragging(RefPtr<engine::Browser>, int, int, int) override { return false; }

  // engine::ContextMenuHandler
  void OnBeforeContextMenu(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                           RefPtr<engine::ContextMenuParams> params, RefPtr<engine::MenuModel> model) override;
  bool RunContextMenu(RefPtr<engine::Browser>, RefPtr<engine::Frame>, RefPtr<engine::ContextMenuParams>,
                      RefPtr<engine::MenuModel>, RefPtr<engine::RunContextMenuCallback>) override {
    return false;
  }
  bool OnContextMenuCommand(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                            RefPtr<engine::ContextMenuParams> params, int command_id, uint32_t event_flags) override;

  // engine::KeyboardHandler: keys go to the page.
  bool OnPreKeyEvent(RefPtr<engine::Browser>, const engine::KeyEvent&, engine::NativeEventHandle, bool*) override {
    return false;
  }
  bool OnKeyEvent(RefPtr<engine::Browser>, const engine::KeyEvent&, engine::NativeEventHandle) override {
    return false;
  }

  // engine::DownloadHandler
  void OnBeforeDownload(RefPtr<engine::Browser> browser, RefPtr<engine::DownloadItem> download_item,
                        const String& suggested_name, RefPtr<engine::BeforeDownloadCallback> callback) override;
  void OnDownloadUpdated(RefPtr<engine::Browser> browser, RefPtr<engine::DownloadItem> download_item,
                         RefPtr<engine::DownloadItemCallback> callback) override;

  // engine::DialogHandler
  bool OnFileDialog(RefPtr<engine::Browser> browser, engine::FileDialogMode mode, const String& title,
                    const String& default_file_path, const std::vector<String>& accept_filters,
                    int selected_accept_filter, RefPtr<engine::FileDialogCallback> callback) override;

  // engine::JSDialogHandler: every alert, confirm and prompt is suppressed.
  bool OnJSDialog(RefPtr<engine::Browser> browser, const String& origin_url, engine::JSDialogType dialog_type,
                  const String& message_text, const String& default_prompt_text,
                  RefPtr<engine::JSDialogCallback> callback, bool& suppress_message) override;
  bool OnBeforeUnloadDialog(RefPtr<engine::Browser>, const String&, bool,
                            RefPtr<engine::JSDialogCallback>) override {
    return false;
  }

  // engine::DragHandler: dragging into the page is allowed.
  bool OnDragEnter(RefPtr<engine::Browser>, RefPtr<engine::DragData>, int) override { return false; }

 private:
  // Posts f(delegate) to the application's UI thread; dropped when the
  // delegate is destroyed or no longer attached by the time it runs.
  template <typename F>
  void PostToDelegate(F&& f);

  void OnBrowserCreatedTask(RefPtr<engine::Browser> browser);
  void OnBrowserClosedTask(RefPtr<engine::Browser> browser);

  RefPtr<engine::Browser> current_browser;
  std::vector<RefPtr<engine::Browser>> browser_list;
  engine::WindowHandle host_window = nullptr;
  HandlerDelegate* delegate = nullptr;
  ViewRect view_rect;
  // The last off-screen frame. A frame still in flight to the delegate keeps
  // its buffer (shared with the posted task); the next frame then gets a
  // buffer of its own, so the delegate always reads the pixels it was told of.
  std::shared_ptr<std::vector<uint8_t>> paint_buffer;
  bool focus_on_editable = false;
  base::UnregisteredCallbackList after_created_tasks;
};

}  // namespace comp
