#include "engine/values.h"

namespace engine {

ValueType ListValue::GetType(size_t index) const {
  if (index >= values_.size())
    return ValueType::kNull;
  switch (values_[index].index()) {
    case 1:
      return ValueType::kBool;
    case 2:
      return ValueType::kInt;
    case 3:
      return ValueType::kString;
    default:
      return ValueType::kNull;
  }
}

bool ListValue::GetBool(size_t index) const {
  if (index >= values_.size())
    return false;
  const bool* value = std::get_if<bool>(&values_[index]);
  return value ? *value : false;
}

int ListValue::GetInt(size_t index) const {
  if (index >= values_.size())
    return 0;
  const int* value = std::get_if<int>(&values_[index]);
  return value ? *value : 0;
}

String ListValue::GetString(size_t index) const {
  if (index >= values_.size())
    return String();
  const String* value = std::get_if<String>(&values_[index]);
  return value ? *value : String();
}

ListValue::Value& ListValue::At(size_t index) {
  if (index >= values_.size())
    values_.resize(index + 1);
  return values_[index];
}

void ListValue::SetNull(size_t index) { At(index) = std::monostate(); }
void ListValue::SetBool(size_t index, bool value) { At(index) = value; }
void ListValue::SetInt(size_t index, int value) { At(index) = value; }
void ListValue::SetString(size_t index, const String& value) { At(index) = value; }

RefPtr<ProcessMessage> ProcessMessage::Create(const String& name) { return std::make_shared<ProcessMessage>(name); }

RefPtr<ProcessMessage> ProcessMessage::Copy() const {
  auto copy = std::make_shared<ProcessMessage>(name_);
  copy->arguments_ = arguments_;
  return copy;
}

}  // namespace engine
