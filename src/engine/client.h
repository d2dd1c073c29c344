#pragma once
// The client of a browser: the handler interfaces through which the engine
// reports a browser's events and asks for decisions. A Client returns the
// handlers it implements (null: the engine's defaults). Every callback is made
// on the engine's UI thread; the default bodies are the engine's own behaviour.
//
//   class MyClient : public engine::Client, public engine::LoadHandler {
//     engine::LoadHandler* GetLoadHandler() override { return this; }
//     void OnLoadEnd(RefPtr<Browser>, RefPtr<Frame>, int status) override { ... }
//   };

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/browser.h"
#include "engine/paint_frame.h"
#include "engine/types.h"
#include "engine/values.h"

// The default bodies are the engine's behaviour and ignore their arguments.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace engine {

class ContextMenuHandler;
class DialogHandler;
class DisplayHandler;
class DownloadHandler;
class DragHandler;
class FindHandler;
class FocusHandler;
class JSDialogHandler;
class KeyboardHandler;
class LifeSpanHandler;
class LoadHandler;
class RenderHandler;
class RequestHandler;

class Client {
 public:
  virtual ~Client() = default;
  virtual ContextMenuHandler* GetContextMenuHandler() { return nullptr; }
  virtual DialogHandler* GetDialogHandler() { return nullptr; }
  virtual DisplayHandler* GetDisplayHandler() { return nullptr; }
  virtual DownloadHandler* GetDownloadHandler() { return nullptr; }
  virtual DragHandler* GetDragHandler() { return nullptr; }
  // Never raised on WebKitGTK: never asked for (no find-in-page).
  virtual FindHandler* GetFindHandler() { return nullptr; }
  // Never raised on WebKitGTK: never asked for (focus goes through the kit).
  virtual FocusHandler* GetFocusHandler() { return nullptr; }
  virtual JSDialogHandler* GetJSDialogHandler() { return nullptr; }
  virtual KeyboardHandler* GetKeyboardHandler() { return nullptr; }
  virtual LifeSpanHandler* GetLifeSpanHandler() { return nullptr; }
  virtual LoadHandler* GetLoadHandler() { return nullptr; }
  virtual RenderHandler* GetRenderHandler() { return nullptr; }
  virtual RequestHandler* GetRequestHandler() { return nullptr; }
  // A message from a render process of one of this client's browsers.
  virtual bool OnProcessMessageReceived(RefPtr<Browser> browser, RefPtr<Frame> frame, ProcessId source_process,
                                        RefPtr<ProcessMessage> message) {
    return false;
  }
};

// ---- life span ----------------------------------------------------------

struct PopupFeatures {
  int x = 0, y = 0, width = 0, height = 0;
  bool x_set = false, y_set = false, width_set = false, height_set = false;
  bool menu_bar_visible = true, status_bar_visible = true, tool_bar_visible = true;
  bool scrollbars_visible = true;
};

class DictionaryValue {};

class LifeSpanHandler {
 public:
  virtual ~LifeSpanHandler() = default;
  // A page asks for a new window. True cancels the popup (no browser is made).
  virtual bool OnBeforePopup(RefPtr<Browser> browser, RefPtr<Frame> frame, const String& target_url,
                             const String& target_frame_name, WindowOpenDisposition target_disposition,
                             bool user_gesture, const PopupFeatures& popup_features, WindowInfo& window_info,
                             RefPtr<Client>& client, BrowserSettings& settings, RefPtr<DictionaryValue>& extra_info,
                             bool* no_javascript_access) {
    return false;
  }
  virtual void OnAfterCreated(RefPtr<Browser> browser) {}
  virtual bool DoClose(RefPtr<Browser> browser) { return false; }
  virtual void OnBeforeClose(RefPtr<Browser> browser) {}
};

// ---- load and display ----------------------------------------------------

enum class TransitionType { kLink, kExplicit, kReload, kFormSubmit, kBackForward, kOther };

