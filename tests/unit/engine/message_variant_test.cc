#include "engine/webkit/message_variant.h"

#include "base/string_util.h"

#include <gtest/gtest.h>

#include <string>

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

// However a string was set, the wire carries what g_variant_new_string makes
// of its UTF-8 (cut at a NUL), and it reads back as that text.
TEST(MessageVariant, StringsSetAsUtf8OrUtf16TravelAlike) {
  struct Case {
    const char* name;
    std::string utf8;       // set with SetStringUTF8
    bool well_formed;       // SetStringUTF8's answer
    std::string expected;   // the string on the wire
  };
  const Case cases[] = {
      {"json", "{\"a\":\"\xE4\xBD\xA0\"}", true, "{\"a\":\"\xE4\xBD\xA0\"}"},
      {"empty", "", true, ""},
      {"long ascii", std::string(70000, 'x'), true, std::string(70000, 'x')},
      {"embedded nul", std::string("ab\0cd", 5), true, "ab"},
      {"invalid bytes", "a\xFF\xC0z", false, "a\xEF\xBF\xBD\xEF\xBF\xBDz"},
      {"encoded surrogate", "\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  auto wire_text = [](const ListValue& list) {
    GVariant* wire = g_variant_ref_sink(engine::webkit::ListToVariant(list));
    GVariant* child = g_variant_get_child_value(wire, 0);
    std::string text = g_variant_get_string(child, nullptr);
    ListValue back;
    EXPECT_TRUE(engine::webkit::VariantToList(wire, &back));
    EXPECT_EQ(back.GetStringUTF8(0), text);
    EXPECT_EQ(back.GetString(0), base::UTF8ToUTF16(text));
    g_variant_unref(child);
    g_variant_unref(wire);
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListValue as_utf8, as_utf16;
    EXPECT_EQ(as_utf8.SetStringUTF8(0, c.utf8), c.well_formed);
    as_utf16.SetString(0, base::UTF8ToUTF16(c.utf8));
    EXPECT_EQ(as_utf8, as_utf16);
    EXPECT_EQ(wire_text(as_utf8), c.expected);
    EXPECT_EQ(wire_text(as_utf16), c.expected);
  }
  // A lone surrogate of a UTF-16 text travels as U+FFFD.
  ListValue lone;
  lone.SetString(0, std::u16string{u'a', char16_t(0xD800)});
  EXPECT_EQ(wire_text(lone), "a\xEF\xBF\xBD");
}

// Bytes from the other process that are not a valid string read as GLib reads
// them: an empty text.
TEST(MessageVariant, UntrustedInvalidStringsReadAsEmpty) {
  const std::string bodies[] = {std::string("a\xFFz\0", 4), std::string("ab\0cd\0", 6), std::string("abc", 3),
                                std::string("\xED\xA0\x80\0", 4)};
  for (const std::string& body : bodies) {
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GVariant* string = g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, FALSE);
    g_bytes_unref(bytes);
    GVariant* wire = g_variant_ref_sink(g_variant_new_tuple(&string, 1));
    // The tuple is rebuilt from the untrusted bytes as a receiver gets it.
    GVariant* received = g_variant_new_from_bytes(G_VARIANT_TYPE("(s)"), g_variant_get_data_as_bytes(wire), FALSE);
    ListValue list;
    EXPECT_TRUE(engine::webkit::VariantToList(received, &list));
    EXPECT_EQ(list.GetType(0), engine::ValueType::kString);
    EXPECT_EQ(list.GetString(0), u"");
    g_variant_unref(received);
    g_variant_unref(wire);
  }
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
