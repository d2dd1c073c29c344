#pragma once
// comp::CefJSBridge, the state of the page bridge. One class serves both
// processes, each using its own half:
//
// - render side (one per render process, on the render thread): the page's
//   pending callbacks of its calls to native functions, and the functions the
//   page registered for native code to call, per frame;
// - browser side (one per browser control): the native functions the windows
//   registered, per browser or global, and the pending callbacks of native
//   calls to page functions. Native functions and native callbacks always run
//   on the application's UI thread (kit thread 0), from posted tasks that own
//   copies of what they need.
//
//   auto bridge = std::make_shared<comp::CefJSBridge>();
//   bridge->RegisterNativeFunction(u"ShowMessageBox",
//       [](const std::string& params, comp::ReplyCallback reply) { reply(false, "{}"); },
//       nullptr /* global */, false);
//
// The messages between the two halves are in bridge_messages.h.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "browser/runtime/render_bridge.h"
#include "engine/browser.h"
#include "engine/v8.h"

namespace comp {

// Answers a page's call once: has_error and the result as JSON text (UTF-8).
using ReplyCallback = std::function<void(bool has_error, const std::string& result)>;
// A native function the page may call: parameters as JSON text (UTF-8).
using NativeFunction = std::function<void(const std::string& params, ReplyCallback reply)>;
// Receives a page function's answer (JSON text, UTF-8).
using NativeCallback = std::function<void(const std::string& result)>;

// The answer to a call of a function nobody registered (has error true).
inline constexpr char16_t kFunctionNotExist[] = u"{\"message\":\"Function does not exist.\"}";
// Parameters of a call are carried up to this size (UTF-8 bytes); a larger
// call is answered in the page's process with kParamsTooLarge (has error
// true), so that carrying and reading it never holds the client's UI thread.
inline constexpr size_t kMaxCallParamsBytes = 32u << 20;
inline constexpr char kParamsTooLarge[] = "{\"message\":\"Parameters too large (more than 32 MiB).\"}";

class CefJSBridge : public RenderBridge, public std::enable_shared_from_this<CefJSBridge> {
 public:
  template <typename T>
  using RefPtr = engine::RefPtr<T>;
  using String = engine::String;

  // Browser identifier of a global registration.
  static constexpr int64_t kGlobalBrowser = -1;

  CefJSBridge() = default;
  ~CefJSBridge() override = default;

  // ---- Render side (render thread) ----------------------------------------------
  // Sends "CallCppFunction" with the next page-callback identifier and keeps
  // the current context and callback under it. False when that identifier is
  // still pending (or there is no current context). The parameters are UTF-8,
  // as the page's script gives them. deliver, when given, is a script
  // function (callback, has_error, result text) that parses the result and
  // runs the callback as RunPageCallback would, in one call.
  bool CallNativeFunction(const String& name, std::string params, RefPtr<engine::V8Value> callback,
                          RefPtr<engine::V8Value> deliver = nullptr);
  // Keeps function under (name, the current context's frame). Without
  // replace, false when that key is taken (the first function stays).
  bool RegisterPageFunction(const String& name, RefPtr<engine::V8Value> function, bool replace);
  bool RunPageCallback(int callback_id, bool has_error, std::string_view result) override;
  bool CallPageFunction(const String& name, const String& params, RefPtr<engine::Frame> frame,
                        int callback_id) override;
  void DropPageCallbacksOfFrame(RefPtr<engine::Frame> frame) override;
  void UnregisterPageFunctionsOfFrame(RefPtr<engine::Frame> frame) override;

  // ---- Browser side -----------------------------------------------------------------
  // browser null: global. Without replace, false when the key is taken.
  bool RegisterNativeFunction(const String& name, NativeFunction function, RefPtr<engine::Browser> browser,
                              bool replace);
  // A page called name with the parameters as UTF-8 (as they come from the
  // page): runs the function registered for browser, else the global one, on
  // the UI thread; answers "Function does not exist." (and returns false)
  // when there is none. The answer goes on reply, the call's way back, when
  // there is one (once: a second answer is dropped), else as a message to
  // browser's page (each answer, of which the page keeps the first).
  bool RunNativeFunction(const String& name, std::string params, int callback_id, RefPtr<engine::Browser> browser,
                         RefPtr<engine::ProcessMessageReply> reply = nullptr);
  // A page function answered m: its native callback runs on the UI thread and
  // m is forgotten. Always false, as callers of the protocol expect.
  bool RunNativeCallback(int callback_id, const String& result);
  // Calls the page function name of browser's frame frame_id (< 0: main
  // frame) with params; callback gets the answer. False without a browser.
  bool CallJsFunction(const String& name, const String& params, NativeCallback callback,
                      RefPtr<engine::Browser> browser, int frame_id);
  // Forgets every pending native callback (their page has gone).
  void DropNativeCallbacks() { native_callbacks.clear(); }

  // ---- Inspection (tests) ---------------------------------------------------------
  size_t PendingPageCallbackCount() const { return page_callbacks.size(); }
  size_t PageFunctionCount() const { return page_functions.size(); }
  size_t NativeFunctionCount() const { return native_functions.size(); }
  size_t PendingNativeCallbackCount() const { return native_callbacks.size(); }
  int32_t NextPageCallbackId() const { return next_page_callback_id; }
  void SetNextPageCallbackIdForTesting(int32_t id) { next_page_callback_id = id; }
  void SetNextNativeCallbackIdForTesting(int32_t id) { next_native_callback_id = id; }

 private:
  // Identifiers run up to the top of int32 and start again at 0, never
  // overflowing; a pending one is never reused.
  static int32_t NextId(int32_t id) { return id == INT32_MAX ? 0 : id + 1; }

  int32_t next_page_callback_id = 0;
  int32_t next_native_callback_id = 0;
  struct PageCallback {
    RefPtr<engine::V8Context> context;
    RefPtr<engine::V8Value> callback;
    RefPtr<engine::V8Value> deliver;  // may be null
  };
  std::map<int32_t, PageCallback> page_callbacks;
  // The deliver function of the answer being delivered now, null between
  // deliveries. A page usually makes its next call from the callback; that
  // call brings the same script function, which is then kept as this value,
  // already held, rather than as a new hold of its own (each hold and release
  // is a locked call into the script engine).
  RefPtr<engine::V8Value> delivering;
  std::map<int32_t, NativeCallback> native_callbacks;
  std::map<std::pair<String, int64_t>, RefPtr<engine::V8Value>> page_functions;
  std::map<std::pair<String, int64_t>, NativeFunction> native_functions;
};

}  // namespace comp