class LoadHandler {
 public:
  virtual ~LoadHandler() = default;
  virtual void OnLoadingStateChange(RefPtr<Browser> browser, bool is_loading, bool can_go_back,
                                    bool can_go_forward) {}
  virtual void OnLoadStart(RefPtr<Browser> browser, RefPtr<Frame> frame, TransitionType transition_type) {}
  virtual void OnLoadEnd(RefPtr<Browser> browser, RefPtr<Frame> frame, int http_status_code) {}
  virtual void OnLoadError(RefPtr<Browser> browser, RefPtr<Frame> frame, ErrorCode error_code,
                           const String& error_text, const String& failed_url) {}
};

enum class LogSeverity { kDefault, kVerbose, kInfo, kWarning, kError, kFatal, kDisable };

class DisplayHandler {
 public:
  virtual ~DisplayHandler() = default;
  virtual void OnAddressChange(RefPtr<Browser> browser, RefPtr<Frame> frame, const String& url) {}
  virtual void OnTitleChange(RefPtr<Browser> browser, const String& title) {}
  // Never raised on WebKitGTK: favicons are not reported.
  virtual void OnFaviconURLChange(RefPtr<Browser> browser, const std::vector<String>& icon_urls) {}
  // An element of the page went full screen (fullscreen true: after the
  // player's click or key, where the host allows it; see
  // BrowserHost::SetFullscreenAllowed) and fills the view, or it left full
  // screen (false: its exitFullscreen, the engine's own Esc, a navigation).
  // The client makes its window full screen, or puts it back. On entering,
  // false says the client did not take it: the engine ends the page's full
  // screen again at once. On leaving the result is not used.
  virtual bool OnFullscreenModeChange(RefPtr<Browser> browser, bool fullscreen) { return false; }
  // Never raised on WebKitGTK: the view shows its own tooltips.
  virtual bool OnTooltip(RefPtr<Browser> browser, String& text) { return false; }
  // Never raised on WebKitGTK: no status text is reported.
  virtual void OnStatusMessage(RefPtr<Browser> browser, const String& value) {}
  // True: the message is not written to the engine's console output.
  // Never raised on WebKitGTK: the view's settings swallow console messages.
  virtual bool OnConsoleMessage(RefPtr<Browser> browser, LogSeverity level, const String& message,
                                const String& source, int line) {
    return false;
  }
  // Never raised on WebKitGTK: views do not size themselves to their content.
  virtual bool OnAutoResize(RefPtr<Browser> browser, int width, int height) { return false; }
  // Never raised on WebKitGTK: load progress is not reported.
  virtual void OnLoadingProgressChange(RefPtr<Browser> browser, double progress) {}
};

// ---- requests --------------------------------------------------------------

// Answers an asynchronous request (quota, ...). Continue may be called once;
// later calls do nothing.
class Callback {
 public:
  virtual ~Callback() = default;
  virtual void Continue() = 0;
  virtual void Cancel() = 0;
};

class RequestCallback {
 public:
  virtual ~RequestCallback() = default;
  virtual void Continue(bool allow) = 0;
  virtual void Cancel() = 0;
};

class ResourceRequestHandler {};

class RequestHandler {
 public:
  virtual ~RequestHandler() = default;
  // True cancels the navigation.
  virtual bool OnBeforeBrowse(RefPtr<Browser> browser, RefPtr<Frame> frame, RefPtr<Request> request,
                              bool user_gesture, bool is_redirect) {
    return false;
  }
  // Never raised on WebKitGTK: new-window requests go to LifeSpanHandler::OnBeforePopup.
  virtual bool OnOpenURLFromTab(RefPtr<Browser> browser, RefPtr<Frame> frame, const String& target_url,
                                WindowOpenDisposition target_disposition, bool user_gesture) {
    return false;
  }
  // Never raised on WebKitGTK: resource loads are not offered to the client.
  virtual RefPtr<ResourceRequestHandler> GetResourceRequestHandler(RefPtr<Browser> browser, RefPtr<Frame> frame,
                                                                   RefPtr<Request> request) {
    return nullptr;
  }
  // Never raised on WebKitGTK: authentication requests get WebKit's default.
  virtual bool GetAuthCredentials(RefPtr<Browser> browser, const String& origin_url, bool is_proxy,
                                  const String& host, int port, const String& realm, const String& scheme,
                                  RefPtr<Callback> callback) {
    return false;
  }
  // True: the handler answers through the callback (now or later).
  // Never raised on WebKitGTK: storage quota is WebKit's own.
  virtual bool OnQuotaRequest(RefPtr<Browser> browser, const String& origin_url, int64_t new_size,
                              RefPtr<RequestCallback> callback) {
    return false;
  }
  // Never raised on WebKitGTK: TLS errors get WebKit's default (the load fails).
  virtual bool OnCertificateError(RefPtr<Browser> browser, ErrorCode cert_error, const String& request_url,
                                  RefPtr<Callback> callback) {
    return false;
  }
  // Never raised on WebKitGTK: client certificates are not offered.
  virtual bool OnSelectClientCertificate(RefPtr<Browser> browser, bool is_proxy, const String& host, int port) {
    return false;
  }
  // Never raised on WebKitGTK: there are no plug-in processes (Flash content runs as script).
  virtual void OnPluginCrashed(RefPtr<Browser> browser, const String& plugin_path) {}
  // Never raised on WebKitGTK: not reported.
  virtual void OnRenderViewReady(RefPtr<Browser> browser) {}
  virtual void OnRenderProcessTerminated(RefPtr<Browser> browser, TerminationStatus status) {}
};

