#pragma once
// A browser of the browser process: one WebKitWebView, placed in a kit window
// or, windowless, in a GtkOffscreenWindow whose frames go to the client's
// RenderHandler. The view's signals become the client's handler callbacks.
// Its lifecycle and the browser and host operations are in webkit_browser.cc;
// navigations, popups and loads in webkit_page_loads.cc; dialogs, the context
// menu, file choosers, page messages and the page's end in
// webkit_page_requests.cc; the handler objects in webkit_handler_adapters.*,
// downloads in webkit_downloads.cc, input in webkit_input.cc, off-screen
// painting in webkit_offscreen.cc, the developer tools' window in
// webkit_devtools.cc and the page's full screen in webkit_fullscreen.cc.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <vector>

#include "engine/client.h"
#include "engine/options.h"
#include "engine/webkit/gobject_ptr.h"
#include "engine/webkit/webkit_browser_registry.h"
#include "engine/webkit/webkit_navigation.h"

namespace engine::webkit {

class WebKitBrowser;
class DevToolsBrowser;
class FlashRuntime;

// What a browser takes from the runtime that made it. The runtime outlives
// its browsers.
struct BrowserEnvironment {
  const EngineOptions* options = nullptr;
  FlashRuntime* flash = nullptr;
  BrowserRegistry* registry = nullptr;  // the browser adds and removes itself
  RefPtr<RequestContext> request_context;
  bool plugins_enabled = false;  // the global request context's preference at creation
  bool developer_tools = false;  // Settings::developer_tools_enabled
};

// Frames as the browser process knows them: the main frame, and sub-frames
// named by a navigation (WebKitGTK reports no other frame objects here).
class UIFrame : public Frame {
 public:
  UIFrame(std::weak_ptr<WebKitBrowser> browser, bool is_main, int64_t identifier, String name)
      : browser_(std::move(browser)), is_main_(is_main), identifier_(identifier), name_(std::move(name)) {}
  bool IsValid() const override;
  bool IsMain() const override { return is_main_; }
  int64_t GetIdentifier() const override { return identifier_; }
  String GetName() const override { return name_; }
  String GetURL() const override;
  RefPtr<Browser> GetBrowser() const override;
  void LoadURL(const String& url) override;
  void SendProcessMessage(ProcessId target, RefPtr<ProcessMessage> message) override;
  void set_identifier(int64_t identifier) { identifier_ = identifier; }

 private:
  std::weak_ptr<WebKitBrowser> browser_;
  bool is_main_;
  int64_t identifier_;
  String name_;
};

class WebKitBrowser : public Browser, public BrowserHost, public std::enable_shared_from_this<WebKitBrowser> {
 public:
  WebKitBrowser(WebKitWebView* view, RefPtr<Client> client, const WindowInfo& window_info,
                BrowserEnvironment environment);
  ~WebKitBrowser() override;

  // Puts the view in place and connects its signals; the client hears of the
  // browser in a later task.
  void Start(const String& url);
  WebKitWebView* view() const { return view_.get(); }
  uint64_t page_id() const { return page_id_; }
  bool closed() const { return closed_; }
  // Applies the engine options and the plug-in preference to the view's
  // settings (again when the preference changes).
  void ApplyPreferences(bool plugins_enabled);
  // A download this browser's page started.
  void HandleDownload(WebKitDownload* download);

  // Browser
  RefPtr<BrowserHost> GetHost() override { return shared_from_this(); }
  int GetIdentifier() const override { return static_cast<int>(page_id_); }
  bool IsSame(const RefPtr<Browser>& that) const override;
  RefPtr<Frame> GetMainFrame() override { return main_frame_; }
  RefPtr<Frame> GetFrame(int64_t identifier) override;
  std::vector<int64_t> GetFrameIdentifiers() override;
  bool CanGoBack() const override;
  bool CanGoForward() const override;
  void GoBack() override;
  void GoForward() override;
  bool IsLoading() const override;
  void Reload() override;
  void StopLoad() override;

  // BrowserHost
  RefPtr<Browser> GetBrowser() override { return shared_from_this(); }
  RefPtr<Client> GetClient() override { return client_; }
  RefPtr<RequestContext> GetRequestContext() override;
  WindowHandle GetWindowHandle() override;
  bool IsWindowRenderingDisabled() override { return windowless_; }
  void CloseBrowser(bool force_close) override;
  void SetAudioMuted(bool mute) override;
  void SetHeldNavigationText(const String& text) override;
  // The held text in UTF-8, for the page's process.
  const std::string& held_text() const { return held_text_; }
  // Whether a new-window request for url follows the main frame's own ask
  // (consumed by the first request that matches).
  bool TakeMainFramePopup(const char* url);
  bool IsAudioMuted() override;
  void SetZoomFactor(double factor) override;
  double GetZoomFactor() override;
  void CaptureVisibleArea(CaptureCallback done) override;
  void ExitFullscreen(bool will_cause_resize) override;
  void SetFullscreenAllowed(bool allowed) override;
  void SetFocus(bool focus) override;
  void WasHidden(bool hidden) override;
  void WasResized() override;
  void Invalidate(PaintElementType type) override;
  void ShowDevTools(const WindowInfo& window_info, RefPtr<Client> client, const BrowserSettings& settings,
                    const Point& inspect_element_at) override;
  void CloseDevTools() override;
  bool HasDevTools() override { return devtools_shown_; }
  void SendKeyEvent(const KeyEvent& event) override;
  void SendMouseClickEvent(const MouseEvent& event, MouseButtonType type, bool mouse_up, int click_count) override;
  void SendMouseMoveEvent(const MouseEvent& event, bool mouse_leave) override;
  void SendMouseWheelEvent(const MouseEvent& event, int delta_x, int delta_y) override;
  void SendFocusEvent(bool set_focus) override;
  void SendCaptureLostEvent() override {}

