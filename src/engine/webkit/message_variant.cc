#include "engine/webkit/message_variant.h"

#include "base/string_util.h"

namespace engine::webkit {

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
        g_variant_builder_add_value(&builder,
                                    g_variant_new_string(base::UTF16ToUTF8(list.GetString(i)).c_str()));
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
      result.SetString(i, base::UTF8ToUTF16(g_variant_get_string(child, nullptr)));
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