// ---- rendering (windowless browsers) ---------------------------------------

struct ScreenInfo {
  float device_scale_factor = 1;
  int depth = 24;
  Rect rect;
  Rect available_rect;
};

struct CursorInfo {
  Point hotspot;
  float image_scale_factor = 1;
  const void* buffer = nullptr;
  int width = 0;
  int height = 0;
};

using CursorHandle = void*;

class AccessibilityHandler {};

class RenderHandler {
 public:
  virtual ~RenderHandler() = default;
  // Never raised on WebKitGTK: accessibility goes through WebKit's own bridge.
  virtual RefPtr<AccessibilityHandler> GetAccessibilityHandler() { return nullptr; }
  // Never raised on WebKitGTK: an off-screen view asks only GetViewRect.
  virtual bool GetRootScreenRect(RefPtr<Browser> browser, Rect& rect) { return false; }
  virtual void GetViewRect(RefPtr<Browser> browser, Rect& rect) {}
  // Never raised on WebKitGTK: an off-screen view asks only GetViewRect.
  virtual bool GetScreenPoint(RefPtr<Browser> browser, int view_x, int view_y, int& screen_x, int& screen_y) {
    return false;
  }
  // Never raised on WebKitGTK: an off-screen view asks only GetViewRect.
  virtual bool GetScreenInfo(RefPtr<Browser> browser, ScreenInfo& screen_info) { return false; }
  virtual void OnPopupShow(RefPtr<Browser> browser, bool show) {}
  virtual void OnPopupSize(RefPtr<Browser> browser, const Rect& rect) {}
  // A finished frame: width * height pixels of 4 bytes (B, G, R, A), rows top first.
  virtual void OnPaint(RefPtr<Browser> browser, PaintElementType type, const std::vector<Rect>& dirty_rects,
                       const void* buffer, int width, int height) {}
  // The same frame by reference (paint_frame.h): the client may keep it after
  // the call instead of copying it. By default it goes on to OnPaint.
  virtual void OnPaintFrame(RefPtr<Browser> browser, PaintElementType type, const std::vector<Rect>& dirty_rects,
                            std::shared_ptr<const PaintFrame> frame) {
    if (frame && frame->IsValid())
      OnPaint(browser, type, dirty_rects, frame->data(), frame->width(), frame->height());
  }
  // Never raised on WebKitGTK: frames come only in memory (OnPaintFrame).
  virtual void OnAcceleratedPaint(RefPtr<Browser> browser, PaintElementType type,
                                  const std::vector<Rect>& dirty_rects, void* shared_handle) {}
  virtual void OnCursorChange(RefPtr<Browser> browser, CursorHandle cursor, CursorType type,
                              const CursorInfo& custom_cursor_info) {}
  // True: the client runs the drag itself.
  // Never raised on WebKitGTK: drags out of an off-screen view are not started.
  virtual bool StartDragging(RefPtr<Browser> browser, int allowed_ops, int x, int y) { return false; }
  // Never raised on WebKitGTK: drags out of an off-screen view are not started.
  virtual void UpdateDragCursor(RefPtr<Browser> browser, int operation) {}
  // Never raised on WebKitGTK: not reported.
  virtual void OnScrollOffsetChanged(RefPtr<Browser> browser, double x, double y) {}
  // Never raised on WebKitGTK: not reported.
  virtual void OnImeCompositionRangeChanged(RefPtr<Browser> browser, int from, int to) {}
  // Never raised on WebKitGTK: not reported.
  virtual void OnTextSelectionChanged(RefPtr<Browser> browser, const String& selected_text, int from, int to) {}
  // Never raised on WebKitGTK: not reported.
  virtual void OnVirtualKeyboardRequested(RefPtr<Browser> browser, int input_mode) {}
};

