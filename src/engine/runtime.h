#pragma once
// The engine's process-wide operations: process start, initialisation and
// shutdown, tasks for the engine's threads, browser creation and the global
// request context and cookie manager.
//
// They forward to the installed Runtime: the WebKitGTK one in the browser
// process (engine/webkit), the web-process extension's one in render processes
// (engine/render), or a test's fake (SetRuntime). Without any, every
// operation fails quietly (false, -1, null).
//
// Posting never runs the task synchronously, even on the target thread.
//
//   engine::PostTask(engine::ThreadId::kUI, [] { ... });   // later, on the UI thread
//   if (!engine::CurrentlyOn(engine::ThreadId::kUI)) { ... }

#include <cstdint>
#include <functional>
#include <string>

#include "engine/app.h"
#include "engine/browser.h"
#include "engine/client.h"
#include "engine/types.h"

namespace engine {

// What the engine is and how it draws, for the player's diagnostics.
struct EngineDescription {
  std::string engine;       // "WebKitGTK 2.50.1"
  std::string swf_runtime;  // the SWF runtime's name and version, or why there is none
  std::string renderer;     // "GPU (...)" or "software (...)"
};

// Website data a player can clear. kCache: the HTTP caches (memory and disk)
// only, so logins and saves stay; kEverything: cookies, local and session
// storage, databases and saves as well.
enum class WebsiteData { kCache, kEverything };

class Runtime {
 public:
  virtual ~Runtime() = default;

  // 0 or more: this process was started as an engine sub-process ("--type=")
  // and its work is done (the value is its exit code). Below 0: browser process.
  virtual int ExecuteProcess(const MainArgs& args, RefPtr<App> app) = 0;
  virtual bool Initialize(const MainArgs& args, const Settings& settings, RefPtr<App> app) = 0;
  virtual void Shutdown() = 0;

  virtual bool PostTask(ThreadId thread, Closure task) = 0;
  virtual bool PostDelayedTask(ThreadId thread, Closure task, int64_t delay_ms) = 0;
  virtual bool CurrentlyOn(ThreadId thread) = 0;

  virtual bool CreateBrowser(const WindowInfo& window_info, RefPtr<Client> client, const String& url,
                             const BrowserSettings& settings, RefPtr<RequestContext> request_context) = 0;
  virtual RefPtr<RequestContext> GetGlobalRequestContext() = 0;
  virtual RefPtr<CookieManager> GetGlobalCookieManager() = 0;

  // browser_switches: the switches the browser process adds (they name the
  // SWF runtime's folder). Works before Initialize too.
  virtual EngineDescription Describe(const CommandLine& /*browser_switches*/) { return {}; }
  // Clears the data at once for every page; done(true) on the UI thread when
  // it is gone. False (done never called) when there is no engine.
  virtual bool ClearWebsiteData(WebsiteData /*what*/, std::function<void(bool ok)> /*done*/) { return false; }

  // Native operations on the kit windows that browsers live in.
  virtual bool IsWindow(WindowHandle window) = 0;
  // Screen rectangle of the window's top-level ancestor.
  virtual bool GetRootWindowRect(WindowHandle window, Rect* rect) = 0;
  // The window's client area: x = y = 0 and its size.
  virtual bool GetClientRect(WindowHandle window, Rect* rect) = 0;
  virtual bool ClientToScreen(WindowHandle window, Point* point) = 0;
  // Shows the cursor over the window (and its top-level window).
  virtual void SetWindowCursor(WindowHandle window, CursorHandle cursor, CursorType type) = 0;

  // A browser's own window (BrowserHost::GetWindowHandle) inside its host
  // window: placed at rect in the host's client coordinates and sized to it.
  virtual bool MoveWindow(WindowHandle, const Rect&) { return false; }
  // Sized to width x height (0 x 0 makes it vanish) at its place.
  virtual bool ResizeWindow(WindowHandle, int /*width*/, int /*height*/) { return false; }
  virtual bool ShowWindow(WindowHandle, bool /*show*/) { return false; }
  // Moves it into another host window (at 0, 0 until it is moved); a null
  // parent takes it out of every window, keeping it alive.
  virtual bool SetParent(WindowHandle, WindowHandle /*parent*/) { return false; }
};

// The installed runtime; installs the platform's default on first use.
Runtime* GetRuntime();
// Installs a runtime (not owned); null goes back to the platform's default.
void SetRuntime(Runtime* runtime);
// The platform's runtime, provided by the engine implementation linked in
// (engine/webkit in the browser process; a null runtime in headless builds).
Runtime* CreateDefaultRuntime();

// Defined by the application: the App that the web-process extension hands
// to the engine in every render process.
RefPtr<App> CreateRenderProcessApp();

// The log line the engine writes when a page's web process ends, with the
// reason; the diagnostics archive collects the lines that hold the marker.
inline constexpr char kWebProcessEndedMarker[] = "web process ended: ";
std::string WebProcessEndedLogLine(uint64_t page_id, TerminationStatus status);

int ExecuteProcess(const MainArgs& args, RefPtr<App> app);
bool Initialize(const MainArgs& args, const Settings& settings, RefPtr<App> app);
void Shutdown();
bool PostTask(ThreadId thread, Closure task);
bool PostDelayedTask(ThreadId thread, Closure task, int64_t delay_ms);
bool CurrentlyOn(ThreadId thread);

bool IsWindow(WindowHandle window);
bool GetRootWindowRect(WindowHandle window, Rect* rect);
bool GetClientRect(WindowHandle window, Rect* rect);
bool ClientToScreen(WindowHandle window, Point* point);
void SetWindowCursor(WindowHandle window, CursorHandle cursor, CursorType type);
bool MoveWindow(WindowHandle window, const Rect& rect);
bool ResizeWindow(WindowHandle window, int width, int height);
bool ShowWindow(WindowHandle window, bool show);
bool SetParent(WindowHandle window, WindowHandle parent);
EngineDescription DescribeEngine(const CommandLine& browser_switches);
bool ClearWebsiteData(WebsiteData what, std::function<void(bool ok)> done);

}  // namespace engine