  // Used by frames.
  void LoadURLInView(const String& url);
  String GetViewURL() const;
  void SendToPage(RefPtr<ProcessMessage> message);

 private:
  // Destroys the view and tells the client; safe to call more than once.
  void Destroy();
  void ConnectSignals();
  void SchedulePaint();
  void PaintNow();
  void SendSyntheticEvent(GdkEvent* event);
  // A GDK key event as the client's KeyboardHandler sees it.
  static KeyEvent ToKeyEvent(const GdkEventKey* event);

  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);
  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
  static void OnTitleNotify(GObject*, GParamSpec*, gpointer);
  static void OnUriNotify(GObject*, GParamSpec*, gpointer);
  static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer);
  static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer);
  static gboolean OnRunFileChooser(WebKitWebView*, WebKitFileChooserRequest*, gpointer);
  static gboolean OnUserMessage(WebKitWebView*, WebKitUserMessage*, gpointer);
  static void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
  static void OnClose(WebKitWebView*, gpointer);
  static void OnDestroy(GtkWidget*, gpointer);
  static gboolean OnKeyPress(GtkWidget*, GdkEventKey*, gpointer);
  static gboolean OnKeyPressAfter(GtkWidget*, GdkEventKey*, gpointer);
  static gboolean OnScroll(GtkWidget*, GdkEventScroll*, gpointer);
  static gboolean OnDragMotion(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer);
  static void OnDragLeave(GtkWidget*, GdkDragContext*, guint, gpointer);
  static gboolean OnShowOptionMenu(WebKitWebView*, WebKitOptionMenu*, GdkRectangle*, gpointer);
  static void OnMouseTargetChanged(WebKitWebView*, WebKitHitTestResult*, guint, gpointer);
  static void OnViewCursorChanged(GObject* window, GParamSpec* pspec, gpointer data);
  static cairo_surface_t* OnCreateOffscreenSurface(GdkWindow*, gint width, gint height, gpointer);
  static gboolean OnOffscreenDamage(GtkWidget*, GdkEvent*, gpointer);
  // The page's full screen (webkit_fullscreen.cc).
  static gboolean OnEnterFullscreen(WebKitWebView*, gpointer);
  static gboolean OnLeaveFullscreen(WebKitWebView*, gpointer);
  static void OnInspectorClosed(WebKitWebInspector*, gpointer);
  static gboolean OnInspectorOpenWindow(WebKitWebInspector*, gpointer);
  // The developer tools' own top-level window.
  bool OpenDevToolsWindow();
  void CloseDevToolsWindow();

  GObjectPtr<WebKitWebView> view_;
  GtkWidget* offscreen_window_ = nullptr;
  RefPtr<Client> client_;
  WindowInfo window_info_;
  BrowserEnvironment environment_;
  bool windowless_ = false;
  uint64_t page_id_ = 0;
  RefPtr<UIFrame> main_frame_;
  std::vector<RefPtr<UIFrame>> named_frames_;
  bool closed_ = false;
  bool close_requested_ = false;  // CloseBrowser asked the page; its "close" may follow
  bool load_failed_ = false;
  std::string held_text_;
  // A main-frame request held back leaves an empty page behind; the next
  // finished load goes back to the page that asked instead of showing it.
  bool restore_after_hold_ = false;
  // The last window the main frame itself asked for, and when (monotonic us):
  // a new-window request for that URL comes from the main frame.
  std::string main_popup_url_;
  int64_t main_popup_time_ = 0;
  // Held navigations the main frame's own document (or the client) just
  // asked for: decided in OnDecidePolicy before they start.
  RecentMainNavigations main_navigations_;
  bool drag_entered_ = false;
  bool devtools_shown_ = false;
  WindowInfo devtools_info_;
  RefPtr<Client> devtools_client_;
  GtkWidget* devtools_window_ = nullptr;
  RefPtr<DevToolsBrowser> devtools_browser_;
  bool paint_scheduled_ = false;
  // The off-screen frames handed to the client, reused once it let go of them.
  PaintFramePool frame_pool_;
  CursorType cursor_ = CursorType::kPointer;
  WebKitOptionMenu* option_menu_ = nullptr;
};

}  // namespace engine::webkit
