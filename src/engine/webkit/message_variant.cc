#include "engine/webkit/message_variant.h"

#include <cstring>
#include <string>

#include "base/string_util.h"

namespace engine::webkit {

namespace {

// A string value of well-formed UTF-8, up to its first NUL as a C string
// would be. Trusted, so GLib does not check the text again, and it keeps the
// text's own buffer.
GVariant* TrustedString(std::string utf8) {
  auto* owned = new std::string(std::move(utf8));
  const char* nul = static_cast<const char*>(std::memchr(owned->data(), '\0', owned->size()));
  const size_t length = nul ? static_cast<size_t>(nul - owned->data()) : owned->size();
  // The serialised form is the text and its terminating NUL.
  return g_variant_new_from_data(G_VARIANT_TYPE_STRING, owned->c_str(), length + 1, TRUE,
                                 [](gpointer text) { delete static_cast<std::string*>(text); }, owned);
}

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

}  // namespace

GVariant* ListToVariant(const ListValue& list) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_TUPLE);
  for (size_t i = 0; i < list.GetSize(); ++i) {
    switch (list.GetType(i)) {
      case ValueType::kBool:
        g_variant_builder_add_value(&builder, g_variant_new_boolean(list.GetBool(i)));
        break;
      case ValueType::kInt:
        g_variant_builder_add_value(&builder, g_variant_new_int32(list.GetInt(i)));
        break;
      case ValueType::kString:
        // Always well-formed: UTF-8 is checked when set, and a UTF-16 text
        // converts with U+FFFD for unpaired surrogates.
        g_variant_builder_add_value(&builder, TrustedString(list.GetStringUTF8(i)));
        break;
      case ValueType::kNull:
        g_variant_builder_add_value(&builder, g_variant_new_maybe(G_VARIANT_TYPE_VARIANT, nullptr));
        break;
    }
  }
  return g_variant_builder_end(&builder);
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