// ---- context menu ----------------------------------------------------------

enum ContextMenuTypeFlags : int {
  kContextMenuTypeNone = 0,
  kContextMenuTypePage = 1 << 0,
  kContextMenuTypeFrame = 1 << 1,
  kContextMenuTypeLink = 1 << 2,
  kContextMenuTypeMedia = 1 << 3,
  kContextMenuTypeSelection = 1 << 4,
  kContextMenuTypeEditable = 1 << 5,
};

class ContextMenuParams {
 public:
  virtual ~ContextMenuParams() = default;
  virtual int GetXCoord() const = 0;
  virtual int GetYCoord() const = 0;
  virtual int GetTypeFlags() const = 0;
  virtual String GetLinkUrl() const = 0;
  virtual String GetPageUrl() const = 0;
  virtual String GetSelectionText() const = 0;
  virtual bool IsEditable() const = 0;
};

class MenuModel {
 public:
  virtual ~MenuModel() = default;
  virtual size_t GetCount() const = 0;
  virtual bool Clear() = 0;
  virtual bool RemoveAt(size_t index) = 0;
  // The label of the item at index, empty for separators.
  virtual String GetLabelAt(size_t index) const = 0;
  // Adds an item whose activation reaches OnContextMenuCommand with command_id.
  virtual bool AddItem(int command_id, const String& label) = 0;
  virtual bool AddSeparator() = 0;
};

class RunContextMenuCallback {
 public:
  virtual ~RunContextMenuCallback() = default;
  virtual void Continue(int command_id, uint32_t event_flags) = 0;
  virtual void Cancel() = 0;
};

class ContextMenuHandler {
 public:
  virtual ~ContextMenuHandler() = default;
  // The handler may change the model; an empty model shows no menu.
  virtual void OnBeforeContextMenu(RefPtr<Browser> browser, RefPtr<Frame> frame, RefPtr<ContextMenuParams> params,
                                   RefPtr<MenuModel> model) {}
  // True: the handler shows the menu itself and answers through the callback.
  // Never raised on WebKitGTK: WebKit shows the menu itself after OnBeforeContextMenu.
  virtual bool RunContextMenu(RefPtr<Browser> browser, RefPtr<Frame> frame, RefPtr<ContextMenuParams> params,
                              RefPtr<MenuModel> model, RefPtr<RunContextMenuCallback> callback) {
    return false;
  }
  // True: the command was handled here.
  virtual bool OnContextMenuCommand(RefPtr<Browser> browser, RefPtr<Frame> frame, RefPtr<ContextMenuParams> params,
                                    int command_id, uint32_t event_flags) {
    return false;
  }
  // Never raised on WebKitGTK: not reported.
  virtual void OnContextMenuDismissed(RefPtr<Browser> browser, RefPtr<Frame> frame) {}
};

// ---- keyboard --------------------------------------------------------------

using NativeEventHandle = void*;

class KeyboardHandler {
 public:
  virtual ~KeyboardHandler() = default;
  // Before the page sees the key; true consumes it.
  virtual bool OnPreKeyEvent(RefPtr<Browser> browser, const KeyEvent& event, NativeEventHandle os_event,
                             bool* is_keyboard_shortcut) {
    return false;
  }
  // After the page did not handle the key; true consumes it.
  virtual bool OnKeyEvent(RefPtr<Browser> browser, const KeyEvent& event, NativeEventHandle os_event) {
    return false;
  }
};

// ---- downloads -------------------------------------------------------------

