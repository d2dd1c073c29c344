#pragma once
// The application object every process hands to the engine, with its browser-
// process and render-process handlers, and the engine's start-up settings.
//
//   auto app = std::make_shared<MyApp>();
//   if (engine::ExecuteProcess(args, app) >= 0) return 0;   // a sub-process start
//   engine::Settings settings;  settings.cache_path = u".../cache";
//   engine::Initialize(args, settings, app);
//
// In the browser process the App sees OnBeforeCommandLineProcessing with an
// empty process type and its BrowserProcessHandler runs on the engine's UI
// thread. In a render process (the web-process extension module) the same App
// class gets the RenderProcessHandler callbacks on the render thread.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/browser.h"
#include "engine/command_line.h"
#include "engine/types.h"
#include "engine/values.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace engine {

// The engine's start-up settings. Integer flags are 0 or 1; empty strings
// and zeros mean the engine's defaults.
struct Settings {
  // 0: web processes run in the engine's sandbox where it can start (the log
  // says when it cannot); 1: never.
  int no_sandbox = 0;
  // Cache folder; also the website data folder when data_path is empty.
  String cache_path;
  // Website data folder (cookies, local storage, databases).
  String data_path;
  // The engine's own log file: its messages are appended there.
  String log_file;
  // The engine's UI thread is the GTK main thread here; the flag is kept for
  // callers that fill it and changes nothing.
  int multi_threaded_message_loop = 0;
  int windowless_rendering_enabled = 0;
  // 1: pages offer the developer tools (the context menu's inspector entries,
  // and the inspector can open); 0: they do not.
  int developer_tools_enabled = 0;
  // Folder of the web-process extension module; empty: "cef/" beside the executable.
  String resources_dir_path;
  // Memory a web process aims to stay under, in MiB, and how often it checks
  // (seconds); it frees caches as it nears the limit and is ended past it
  // (the client then hears OnRenderProcessTerminated with kOutOfMemory).
  // 0: the engine's own defaults, and never ended.
  int memory_limit_mb = 0;
  int memory_check_seconds = 0;
};

// The arguments of the process start.
struct MainArgs {
  std::vector<std::string> argv;
  // The running process's own arguments (from /proc/self/cmdline).
  static MainArgs FromCurrentProcess();
};

class V8Value;

class SchemeRegistrar {
 public:
  virtual ~SchemeRegistrar() = default;
  virtual bool AddCustomScheme(const String& scheme_name, int options) = 0;
};

class BrowserProcessHandler {
 public:
  virtual ~BrowserProcessHandler() = default;
  virtual void OnContextInitialized() {}
  virtual void OnBeforeChildProcessLaunch(CommandLine* command_line) {}
  virtual void OnRenderProcessThreadCreated() {}
  virtual void* GetPrintHandler() { return nullptr; }
  virtual void OnScheduleMessagePumpWork(int64_t delay_ms) {}
};

// A node of a page's document, as far as the focus report needs it.
class DOMNode {
 public:
  virtual ~DOMNode() = default;
  // Accepts text input: a text-like input, a textarea or an editable element.
  virtual bool IsEditable() const = 0;
  virtual String GetElementTagName() const = 0;
};

// A script context of a frame (render process).
class V8Context {
 public:
  virtual ~V8Context() = default;
  virtual bool IsValid() const = 0;
  virtual bool IsSame(const RefPtr<V8Context>& that) const = 0;
  virtual RefPtr<Browser> GetBrowser() = 0;
  virtual RefPtr<Frame> GetFrame() = 0;
  // The context's global object (engine/v8.h), null when the context is gone.
  virtual RefPtr<V8Value> GetGlobal() { return nullptr; }
  // Makes this the current context for creating and calling values; every
  // Enter is paired with an Exit.
  virtual bool Enter() { return false; }
  virtual bool Exit() { return false; }
};

class V8Exception {
 public:
  virtual ~V8Exception() = default;
  virtual String GetMessage() const = 0;
};

class RenderProcessHandler {
 public:
  virtual ~RenderProcessHandler() = default;
  virtual void OnRenderThreadCreated() {}
  virtual void OnWebKitInitialized() {}
  virtual void OnBrowserCreated(RefPtr<Browser> browser) {}
  virtual void OnBrowserDestroyed(RefPtr<Browser> browser) {}
  virtual void* GetLoadHandler() { return nullptr; }
  virtual void OnContextCreated(RefPtr<Browser> browser, RefPtr<Frame> frame, RefPtr<V8Context> context) {}
  virtual void OnContextReleased(RefPtr<Browser> browser, RefPtr<Frame> frame, RefPtr<V8Context> context) {}
  virtual void OnUncaughtException(RefPtr<Browser> browser, RefPtr<Frame> frame, RefPtr<V8Context> context,
                                   RefPtr<V8Exception> exception) {}
  // node is null when the focus left every element.
  virtual void OnFocusedNodeChanged(RefPtr<Browser> browser, RefPtr<Frame> frame, RefPtr<DOMNode> node) {}
  virtual bool OnProcessMessageReceived(RefPtr<Browser> browser, RefPtr<Frame> frame, ProcessId source_process,
                                        RefPtr<ProcessMessage> message) {
    return false;
  }
};

class ResourceBundleHandler {};

class App {
 public:
  virtual ~App() = default;
  // process_type is empty in the browser process ("renderer", "gpu-process", ...
  // in a sub-process start).
  virtual void OnBeforeCommandLineProcessing(const String& process_type, CommandLine* command_line) {}
  virtual void OnRegisterCustomSchemes(SchemeRegistrar* registrar) {}
  virtual ResourceBundleHandler* GetResourceBundleHandler() { return nullptr; }
  virtual BrowserProcessHandler* GetBrowserProcessHandler() { return nullptr; }
  virtual RenderProcessHandler* GetRenderProcessHandler() { return nullptr; }
};

}  // namespace engine

#pragma GCC diagnostic pop
