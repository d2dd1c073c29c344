#pragma once
// "FocusedNodeChanged", render -> browser: whether the focused element takes
// text (argument 0, bool). Sent by the process application, read by the
// client handler.

#include <optional>

#include "engine/values.h"

namespace comp {

inline engine::RefPtr<engine::ProcessMessage> EncodeFocusedNodeChanged(bool editable) {
  auto message = engine::ProcessMessage::Create(u"FocusedNodeChanged");
  message->GetArgumentList()->SetBool(0, editable);
  return message;
}

// Nothing for another name or an argument of another type.
inline std::optional<bool> DecodeFocusedNodeChanged(const engine::ProcessMessage& message) {
  const engine::ListValue* args = message.GetArgumentList();
  if (message.GetName() != u"FocusedNodeChanged" || args->GetType(0) != engine::ValueType::kBool)
    return std::nullopt;
  return args->GetBool(0);
}

}  // namespace comp
