#include "engine/webkit/message_variant.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/string_util.h"

namespace engine::webkit {

namespace {

size_t AlignUp(size_t at, size_t alignment) { return (at + alignment - 1) & ~(alignment - 1); }

// GLib's rule for a valid serialised string (NUL-terminated, no other NUL,
// well-formed UTF-8), checked in one fast pass: when it holds, the text is
// set as the UTF-8 it is and the answer is true.
bool SetValidString(const char* data, size_t size, size_t index, ListValue* list) {
  if (!data || size == 0 || data[size - 1] != '\0' || !base::IsValidUTF8WithoutNul({data, size - 1}))
    return false;
  list->SetWellFormedUTF8(index, std::string(data, size - 1));
  return true;
}

// A received string child; what is not a valid string gets GLib's own
// reading (an empty text when untrusted).
void ReadString(GVariant* child, gsize index, ListValue* list) {
  if (!SetValidString(static_cast<const char*>(g_variant_get_data(child)), g_variant_get_size(child), index, list))
    list->SetString(index, base::UTF8ToUTF16(g_variant_get_string(child, nullptr)));
}

// Strings and empty maybes have no fixed size: the tuple records where each
// one ends.
bool IsVariableSized(ValueType type) { return type == ValueType::kString || type == ValueType::kNull; }

}  // namespace

GVariant* ListToVariant(const ListValue& list) {
  // The tuple is written in GVariant's serialised form at once (one copy of
  // each string), rather than built as a tree that GLib serialises again, with
  // another copy, when WebKit asks for its bytes. The form: the elements in
  // order, each at its alignment (bool 1, int32 4, string 1, maybe-variant 8);
  // then, for each variable-sized element but the last, the offset of its end,
  // last one first, all of the smallest width that can address the whole; a
  // tuple of fixed-sized elements only is padded to its alignment instead,
  // and the empty tuple is one zero byte.
  const size_t count = list.GetSize();
  if (count == 0)
    return g_variant_new_tuple(nullptr, 0);
  std::string type = "(";
  // What is known of each element: a string's text (with its conversion
  // when it was set as UTF-16) and where the element ends. A message has a
  // handful of arguments: this stays on the stack unless there are more.
  struct Element {
    std::string storage;
    std::string_view text;
    size_t end = 0;
  };
  constexpr size_t kInline = 8;
  Element inline_elements[kInline];
  std::vector<Element> more;
  Element* elements = inline_elements;
  if (count > kInline) {
    more.resize(count);
    elements = more.data();
  }
  size_t body = 0;
  size_t alignment = 1;
  size_t variable = 0;  // variable-sized elements
  for (size_t i = 0; i < count; ++i) {
    switch (list.GetType(i)) {
      case ValueType::kBool:
        type += 'b';
        body += 1;
        break;
      case ValueType::kInt:
        type += 'i';
        body = AlignUp(body, 4) + 4;
        alignment = std::max<size_t>(alignment, 4);
        break;
      case ValueType::kString: {
        type += 's';
        // Always well-formed: UTF-8 is checked when set, and a UTF-16 text
        // converts with U+FFFD for unpaired surrogates. It goes up to its
        // first NUL, as a C string would.
        std::string_view text = list.GetStringUTF8View(i, &elements[i].storage);
        elements[i].text = text.substr(0, text.find('\0'));
        body += elements[i].text.size() + 1;
        break;
      }
      case ValueType::kNull:
        type += "mv";
        body = AlignUp(body, 8);
        alignment = std::max<size_t>(alignment, 8);
        break;
    }
    if (IsVariableSized(list.GetType(i)))
      ++variable;
    elements[i].end = body;
  }
  type += ')';
  const size_t offsets = variable - (IsVariableSized(list.GetType(count - 1)) ? 1 : 0);
  size_t width = 0;
  size_t total = body;
  if (variable == 0) {
    total = AlignUp(body, alignment);
  } else {
    for (width = 1; width < 8; width *= 2) {
      if (body + width * offsets <= (size_t{1} << (8 * width)) - 1)
        break;
    }
    total = body + width * offsets;
  }
  // Not zeroed as a whole: a long string would be written twice. Padding,
  // each string's NUL and a fixed tuple's tail are zeroed where they are.
  auto* data = static_cast<char*>(g_malloc(total));
  size_t at = 0;
  auto pad_to = [&](size_t alignment_of_element) {
    const size_t aligned = AlignUp(at, alignment_of_element);
    if (aligned > at)
      std::memset(data + at, 0, aligned - at);
    at = aligned;
  };
  for (size_t i = 0; i < count; ++i) {
    switch (list.GetType(i)) {
      case ValueType::kBool:
        data[at++] = list.GetBool(i) ? 1 : 0;
        break;
      case ValueType::kInt: {
        pad_to(4);
        const int32_t value = list.GetInt(i);
        std::memcpy(data + at, &value, 4);
        at += 4;
        break;
      }
      case ValueType::kString: {
        const std::string_view text = elements[i].text;
        if (!text.empty())
          std::memcpy(data + at, text.data(), text.size());
        at += text.size();
        data[at++] = '\0';
        break;
      }
      case ValueType::kNull:
        pad_to(8);  // Nothing has no bytes
        break;
    }
  }
  if (total > at)
    std::memset(data + at, 0, total - at);
  // Frame offsets, last variable-sized element first (little-endian).
  size_t slot = body;
  for (size_t i = count; i-- > 0;) {
    if (!IsVariableSized(list.GetType(i)) || i == count - 1)
      continue;
    const uint64_t end = elements[i].end;
    for (size_t b = 0; b < width; ++b)
      data[slot + b] = static_cast<char>((end >> (8 * b)) & 0xFF);
    slot += width;
  }
  return g_variant_new_from_data(G_VARIANT_TYPE(type.c_str()), data, total, TRUE, g_free, data);
}

namespace {

// Reads a tuple straight from its serialised bytes, the way GLib reads each
// child (where a child starts and ends), without a GVariant per child: every
// message pays that otherwise, a few allocations and a locked type lookup
// each. False when the tuple holds another type, or its bytes are laid out in
// a way GLib would mend (offsets out of order or out of range, a string that
// is not one): the caller then leaves the reading to GLib.
bool ReadSerialisedTuple(GVariant* parameters, ListValue* list) {
  const char* type = g_variant_get_type_string(parameters);
  ValueType kinds[16];
  size_t count = 0;
  size_t variable = 0;   // variable-sized elements
  size_t alignment = 1;  // of a tuple of fixed-sized elements only
  if (type[0] != '(')
    return false;
  for (const char* t = type + 1; *t != ')'; ++t) {
    if (count == std::size(kinds))
      return false;
    switch (*t) {
      case 'b':
        kinds[count] = ValueType::kBool;
        break;
      case 'i':
        kinds[count] = ValueType::kInt;
        alignment = 4;
        break;
      case 's':
        kinds[count] = ValueType::kString;
        break;
      case 'm':
        if (t[1] != 'v')
          return false;
        ++t;
        kinds[count] = ValueType::kNull;
        break;
      default:
        return false;
    }
    if (IsVariableSized(kinds[count++]))
      ++variable;
  }
  if (count == 0)
    return false;
  const auto* data = static_cast<const uint8_t*>(g_variant_get_data(parameters));
  const size_t size = g_variant_get_size(parameters);
  if (!data && size > 0)
    return false;
  // Frame offsets: one for each variable-sized element but a last one, of the
  // smallest width that addresses the whole, the first element's at the end.
  const size_t offsets = variable - (IsVariableSized(kinds[count - 1]) ? 1 : 0);
  const size_t width = size > 0xFFFFFFFFu ? 8 : size > 0xFFFF ? 4 : size > 0xFF ? 2 : size > 0 ? 1 : 0;
  if (offsets * width > size)
    return false;
  const size_t body = size - offsets * width;
  size_t next_offset = size;
  auto read_offset = [&] {
    next_offset -= width;
    uint64_t value = 0;
    for (size_t b = 0; b < width; ++b)
      value |= static_cast<uint64_t>(data[next_offset + b]) << (8 * b);
    return value;
  };
  ListValue result;
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    const bool last = i == count - 1;
    switch (kinds[i]) {
      case ValueType::kBool:
        if (at + 1 > body)
          return false;
        result.SetBool(i, data[at] != 0);
        at += 1;
        break;
      case ValueType::kInt: {
        at = AlignUp(at, 4);
        if (at + 4 > body)
          return false;
        int32_t value;
        std::memcpy(&value, data + at, 4);
        result.SetInt(i, value);  // in the machine's order, as GLib keeps it
        at += 4;
        break;
      }
      case ValueType::kString:
      case ValueType::kNull: {
        if (kinds[i] == ValueType::kNull)
          at = AlignUp(at, 8);
        const uint64_t end = last ? body : read_offset();
        if (at > body || end < at || end > body)
          return false;
        if (kinds[i] == ValueType::kNull) {
          result.SetNull(i);
        } else {
          if (!SetValidString(reinterpret_cast<const char*>(data + at), end - at, i, &result))
            return false;
        }
        at = end;
        break;
      }
    }
  }
  // A tuple of fixed-sized elements only is padded to its alignment.
  if (variable == 0 && size != AlignUp(at, alignment))
    return false;
  *list = std::move(result);
  return true;
}

}  // namespace

bool VariantToList(GVariant* parameters, ListValue* list) {
  list->Clear();
  if (!parameters)
    return true;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE_TUPLE))
    return false;
  if (ReadSerialisedTuple(parameters, list))
    return true;
  const gsize count = g_variant_n_children(parameters);
  ListValue result;
  for (gsize i = 0; i < count; ++i) {
    GVariant* child = g_variant_get_child_value(parameters, i);
    bool ok = true;
    if (g_variant_is_of_type(child, G_VARIANT_TYPE_BOOLEAN)) {
      result.SetBool(i, g_variant_get_boolean(child));
    } else if (g_variant_is_of_type(child, G_VARIANT_TYPE_INT32)) {
      result.SetInt(i, g_variant_get_int32(child));
    } else if (g_variant_is_of_type(child, G_VARIANT_TYPE_STRING)) {
      ReadString(child, i, &result);
    } else if (g_variant_is_of_type(child, G_VARIANT_TYPE("mv"))) {
      result.SetNull(i);
    } else {
      ok = false;
    }
    g_variant_unref(child);
    if (!ok)
      return false;
  }
  *list = std::move(result);
  return true;
}

}  // namespace engine::webkit
