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

// A received string child: GLib's rule for a valid string (NUL-terminated,
// no other NUL, well-formed UTF-8) checked in one fast pass; the text stays
// UTF-8. What fails gets GLib's own reading (an empty text when untrusted).
void ReadString(GVariant* child, gsize index, ListValue* list) {
  const auto* data = static_cast<const char*>(g_variant_get_data(child));
  const gsize size = g_variant_get_size(child);
  if (data && size > 0 && data[size - 1] == '\0' && !std::memchr(data, '\0', size - 1) &&
      list->SetStringUTF8(index, std::string(data, size - 1)))
    return;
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
  // A message has a handful of arguments: their bookkeeping stays on the
  // stack unless there are more.
  constexpr size_t kInline = 8;
  std::string inline_storage[kInline];
  std::string_view inline_texts[kInline];
  size_t inline_ends[kInline];
  std::vector<std::string> heap_storage;
  std::vector<std::string_view> heap_texts;
  std::vector<size_t> heap_ends;
  std::string* storage = inline_storage;
  std::string_view* texts = inline_texts;
  size_t* ends = inline_ends;
  if (count > kInline) {
    heap_storage.resize(count);
    heap_texts.resize(count);
    heap_ends.resize(count);
    storage = heap_storage.data();
    texts = heap_texts.data();
    ends = heap_ends.data();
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
        body = (body + 3) & ~size_t{3};
        body += 4;
        alignment = std::max<size_t>(alignment, 4);
        break;
      case ValueType::kString: {
        type += 's';
        // Always well-formed: UTF-8 is checked when set, and a UTF-16 text
        // converts with U+FFFD for unpaired surrogates. It goes up to its
        // first NUL, as a C string would.
        std::string_view text = list.GetStringUTF8View(i, &storage[i]);
        const size_t nul = text.find('\0');
        texts[i] = nul == std::string_view::npos ? text : text.substr(0, nul);
        body += texts[i].size() + 1;
        break;
      }
      case ValueType::kNull:
        type += "mv";
        body = (body + 7) & ~size_t{7};
        alignment = std::max<size_t>(alignment, 8);
        break;
    }
    if (IsVariableSized(list.GetType(i)))
      ++variable;
    ends[i] = body;
  }
  type += ')';
  const size_t offsets = variable - (IsVariableSized(list.GetType(count - 1)) ? 1 : 0);
  size_t width = 0;
  size_t total = body;
  if (variable == 0) {
    total = (body + alignment - 1) & ~(alignment - 1);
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
    const size_t aligned = (at + alignment_of_element - 1) & ~(alignment_of_element - 1);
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
      case ValueType::kString:
        if (!texts[i].empty())
          std::memcpy(data + at, texts[i].data(), texts[i].size());
        at += texts[i].size();
        data[at++] = '\0';
        break;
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
    uint64_t end = ends[i];
    for (size_t b = 0; b < width; ++b)
      data[slot + b] = static_cast<char>((end >> (8 * b)) & 0xFF);
    slot += width;
  }
  return g_variant_new_from_data(G_VARIANT_TYPE(type.c_str()), data, total, TRUE, g_free, data);
}

namespace {

// The element kinds of a message tuple.
enum class Kind { kBool, kInt, kString, kNull };

// Reads a tuple straight from its serialised bytes, the way GLib reads each
// child (where a child starts and ends), without a GVariant per child: every
// message pays that otherwise, a few allocations and a locked type lookup
// each. False when the tuple holds another type, or its bytes are laid out in
// a way GLib would mend (offsets out of order or out of range, a string that
// is not one): the caller then leaves the reading to GLib.
bool ReadSerialisedTuple(GVariant* parameters, ListValue* list) {
  const char* type = g_variant_get_type_string(parameters);
  Kind kinds[16];
  size_t count = 0;
  size_t variable = 0;  // variable-sized elements
  if (type[0] != '(')
    return false;
  for (const char* t = type + 1; *t != ')'; ++t) {
    if (count == std::size(kinds))
      return false;
    switch (*t) {
      case 'b':
        kinds[count++] = Kind::kBool;
        break;
      case 'i':
        kinds[count++] = Kind::kInt;
        break;
      case 's':
        kinds[count++] = Kind::kString;
        ++variable;
        break;
      case 'm':
        if (t[1] != 'v')
          return false;
        ++t;
        kinds[count++] = Kind::kNull;
        ++variable;
        break;
      default:
        return false;
    }
  }
  if (count == 0)
    return false;
  const auto* data = static_cast<const uint8_t*>(g_variant_get_data(parameters));
  const size_t size = g_variant_get_size(parameters);
  if (!data && size > 0)
    return false;
  // Frame offsets: one for each variable-sized element but a last one, of the
  // smallest width that addresses the whole, the first element's at the end.
  const bool last_variable = kinds[count - 1] == Kind::kString || kinds[count - 1] == Kind::kNull;
  const size_t offsets = variable - (last_variable ? 1 : 0);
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
      case Kind::kBool:
        if (at + 1 > body)
          return false;
        result.SetBool(i, data[at] != 0);
        at += 1;
        break;
      case Kind::kInt: {
        at = (at + 3) & ~size_t{3};
        if (at + 4 > body)
          return false;
        int32_t value;
        std::memcpy(&value, data + at, 4);
        result.SetInt(i, value);  // in the machine's order, as GLib keeps it
        at += 4;
        break;
      }
      case Kind::kString:
      case Kind::kNull: {
        if (kinds[i] == Kind::kNull)
          at = (at + 7) & ~size_t{7};
        const uint64_t end = last ? body : read_offset();
        if (at > body || end < at || end > body)
          return false;
        if (kinds[i] == Kind::kNull) {
          result.SetNull(i);
        } else {
          // A string: its bytes up to a closing NUL, no other NUL, UTF-8.
          const auto* text = reinterpret_cast<const char*>(data + at);
          const size_t length = end - at;
          if (length == 0 || text[length - 1] != '\0' || std::memchr(text, '\0', length - 1) ||
              !result.SetStringUTF8(i, std::string(text, length - 1)))
            return false;
        }
        at = end;
        break;
      }
    }
  }
  // A tuple of fixed-sized elements only is padded to its alignment.
  if (variable == 0) {
    bool has_int = false;
    for (size_t i = 0; i < count; ++i)
      has_int = has_int || kinds[i] == Kind::kInt;
    if (size != (has_int ? (at + 3) & ~size_t{3} : at))
      return false;
  }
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
