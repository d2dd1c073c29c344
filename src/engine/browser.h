#pragma once
// Browsers, their hosts and frames, requests, the request context and the
// cookie manager.
//
// A Browser is one page view; its BrowserHost is the view's native side (window,
// visibility, focus, input, closing, developer tools, mute). Frames belong to a
// browser; the main frame always exists while the browser lives. Every call is
// made on the engine's UI thread (in the browser process) or the render thread
// (in a render process). Calls on a browser that has closed do nothing.
//
//   engine::WindowInfo info;
//   info.SetAsChild(parent, {0, 0, 800, 600});
//   engine::BrowserHost::CreateBrowser(info, handler, u"", {}, nullptr);
//   // ... later, in LifeSpanHandler::OnAfterCreated(browser):
//   browser->GetMainFrame()->LoadURL(u"http://127.0.0.1:8080/");

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/types.h"
#include "engine/values.h"

namespace engine {

class Browser;
class BrowserHost;
class PaintFrame;
class Client;
class RequestContext;
class V8Context;

class Request {
 public:
  virtual ~Request() = default;
  virtual String GetURL() const = 0;
  virtual String GetMethod() const = 0;
  virtual String GetReferrerURL() const = 0;

  // A plain request, e.g. for tests and for LoadRequest.
  static RefPtr<Request> Create(const String& url, const String& method = u"GET");
};

class Frame {
 public:
  virtual ~Frame() = default;
  virtual bool IsValid() const = 0;
  virtual bool IsMain() const = 0;
  virtual int64_t GetIdentifier() const = 0;
  virtual String GetName() const = 0;
  virtual String GetURL() const = 0;
  virtual RefPtr<Browser> GetBrowser() const = 0;
  virtual void LoadURL(const String& url) = 0;
  // Sends the message to the other process, where it arrives at the
  // OnProcessMessageReceived of that process with this frame (or its twin).
  virtual void SendProcessMessage(ProcessId target, RefPtr<ProcessMessage> message) = 0;
  // The frame's script context for its current document (render process
  // only); null elsewhere.
  virtual RefPtr<V8Context> GetV8Context() { return nullptr; }
};

class Browser {
 public:
  virtual ~Browser() = default;
  virtual RefPtr<BrowserHost> GetHost() = 0;
  virtual int GetIdentifier() const = 0;
  virtual bool IsSame(const RefPtr<Browser>& that) const = 0;
  virtual RefPtr<Frame> GetMainFrame() = 0;
  // The frame with that identifier, or null.
  virtual RefPtr<Frame> GetFrame(int64_t identifier) = 0;
  virtual std::vector<int64_t> GetFrameIdentifiers() = 0;
  virtual bool CanGoBack() const = 0;
  virtual bool CanGoForward() const = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual bool IsLoading() const = 0;
  virtual void Reload() = 0;
  virtual void StopLoad() = 0;
};

// Where and how a browser is made: a child of a kit window at a rectangle, or
// windowless (off-screen: frames reach the client's RenderHandler::OnPaint).
struct WindowInfo {
  WindowHandle parent_window = nullptr;
  Rect bounds;
  // The title of a top-level window (developer tools).
  String window_name;
  bool windowless_rendering_enabled = false;
  bool shared_texture_enabled = false;
  bool external_begin_frame_enabled = false;

  void SetAsChild(WindowHandle parent, const Rect& rect) {
    parent_window = parent;
    bounds = rect;
    windowless_rendering_enabled = false;
  }
  void SetAsWindowless(WindowHandle parent) {
    parent_window = parent;
    windowless_rendering_enabled = true;
  }
};

// Per-browser settings; zero means the engine's default.
struct BrowserSettings {
  int windowless_frame_rate = 0;
};

enum class MouseButtonType { kLeft, kMiddle, kRight };

struct MouseEvent {
  int x = 0;
  int y = 0;
  uint32_t modifiers = 0;
};

enum class KeyEventType { kRawKeyDown, kKeyDown, kKeyUp, kChar };

struct KeyEvent {
  KeyEventType type = KeyEventType::kRawKeyDown;
  uint32_t modifiers = 0;
  int windows_key_code = 0;
  int native_key_code = 0;
  bool is_system_key = false;
  char16_t character = 0;
  char16_t unmodified_character = 0;
  bool focus_on_editable_field = false;
};

struct Point {
  int x = 0;
  int y = 0;
};

class BrowserHost {
 public:
  virtual ~BrowserHost() = default;

  // Asks the engine for a new browser; the browser arrives later, at the
  // client's LifeSpanHandler::OnAfterCreated. False when it cannot be made.
  static bool CreateBrowser(const WindowInfo& window_info, RefPtr<Client> client, const String& url,
                            const BrowserSettings& settings, RefPtr<RequestContext> request_context);

