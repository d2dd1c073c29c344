#include "engine/webkit/message_variant.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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
  std::vector<std::string> storage(count);
  std::vector<std::string_view> texts(count);
  size_t body = 0;
  size_t alignment = 1;
  size_t variable = 0;  // variable-sized elements
  std::vector<size_t> ends;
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
    ends.push_back(body);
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
  auto* data = static_cast<char*>(g_malloc0(total));
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    switch (list.GetType(i)) {
      case ValueType::kBool:
        data[at++] = list.GetBool(i) ? 1 : 0;
        break;
      case ValueType::kInt: {
        at = (at + 3) & ~size_t{3};
        const int32_t value = list.GetInt(i);
        std::memcpy(data + at, &value, 4);
        at += 4;
        break;
      }
      case ValueType::kString:
        if (!texts[i].empty())
          std::memcpy(data + at, texts[i].data(), texts[i].size());
        at += texts[i].size() + 1;  // the NUL is already there
        break;
      case ValueType::kNull:
        at = (at + 7) & ~size_t{7};  // Nothing has no bytes
        break;
    }
  }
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

bool VariantToList(GVariant* parameters, ListValue* list) {
  list->Clear();
  if (!parameters)
    return true;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE_TUPLE))
    return false;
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