class DownloadItem {
 public:
  virtual ~DownloadItem() = default;
  virtual bool IsValid() const = 0;
  virtual bool IsInProgress() const = 0;
  virtual bool IsComplete() const = 0;
  virtual bool IsCanceled() const = 0;
  virtual int GetPercentComplete() const = 0;
  virtual int64_t GetReceivedBytes() const = 0;
  virtual int64_t GetTotalBytes() const = 0;
  virtual uint32_t GetId() const = 0;
  virtual String GetURL() const = 0;
  virtual String GetSuggestedFileName() const = 0;
  virtual String GetFullPath() const = 0;
};

class BeforeDownloadCallback {
 public:
  virtual ~BeforeDownloadCallback() = default;
  // Starts the download into download_path (a full file path). Without this
  // call the download does not start.
  virtual void Continue(const String& download_path, bool show_dialog) = 0;
};

class DownloadItemCallback {
 public:
  virtual ~DownloadItemCallback() = default;
  virtual void Cancel() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
};

class DownloadHandler {
 public:
  virtual ~DownloadHandler() = default;
  virtual void OnBeforeDownload(RefPtr<Browser> browser, RefPtr<DownloadItem> download_item,
                                const String& suggested_name, RefPtr<BeforeDownloadCallback> callback) {}
  virtual void OnDownloadUpdated(RefPtr<Browser> browser, RefPtr<DownloadItem> download_item,
                                 RefPtr<DownloadItemCallback> callback) {}
};

// ---- file dialog -------------------------------------------------------------

class FileDialogCallback {
 public:
  virtual ~FileDialogCallback() = default;
  virtual void Continue(int selected_accept_filter, const std::vector<String>& file_paths) = 0;
  virtual void Cancel() = 0;
};

class DialogHandler {
 public:
  virtual ~DialogHandler() = default;
  // True: the handler answers through the callback; false: the engine's dialog.
  virtual bool OnFileDialog(RefPtr<Browser> browser, FileDialogMode mode, const String& title,
                            const String& default_file_path, const std::vector<String>& accept_filters,
                            int selected_accept_filter, RefPtr<FileDialogCallback> callback) {
    return false;
  }
};

// ---- script dialogs ------------------------------------------------------------

class JSDialogCallback {
 public:
  virtual ~JSDialogCallback() = default;
  virtual void Continue(bool success, const String& user_input) = 0;
};

class JSDialogHandler {
 public:
  virtual ~JSDialogHandler() = default;
  // True: the handler shows the dialog and answers through the callback.
  // False with suppress_message set: no dialog, as if dismissed.
  // False otherwise: the engine's own dialog.
  virtual bool OnJSDialog(RefPtr<Browser> browser, const String& origin_url, JSDialogType dialog_type,
                          const String& message_text, const String& default_prompt_text,
                          RefPtr<JSDialogCallback> callback, bool& suppress_message) {
    return false;
  }
  virtual bool OnBeforeUnloadDialog(RefPtr<Browser> browser, const String& message_text, bool is_reload,
                                    RefPtr<JSDialogCallback> callback) {
    return false;
  }
  // Never raised on WebKitGTK: not reported.
  virtual void OnResetDialogState(RefPtr<Browser> browser) {}
  // Never raised on WebKitGTK: not reported.
  virtual void OnDialogClosed(RefPtr<Browser> browser) {}
};

// ---- drag ----------------------------------------------------------------------

class DragData {
 public:
  virtual ~DragData() = default;
  virtual bool IsLink() const = 0;
  virtual bool IsFile() const = 0;
  virtual String GetLinkURL() const = 0;
};

struct DraggableRegion {
  Rect bounds;
  bool draggable = false;
};

class DragHandler {
 public:
  virtual ~DragHandler() = default;
  // True cancels the drag into the page.
  virtual bool OnDragEnter(RefPtr<Browser> browser, RefPtr<DragData> drag_data, int mask) { return false; }
  // Never raised on WebKitGTK: not reported.
  virtual void OnDraggableRegionsChanged(RefPtr<Browser> browser, RefPtr<Frame> frame,
                                         const std::vector<DraggableRegion>& regions) {}
};

class FindHandler {};
class FocusHandler {};

}  // namespace engine

#pragma GCC diagnostic pop
