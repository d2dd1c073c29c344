#include "engine/webkit/message_variant.h"

#include <gtest/gtest.h>

namespace {

using engine::ListValue;

TEST(MessageVariant, ArgumentsRoundTripInOrder) {
  ListValue list;
  list.SetString(0, u"ShowMessageBox");
  list.SetString(1, u"{\"text\":\"你好\"}");
  list.SetInt(2, -3);
  list.SetBool(3, true);
  list.SetSize(5);
  GVariant* wire = g_variant_ref_sink(engine::webkit::ListToVariant(list));
  ListValue back;
  EXPECT_TRUE(engine::webkit::VariantToList(wire, &back));
  g_variant_unref(wire);
  EXPECT_EQ(back, list);
}

TEST(MessageVariant, ForeignShapesAreRefusedWithoutCrashing) {
  const char* shapes[] = {"'not a tuple'", "(1.5,)", "([1, 2],)", "(int64 5,)", "('a', {'k': 1})", "((1, 2),)"};
  for (const char* text : shapes) {
    GVariant* wire = g_variant_ref_sink(g_variant_new_parsed(text));
    ListValue list;
    list.SetInt(0, 1);
    EXPECT_FALSE(engine::webkit::VariantToList(wire, &list)) << text;
    EXPECT_EQ(list.GetSize(), 0u) << text;
    g_variant_unref(wire);
  }
  ListValue none;
  EXPECT_TRUE(engine::webkit::VariantToList(nullptr, &none));
  EXPECT_EQ(none.GetSize(), 0u);
}

}  // namespace
