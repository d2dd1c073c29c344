#pragma once
// Flash content for pages. No engine runs the Flash plug-in any more, so the
// plug-in folder named by the switches ("ppapi-flash-path") holds a SWF
// runtime written in JavaScript and WebAssembly. When plug-in content is
// allowed, every frame of a view gets the runtime's loader as a user script at
// document start; the loader then fetches its other files through the
// "morvane-flash" URI scheme, which serves them from the folder (never from
// the network) and only to views that are allowed plug-in content.
//
//   FlashRuntime flash;
//   flash.Setup(context, options, log);       // once per web context
//   flash.ApplyToView(view, allowed);          // whenever the preference changes
//
// A missing or damaged folder is reported once through the log and leaves
// pages without Flash.

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <string>

#include "engine/options.h"
#include "engine/webkit/gobject_ptr.h"

namespace engine::webkit {

class FlashRuntime {
 public:
  static constexpr char kScheme[] = "morvane-flash";
  // Writes one engine log line: level ("INFO", "WARNING") and text.
  using LogFunction = std::function<void(const char* level, const std::string& text)>;

  // What a usable runtime folder holds.
  struct Folder {
    std::string loader_source;                  // ruffle.js
    std::map<std::string, std::string> files;   // servable file name -> full path
    std::string version;                        // the package's version, "" when unknown
  };
  // Checks a runtime folder: the loader, the chunks and WebAssembly modules it
  // names, each present and of the right kind. False with a reason otherwise.
  static bool ReadFolder(const std::string& path, Folder* folder, std::string* error);
  // The loader and the settings around it, as injected into every frame.
  static std::string BuildUserScript(const Folder& folder, const std::string& flash_version);

  // Checks the folder and registers the scheme; nothing when plug-in content
  // is not allowed by the switches.
  FlashRuntime() = default;
  FlashRuntime(const FlashRuntime&) = delete;
  FlashRuntime& operator=(const FlashRuntime&) = delete;
  ~FlashRuntime();
  void Setup(WebKitWebContext* context, const EngineOptions& options, LogFunction log);
  bool IsAvailable() const { return static_cast<bool>(script_); }
  // Adds the runtime to the view's frames, or takes it away.
  void ApplyToView(WebKitWebView* view, bool allowed);

 private:
  static void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer self);
  void Serve(WebKitURISchemeRequest* request);

  Folder folder_;
  GObjectPtr<WebKitWebContext> context_;
  WebKitUserScript* script_ = nullptr;  // one script shared by every view
};

}  // namespace engine::webkit
