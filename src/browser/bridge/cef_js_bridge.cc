#include "browser/bridge/cef_js_bridge.h"

#include <utility>
#include <vector>

#include "base/string_util.h"
#include "base/thread_manager.h"
#include "browser/bridge/bridge_messages.h"
#include "engine/runtime.h"
#include "engine/values.h"

namespace comp {

namespace {

using engine::RefPtr;
using engine::String;
using engine::V8Value;

void SendToBrowser(const RefPtr<engine::V8Context>& context, RefPtr<engine::ProcessMessage> message) {
  auto browser = context ? context->GetBrowser() : nullptr;
  auto frame = browser ? browser->GetMainFrame() : nullptr;
  if (frame)
    frame->SendProcessMessage(engine::ProcessId::kBrowser, std::move(message));
}

void SendToRenderer(const RefPtr<engine::Browser>& browser, RefPtr<engine::ProcessMessage> message) {
  auto frame = browser ? browser->GetMainFrame() : nullptr;
  if (frame)
    frame->SendProcessMessage(engine::ProcessId::kRenderer, std::move(message));
}

// The answer to a page's call: on the call's reply when it has one, else as
// a message of its own.
void SendAnswer(const RefPtr<engine::Browser>& browser, const RefPtr<engine::ProcessMessageReply>& reply,
                RefPtr<engine::ProcessMessage> answer) {
  if (reply)
    reply->Send(std::move(answer));
  else
    SendToRenderer(browser, std::move(answer));
}

// The page's own JSON.<name> in the entered context, or null.
RefPtr<V8Value> JsonFunction(const RefPtr<engine::V8Context>& context, const String& name) {
  auto global = context->GetGlobal();
  auto json = global ? global->GetValue(u"JSON") : nullptr;
  auto function = json && json->IsObject() ? json->GetValue(name) : nullptr;
  return function && function->IsFunction() ? function : nullptr;
}

// Leaves the context on every path out of a scope.
class ContextScope {
 public:
  explicit ContextScope(RefPtr<engine::V8Context> context) : context_(std::move(context)) {
    entered_ = context_->Enter();
  }
  ~ContextScope() {
    if (entered_)
      context_->Exit();
  }
  bool entered() const { return entered_; }