  virtual RefPtr<Browser> GetBrowser() = 0;
  virtual RefPtr<Client> GetClient() = 0;
  virtual RefPtr<RequestContext> GetRequestContext() = 0;
  // The browser's own widget (a child of the parent window), null when windowless.
  virtual WindowHandle GetWindowHandle() = 0;
  virtual bool IsWindowRenderingDisabled() = 0;

  // Closes the browser; force_close skips the page's unload prompt.
  virtual void CloseBrowser(bool force_close) = 0;
  virtual void SetAudioMuted(bool mute) = 0;
  virtual bool IsAudioMuted() = 0;
  // The page's zoom: 1.0 is 100 %; the layout width shrinks as it grows.
  virtual void SetZoomFactor(double factor) { (void)factor; }
  virtual double GetZoomFactor() { return 1.0; }
  // What the view shows now, at its size in pixels whatever the zoom, as a
  // frame handed to done on the UI thread later (null when it cannot be
  // had). The page is not disturbed: no reload, no focus change.
  using CaptureCallback = std::function<void(std::shared_ptr<PaintFrame> frame)>;
  virtual void CaptureVisibleArea(CaptureCallback done) {
    if (done)
      done(nullptr);
  }
  // Navigations to URLs that contain text (escapes of letters and digits
  // decoded) are never let start (a redirect's request is never sent), so the
  // page that asked keeps its document and loads; the request handler's
  // OnBeforeBrowse is called with the frame that asked: the main frame only
  // when the main frame's own document (or one of its origin) or the client
  // sent it there (its answer no longer matters). Other schemes than http and
  // https with the text are cancelled. Empty: none (the default).
  virtual void SetHeldNavigationText(const String& text) { (void)text; }
  // Ends the page's full screen (DisplayHandler::OnFullscreenModeChange), as
  // its own exitFullscreen would, once the client's window has left it by
  // itself (a key of the player's). will_cause_resize: the view's size changes
  // with it. Nothing when the page has no element full screen.
  virtual void ExitFullscreen(bool will_cause_resize) { (void)will_cause_resize; }
  // Whether the page may ask for full screen at all. Not allowed, its
  // requestFullscreen fails at once (document.fullscreenEnabled is false).
  // Allowed by default (the engine's own gesture rule still applies).
  virtual void SetFullscreenAllowed(bool allowed) { (void)allowed; }
  virtual void SetFocus(bool focus) = 0;
  virtual void WasHidden(bool hidden) = 0;
  // The view's size may have changed: windowless browsers ask the render
  // handler's GetViewRect again.
  virtual void WasResized() = 0;
  virtual void Invalidate(PaintElementType type) = 0;

  virtual void ShowDevTools(const WindowInfo& window_info, RefPtr<Client> client,
                            const BrowserSettings& settings, const Point& inspect_element_at) = 0;
  virtual void CloseDevTools() = 0;
  virtual bool HasDevTools() = 0;

  // Input for windowless browsers, in view coordinates.
  virtual void SendKeyEvent(const KeyEvent& event) = 0;
  virtual void SendMouseClickEvent(const MouseEvent& event, MouseButtonType type, bool mouse_up,
                                   int click_count) = 0;
  virtual void SendMouseMoveEvent(const MouseEvent& event, bool mouse_leave) = 0;
  virtual void SendMouseWheelEvent(const MouseEvent& event, int delta_x, int delta_y) = 0;
  virtual void SendFocusEvent(bool set_focus) = 0;
  virtual void SendCaptureLostEvent() = 0;
};

class RequestContext {
 public:
  virtual ~RequestContext() = default;
  static RefPtr<RequestContext> GetGlobalContext();
  virtual bool IsGlobal() const = 0;
  virtual bool HasPreference(const String& name) const = 0;
  virtual bool CanSetPreference(const String& name) const = 0;
  // Sets a preference. Known: "profile.default_content_setting_values.plugins"
  // (int 1 allows plug-in content, 2 blocks it). False with error set when the
  // name is unknown or the value has the wrong type.
  virtual bool SetPreference(const String& name, RefPtr<Value> value, String* error) = 0;
  virtual RefPtr<Value> GetPreference(const String& name) const = 0;
};

class CookieManager {
 public:
  virtual ~CookieManager() = default;
  static RefPtr<CookieManager> GetGlobalManager();
  // Schemes whose URLs carry cookies; include_defaults keeps the engine's own.
  virtual void SetSupportedSchemes(const std::vector<String>& schemes, bool include_defaults) = 0;
  virtual std::vector<String> GetSupportedSchemes() const = 0;
};

}  // namespace engine
