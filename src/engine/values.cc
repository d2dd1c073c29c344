#include "engine/values.h"

#include <utility>

#include "base/string_util.h"

namespace engine {

ValueType ListValue::GetType(size_t index) const {
  if (index >= values_.size())
    return ValueType::kNull;
  // The numbers follow the order of alternatives in Value: 3 is String and 4 is Utf8, both
  // reported as kString. Reordering the variant breaks this switch.
  switch (values_[index].index()) {
    case 1:
      return ValueType::kBool;
    case 2:
      return ValueType::kInt;
    case 3:
    case 4:
      return ValueType::kString;
    default:
      return ValueType::kNull;
  }
}

bool ListValue::GetBool(size_t index) const {
  if (index >= values_.size())
    return false;
  // No conversion between types: an int 1 reads as false here.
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
  if (const String* value = std::get_if<String>(&values_[index]))
    return *value;
  if (const Utf8* value = std::get_if<Utf8>(&values_[index]))
    return base::UTF8ToUTF16(value->text);
  return String();
}

std::string ListValue::GetStringUTF8(size_t index) const {
  if (index >= values_.size())
    return std::string();
  if (const Utf8* value = std::get_if<Utf8>(&values_[index]))
    return value->text;
  if (const String* value = std::get_if<String>(&values_[index]))
    return base::UTF16ToUTF8(*value);
  return std::string();
}

std::string_view ListValue::GetStringUTF8View(size_t index, std::string* storage) const {
  if (index < values_.size()) {
    if (const Utf8* value = std::get_if<Utf8>(&values_[index]))
      return value->text;
  }
  *storage = GetStringUTF8(index);
  // The view points into *storage, so one storage string shared by two calls can invalidate the
  // first view.
  return *storage;
}

std::string ListValue::TakeStringUTF8(size_t index) {
  if (index < values_.size()) {
    if (Utf8* value = std::get_if<Utf8>(&values_[index]))
      return std::exchange(value->text, std::string());
  }
  return GetStringUTF8(index);
}

bool ListValue::SetStringUTF8(size_t index, std::string value) {
  if (!base::IsValidUTF8(value)) {
    // Converting bad bytes to UTF-16 keeps the rule that a Utf8 entry is well-formed.
    At(index) = base::UTF8ToUTF16(value);
    return false;
  }
  At(index) = Utf8{std::move(value)};
  return true;
}

void ListValue::SetWellFormedUTF8(size_t index, std::string value) { At(index) = Utf8{std::move(value)}; }

bool ListValue::operator==(const ListValue& other) const {
  if (values_.size() != other.values_.size())
    return false;
  for (size_t i = 0; i < values_.size(); ++i) {
    const ValueType type = GetType(i);
    if (type != other.GetType(i))
      return false;
    if (type == ValueType::kString) {
      // Mixed encodings are compared as UTF-16, because turning unpaired surrogates into UTF-8
      // would make different texts look equal.
      if (values_[i].index() == other.values_[i].index() ? values_[i] != other.values_[i]
                                                          : GetString(i) != other.GetString(i))
        return false;
    } else if (values_[i] != other.values_[i]) {
      return false;
    }
  }
  return true;
}

// On an empty list, index 2 gives three entries, 0 and 1 null. The reference lasts only until the
// vector next reallocates.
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