 private:
  RefPtr<engine::V8Context> context_;
  bool entered_ = false;
};

}  // namespace

// ---- render side ----------------------------------------------------------------

bool CefJSBridge::CallNativeFunction(const String& name, std::string params, RefPtr<V8Value> callback,
                                     RefPtr<V8Value> deliver) {
  const int32_t id = next_page_callback_id;
  if (page_callbacks.count(id))
    return false;
  auto context = engine::GetCurrentV8Context();
  if (!context)
    return false;
  if (deliver && delivering && deliver->IsSame(delivering))
    deliver = delivering;
  page_callbacks[id] = {context, std::move(callback), std::move(deliver)};
  next_page_callback_id = NextId(id);
  if (params.size() > kMaxCallParamsBytes) {
    // Answered later, as a browser's answer comes, never from inside the call.
    std::weak_ptr<CefJSBridge> weak = weak_from_this();
    if (!engine::PostTask(engine::ThreadId::kRenderer, [weak, id] {
          if (auto self = weak.lock())
            self->RunPageCallback(id, true, kParamsTooLarge);
        })) {
      page_callbacks.erase(id);
      return false;
    }
    return true;
  }
  SendToBrowser(context, Encode(CallCppFunctionMessage{name, std::move(params), id}));
  return true;
}

bool CefJSBridge::RegisterPageFunction(const String& name, RefPtr<V8Value> function, bool replace) {
  auto context = engine::GetCurrentV8Context();
  auto frame = context ? context->GetFrame() : nullptr;
  if (!frame || !IsFunctionName(name))
    return false;
  auto key = std::make_pair(name, frame->GetIdentifier());
  if (replace) {
    page_functions[key] = std::move(function);
    return true;
  }
  return page_functions.emplace(std::move(key), std::move(function)).second;
}

bool CefJSBridge::RunPageCallback(int callback_id, bool has_error, std::string_view result) {
  auto it = page_callbacks.find(callback_id);
  if (it == page_callbacks.end())
    return false;
  auto [context, callback, deliver] = it->second;
  if (!context || !callback)
    return false;
  // The answer is used once, whatever the page's callback does with it.
  page_callbacks.erase(it);
  ContextScope scope(context);
  if (!scope.entered())
    return false;
  if (deliver) {
    // A result that is a JSON string without escapes goes in as its value:
    // deliver then skips the parse while the page's JSON.parse is the
    // built-in one (parsing a long string costs more than the rest of a round
    // trip). Other results go in as text, to be parsed.
    const bool plain = base::IsPlainJsonString(result);
    auto text = V8Value::CreateStringUTF8(plain ? result.substr(1, result.size() - 2) : result);
    RefPtr<V8Value> outer = std::exchange(delivering, deliver);
    deliver->ExecuteFunction(nullptr, {callback, V8Value::CreateBool(has_error), text, V8Value::CreateBool(plain)});
    delivering = std::move(outer);
    return true;
  }
  engine::V8ValueList arguments{V8Value::CreateBool(has_error)};
  // A result that is not JSON reaches the callback as undefined.
  RefPtr<V8Value> parsed;
  if (auto parse = JsonFunction(context, u"parse"))
    parsed = parse->ExecuteFunction(nullptr, {V8Value::CreateStringUTF8(result)});
  arguments.push_back(parsed ? parsed : V8Value::CreateUndefined());
  callback->ExecuteFunction(nullptr, arguments);
  return true;
}

bool CefJSBridge::CallPageFunction(const String& name, const String& params, RefPtr<engine::Frame> frame,
                                   int callback_id) {
  if (!frame || !IsFunctionName(name))
    return false;
  auto it = page_functions.find(std::make_pair(name, frame->GetIdentifier()));
  if (it == page_functions.end())
    return false;
  auto function = it->second;
  // The context of the frame's current document: the one the function was
  // registered from, or the page has moved on and its entry is about to go.
  RefPtr<engine::V8Context> context = frame->GetV8Context();
  if (!context || !function)
    return false;
  ContextScope scope(context);
  if (!scope.entered())
    return false;
  auto parse = JsonFunction(context, u"parse");
  auto stringify = JsonFunction(context, u"stringify");
  if (!parse || !stringify)
    return false;
  // Parameters that are not JSON call nothing: the function gets no garbage.
  auto parsed = parse->ExecuteFunction(nullptr, {V8Value::CreateString(params)});
  if (!parsed)
    return false;
  auto answer = function->ExecuteFunction(nullptr, {parsed});
  if (answer && answer->IsObject() && !answer->IsFunction()) {
    auto text = stringify->ExecuteFunction(nullptr, {answer});
    if (text && text->IsString()) {
      SendToBrowser(context, Encode(ExecuteCppCallbackMessage{text->GetStringValue(), callback_id}));
    }
  }
  return true;
}

void CefJSBridge::DropPageCallbacksOfFrame(RefPtr<engine::Frame> frame) {
  if (page_callbacks.empty() || !frame)
    return;
  // While its release is reported the frame still answers with the context
  // that is going; a context already gone takes its callbacks with it too.
  auto context = frame->GetV8Context();
  for (auto it = page_callbacks.begin(); it != page_callbacks.end();) {
    const auto& stored = it->second.context;
    if (!stored || !stored->IsValid() || (context && stored->IsSame(context)))
      it = page_callbacks.erase(it);
    else
      ++it;
  }
}

void CefJSBridge::UnregisterPageFunctionsOfFrame(RefPtr<engine::Frame> frame) {
  if (page_functions.empty() || !frame)
    return;
  auto context = frame->GetV8Context();
  auto browser = frame->GetBrowser();
  const int64_t frame_id = frame->GetIdentifier();
  for (auto it = page_functions.begin(); it != page_functions.end();) {
    // The entry's frame, found again by its identifier; entries of frames
    // that can no longer be found stay.
    auto owner = it->first.second == frame_id ? frame : (browser ? browser->GetFrame(it->first.second) : nullptr);
    auto owner_context = owner ? owner->GetV8Context() : nullptr;
    const bool same = owner == frame || (owner_context && context && owner_context->IsSame(context));
    if (same)
      it = page_functions.erase(it);
    else
      ++it;
  }
}

// ---- browser side ----------------------------------------------------------------

bool CefJSBridge::RegisterNativeFunction(const String& name, NativeFunction function,
                                         RefPtr<engine::Browser> browser, bool replace) {
  if (!IsFunctionName(name))
    return false;
  auto key = std::make_pair(name, browser ? static_cast<int64_t>(browser->GetIdentifier()) : kGlobalBrowser);
  if (replace) {
    native_functions[key] = std::move(function);
    return true;
  }
  return native_functions.emplace(std::move(key), std::move(function)).second;
}

bool CefJSBridge::RunNativeFunction(const String& name, std::string params, int callback_id,
                                    RefPtr<engine::Browser> browser, RefPtr<engine::ProcessMessageReply> reply) {
  // A name with a control character is never looked up: it is no registered name.
  const bool valid_name = IsFunctionName(name);
  auto it = browser && valid_name
                ? native_functions.find(std::make_pair(name, static_cast<int64_t>(browser->GetIdentifier())))
                : native_functions.end();
  if (it == native_functions.end() && valid_name)
    it = native_functions.find(std::make_pair(name, kGlobalBrowser));
  if (it == native_functions.end() || !it->second) {
    SendAnswer(browser, reply,
               Encode(ExecuteJsCallbackMessage{callback_id, true, base::UTF16ToUTF8(kFunctionNotExist)}));
    return false;
  }
  NativeFunction function = it->second;
  base::ThreadManager::PostTask(base::kThreadUI, [function, utf8 = std::move(params), callback_id, browser,
                                                  way_back = std::move(reply)] {
    // On the call's reply only the first answer goes; as messages of their
    // own each goes and the page keeps only the first.
    ReplyCallback answer = [callback_id, browser, way_back](bool has_error, const std::string& result) {
      SendAnswer(browser, way_back, Encode(ExecuteJsCallbackMessage{callback_id, has_error, result}));
    };
    function(utf8, std::move(answer));
  });
  return true;
}

bool CefJSBridge::RunNativeCallback(int callback_id, const String& result) {
  auto it = native_callbacks.find(callback_id);
  if (it == native_callbacks.end())
    return false;
  if (NativeCallback callback = std::move(it->second)) {
    base::ThreadManager::PostTask(base::kThreadUI,
                                  [callback, text = base::UTF16ToUTF8(result)] { callback(text); });
  }
  native_callbacks.erase(it);
  return false;
}

bool CefJSBridge::CallJsFunction(const String& name, const String& params, NativeCallback callback,
                                 RefPtr<engine::Browser> browser, int frame_id) {
  if (!browser || !browser->GetMainFrame())
    return false;
  // A fresh identifier: skip any still pending after a wrap-around.
  int32_t id = next_native_callback_id;
  while (native_callbacks.count(id))
    id = NextId(id);
  next_native_callback_id = NextId(id);
  native_callbacks[id] = std::move(callback);
  SendToRenderer(browser, Encode(CallJsFunctionMessage{name, params, id, frame_id}));
  return true;
}

}  // namespace comp
