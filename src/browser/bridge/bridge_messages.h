#pragma once
// The page bridge's four process messages: their names, argument layouts,
// encoding and decoding. The layers that carry them (the process application,
// the client handler) hand them over through these functions and never spell
// a name or an argument index.
//
//   auto message = comp::Encode(comp::CallCppFunctionMessage{u"Add", "{\"a\":1}", 7});
//   frame->SendProcessMessage(engine::ProcessId::kBrowser, message);
//   ...
//   if (auto call = comp::DecodeCallCppFunction(*message)) Run(call->name, std::move(call->params));
//
// A decoder gives nothing for another name (names compare exactly) or for
// arguments of other types: a hostile or confused sender is ignored.
//
// A function name with a control character (U+0000-U+001F, U+007F) names no
// function: the registries refuse it. The transport cuts strings at a NUL, so
// a name is encoded with each NUL as U+001A (SUBSTITUTE): "Add\0x" arrives as
// "Add\x1Ax", which names nothing, rather than as "Add".

#include <optional>
#include <string>
#include <string_view>

#include "engine/types.h"
#include "engine/values.h"

namespace comp {

// render -> browser: the page calls a native function.
struct CallCppFunctionMessage {
  engine::String name;
  std::string params;  // JSON, UTF-8
  int callback_id = 0;  // page-callback identifier
};

// browser -> render: the answer to a page's call, on the call's own reply
// (engine::ProcessMessageReply) where the engine gives one, else as a message.
struct ExecuteJsCallbackMessage {
  int callback_id = 0;  // page-callback identifier
  bool has_error = false;
  std::string_view result;  // JSON, UTF-8
};

// browser -> render: native code calls a page function.
struct CallJsFunctionMessage {
  engine::String name;
  engine::String params;  // JSON
  int callback_id = 0;   // native-callback identifier
  int frame_id = -1;     // below 0: the main frame
};

// render -> browser: a page function's answer.
struct ExecuteCppCallbackMessage {
  engine::String result;  // JSON
  int callback_id = 0;    // native-callback identifier
};

// False when name holds a control character: no registered function has such a name.
bool IsFunctionName(const engine::String& name);

engine::RefPtr<engine::ProcessMessage> Encode(CallCppFunctionMessage message);
engine::RefPtr<engine::ProcessMessage> Encode(const ExecuteJsCallbackMessage& message);
engine::RefPtr<engine::ProcessMessage> Encode(const CallJsFunctionMessage& message);
engine::RefPtr<engine::ProcessMessage> Encode(const ExecuteCppCallbackMessage& message);

// Moves the parameters out of message (they may be megabytes; the message
// ends here).
std::optional<CallCppFunctionMessage> DecodeCallCppFunction(engine::ProcessMessage& message);
// result views message's text or *storage (holding a conversion); valid while
// both are unchanged.
std::optional<ExecuteJsCallbackMessage> DecodeExecuteJsCallback(const engine::ProcessMessage& message,
                                                                std::string* storage);
std::optional<CallJsFunctionMessage> DecodeCallJsFunction(const engine::ProcessMessage& message);
std::optional<ExecuteCppCallbackMessage> DecodeExecuteCppCallback(const engine::ProcessMessage& message);

}  // namespace comp
