/*
 * Turns the four bridge structs into named process messages with positional arguments, and back
 * again. Each Encode overload fills numbered slots, and the decoder for the same name checks those
 * slots through Matches before it reads them. A slot's position and type therefore appear in three
 * places, the setter, the decoder's type list and the getter, and must change in all of them
 * together. Nothing is kept between calls.
 */
#include "browser/bridge/bridge_messages.h"

#include <initializer_list>
#include <utility>

namespace comp {

namespace {

using engine::ValueType;

constexpr char16_t kCallCppFunction[] = u"CallCppFunction";
constexpr char16_t kExecuteJsCallback[] = u"ExecuteJsCallback";
constexpr char16_t kCallJsFunction[] = u"CallJsFunction";
constexpr char16_t kExecuteCppCallback[] = u"ExecuteCppCallback";

// True when message is called name and its first arguments have these types
// (more arguments are allowed).
bool Matches(const engine::ProcessMessage& message, const char16_t* name, std::initializer_list<ValueType> types) {
  if (message.GetName() != name)
    return false;
  const engine::ListValue* args = message.GetArgumentList();
  size_t index = 0;
  for (ValueType type : types) {
    // The position in types is the argument index: {kString, kString, kInt} checks slots 0, 1 and
    // 2, and a slot 3 would go unexamined.
    if (args->GetType(index++) != type)
      return false;
  }
  return true;
}

// A name as it travels: a NUL would end it on the way (see the header).
engine::String WireName(engine::String name) {
  // The parameter is a copy, so the substitution leaves the caller's name as it was; the length
  // stays the same because one unit replaces one unit.
  for (char16_t& c : name) {
    if (c == u'\0')
      c = u'\x1A';
  }
  return name;
}

}  // namespace

// Tests single UTF-16 units. An empty name passes, as do units from U+0080 up.
bool IsFunctionName(const engine::String& name) {
  for (char16_t c : name) {
    if (c < 0x20 || c == 0x7F)
      return false;
  }
  return true;
}

// Taken by value so that a caller's temporary gives up its name and params without copying the
// text.
engine::RefPtr<engine::ProcessMessage> Encode(CallCppFunctionMessage message) {
  auto encoded = engine::ProcessMessage::Create(kCallCppFunction);
  engine::ListValue* args = encoded->GetArgumentList();
  args->SetString(0, WireName(std::move(message.name)));
  args->SetStringUTF8(1, std::move(message.params));
  args->SetInt(2, message.callback_id);
  return encoded;
}

engine::RefPtr<engine::ProcessMessage> Encode(const ExecuteJsCallbackMessage& message) {
  auto encoded = engine::ProcessMessage::Create(kExecuteJsCallback);
  engine::ListValue* args = encoded->GetArgumentList();
  args->SetInt(0, message.callback_id);
  args->SetBool(1, message.has_error);
  // Travels as UTF-8; text that is not UTF-8 is kept as UTF8ToUTF16 reads it.
  args->SetStringUTF8(2, std::string(message.result));
  return encoded;
}

engine::RefPtr<engine::ProcessMessage> Encode(const CallJsFunctionMessage& message) {
  auto encoded = engine::ProcessMessage::Create(kCallJsFunction);
  engine::ListValue* args = encoded->GetArgumentList();
  args->SetString(0, WireName(message.name));
  args->SetString(1, message.params);
  args->SetInt(2, message.callback_id);
  // Every negative identifier travels as the same value: -7 is sent as -1, while 0 and above go
  // unchanged.
  args->SetInt(3, message.frame_id < 0 ? -1 : message.frame_id);
  return encoded;
}

engine::RefPtr<engine::ProcessMessage> Encode(const ExecuteCppCallbackMessage& message) {
  auto encoded = engine::ProcessMessage::Create(kExecuteCppCallback);
  engine::ListValue* args = encoded->GetArgumentList();
  args->SetString(0, message.result);
  args->SetInt(1, message.callback_id);
  return encoded;
}

std::optional<CallCppFunctionMessage> DecodeCallCppFunction(engine::ProcessMessage& message) {
  if (!Matches(message, kCallCppFunction, {ValueType::kString, ValueType::kString, ValueType::kInt}))
    return std::nullopt;
  engine::ListValue* args = message.GetArgumentList();
  // Braced initialisers run left to right, so the name is read before the parameters are taken out
  // of slot 1.
  return CallCppFunctionMessage{args->GetString(0), args->TakeStringUTF8(1), args->GetInt(2)};
}

std::optional<ExecuteJsCallbackMessage> DecodeExecuteJsCallback(const engine::ProcessMessage& message,
                                                                std::string* storage) {
  if (!Matches(message, kExecuteJsCallback, {ValueType::kInt, ValueType::kBool, ValueType::kString}))
    return std::nullopt;
  const engine::ListValue* args = message.GetArgumentList();
  return ExecuteJsCallbackMessage{args->GetInt(0), args->GetBool(1), args->GetStringUTF8View(2, storage)};
}

std::optional<CallJsFunctionMessage> DecodeCallJsFunction(const engine::ProcessMessage& message) {
  if (!Matches(message, kCallJsFunction, {ValueType::kString, ValueType::kString, ValueType::kInt, ValueType::kInt}))
    return std::nullopt;
  const engine::ListValue* args = message.GetArgumentList();
  // The frame identifier is handed on as received; only Encode folds negative values into -1.
  return CallJsFunctionMessage{args->GetString(0), args->GetString(1), args->GetInt(2), args->GetInt(3)};
}

std::optional<ExecuteCppCallbackMessage> DecodeExecuteCppCallback(const engine::ProcessMessage& message) {
  if (!Matches(message, kExecuteCppCallback, {ValueType::kString, ValueType::kInt}))
    return std::nullopt;
  const engine::ListValue* args = message.GetArgumentList();
  return ExecuteCppCallbackMessage{args->GetString(0), args->GetInt(1)};
}

}  // namespace comp
