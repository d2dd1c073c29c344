#pragma once
// The engine runtime of the browser process on WebKitGTK. The engine's UI
// thread is the GTK main thread: engine tasks are GLib sources on the default
// main context, and every view callback arrives there.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <thread>

#include "engine/options.h"
#include "engine/runtime.h"
#include "engine/webkit/flash_runtime.h"
#include "engine/webkit/gobject_ptr.h"
#include "engine/webkit/process_seed.h"
#include "engine/webkit/webkit_browser_registry.h"

namespace engine::webkit {

class WebKitBrowser;

// The GTK widget a window handle names, or null when it names none.
GtkWidget* AsWidget(WindowHandle window);

class WebKitRuntime : public Runtime {
 public:
  static WebKitRuntime* Get();

  int ExecuteProcess(const MainArgs& args, RefPtr<App> app) override;
  bool Initialize(const MainArgs& args, const Settings& settings, RefPtr<App> app) override;
  void Shutdown() override;
  bool PostTask(ThreadId thread, Closure task) override;
  bool PostDelayedTask(ThreadId thread, Closure task, int64_t delay_ms) override;
  bool CurrentlyOn(ThreadId thread) override;
  bool CreateBrowser(const WindowInfo& window_info, RefPtr<Client> client, const String& url,
                     const BrowserSettings& settings, RefPtr<RequestContext> request_context) override;
  RefPtr<RequestContext> GetGlobalRequestContext() override;
  RefPtr<CookieManager> GetGlobalCookieManager() override;
  EngineDescription Describe(const CommandLine& browser_switches) override;
  bool ClearWebsiteData(WebsiteData what, std::function<void(bool ok)> done) override;
  bool IsWindow(WindowHandle window) override;
  bool GetRootWindowRect(WindowHandle window, Rect* rect) override;
  bool GetClientRect(WindowHandle window, Rect* rect) override;
  bool ClientToScreen(WindowHandle window, Point* point) override;
  void SetWindowCursor(WindowHandle window, CursorHandle cursor, CursorType type) override;
  // Browser windows in their host windows (webkit_window_ops.cc).
  bool MoveWindow(WindowHandle window, const Rect& rect) override;
  bool ResizeWindow(WindowHandle window, int width, int height) override;
  bool ShowWindow(WindowHandle window, bool show) override;
  bool SetParent(WindowHandle window, WindowHandle parent) override;

  bool IsInitialized() const { return static_cast<bool>(context_); }
  WebKitWebContext* context() const { return context_.get(); }
  const EngineOptions& options() const { return options_; }
  // Preferences of the global request context, applied to every view.
  bool plugins_enabled() const { return plugins_enabled_; }
  void set_plugins_enabled(bool enabled);
  // The SWF runtime that pages get when plug-in content is allowed.
  FlashRuntime& flash() { return flash_; }

 private:
  WebKitRuntime() = default;
  static void OnInitializeWebExtensions(WebKitWebContext* context, gpointer self);
  static void OnDownloadStarted(WebKitWebContext* context, WebKitDownload* download, gpointer self);

  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitWebsiteDataManager> data_manager_;
  RefPtr<App> app_;
  Settings settings_;
  EngineOptions options_;
  std::string extension_dir_;
  std::thread::id ui_thread_ = std::this_thread::get_id();
  BrowserRegistry browsers_;
  RefPtr<RequestContext> request_context_;
  RefPtr<CookieManager> cookie_manager_;
  bool plugins_enabled_ = false;
  FlashRuntime flash_;
  ProcessSeed first_process_;  // the first view's web process, started with the context
};

}  // namespace engine::webkit
