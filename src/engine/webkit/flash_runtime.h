#pragma once
// Flash content for pages. No engine runs the Flash plug-in any more, so the
// plug-in folder named by the switches ("ppapi-flash-path") holds a SWF
// runtime written in JavaScript and WebAssembly. When plug-in content is
// allowed, every frame of a view gets a small stub as a user script at
// document start: it reports the plug-in in navigator.plugins and
// navigator.mimeTypes, and loads the runtime's loader only once the frame has
// an <embed> or <object> with Flash content, so pages without Flash do not pay
// for the runtime. The loader and the files it fetches come through the
// "morvane-flash" URI scheme, which serves them from the folder (never from
// the network) and only to views that are allowed plug-in content.
//
//   FlashRuntime flash;
//   flash.Setup(context, options, log);       // once per web context
//   flash.ApplyToView(view, allowed);          // whenever the preference changes
//
// A missing or damaged folder is reported once through the log and leaves
// pages without Flash. Setup only looks at the folder's listing and the
// modules' section tables; reading the loader to check the files it names is
// done on a worker thread when a page first asks for the runtime, and the
// scheme's answers wait for it.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/options.h"
#include "engine/webkit/flash_folder.h"
#include "engine/webkit/gobject_ptr.h"

namespace engine::webkit {

class FlashRuntime {
 public:
  static constexpr char kScheme[] = "morvane-flash";
  // Writes one engine log line: level ("INFO", "WARNING") and text.
  using LogFunction = std::function<void(const char* level, const std::string& text)>;

  // The stub injected into every frame.
  static std::string BuildUserScript(const std::string& flash_version);

  FlashRuntime() = default;
  FlashRuntime(const FlashRuntime&) = delete;
  FlashRuntime& operator=(const FlashRuntime&) = delete;
  ~FlashRuntime();
  // Checks the folder and registers the scheme; nothing when plug-in content
  // is not allowed by the switches.
  void Setup(WebKitWebContext* context, const EngineOptions& options, LogFunction log);
  bool IsAvailable() const;
  // Adds the stub to the view's frames, or takes it away.
  void ApplyToView(WebKitWebView* view, bool allowed);

 private:
  struct State;
  static void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer self);
  static void StartCheck(const std::shared_ptr<State>& state);
  static void Answer(State& state, WebKitURISchemeRequest* request);

  std::shared_ptr<State> state_;
  GObjectPtr<WebKitWebContext> context_;
  WebKitUserScript* script_ = nullptr;  // one script shared by every view
};

}  // namespace engine::webkit
