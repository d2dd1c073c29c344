/*
 * Checks the conversion between argument lists and GVariant tuples in both directions, using GLib
 * itself as the measure of what is right. Lists are turned into tuples and compared with what GLib
 * builds from the same values, and tuples with damaged bytes are read by both sides and compared
 * child by child. New variants arrive with a floating reference, which most tests sink so that one
 * unref at the end releases them.
 */
#include "engine/webkit/message_variant.h"

#include "base/string_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using engine::ListValue;

TEST(MessageVariant, ArgumentsRoundTripInOrder) {
  ListValue list;
  list.SetString(0, u"ShowMessageBox");
  list.SetString(1, u"{\"text\":\"你好\"}");
  list.SetInt(2, -3);
  list.SetBool(3, true);
  // Adds a fifth entry without a value, so a trailing null is part of the round trip.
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
  // Each invalid byte turns into its own U+FFFD: a\xFF\xC0z gets two, and the three bytes of an
  // encoded surrogate get three. A zero byte is well formed as UTF-8 but ends the text on the
  // wire, so "ab\0cd" arrives as "ab".
  const Case cases[] = {
      {"json", "{\"a\":\"\xE4\xBD\xA0\"}", true, "{\"a\":\"\xE4\xBD\xA0\"}"},
      {"empty", "", true, ""},
      {"long ascii", std::string(70000, 'x'), true, std::string(70000, 'x')},
      {"embedded nul", std::string("ab\0cd", 5), true, "ab"},
      {"invalid bytes", "a\xFF\xC0z", false, "a\xEF\xBF\xBD\xEF\xBF\xBDz"},
      {"encoded surrogate", "\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  // Returns the string found on the wire and checks on the way that it reads back alike in both
  // encodings. The text is copied before the child that owns it is released.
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
    // A false answer does not mean that nothing was stored: the repaired text is in the list and
    // must equal the one set as UTF-16.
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
  // In order: an invalid byte, a zero byte in the middle, a missing terminator and an encoded
  // surrogate.
  const std::string bodies[] = {std::string("a\xFFz\0", 4), std::string("ab\0cd\0", 6), std::string("abc", 3),
                                std::string("\xED\xA0\x80\0", 4)};
  for (const std::string& body : bodies) {
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    // FALSE marks the bytes as untrusted, so GLib validates them when they are read.
    GVariant* string = g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, FALSE);
    g_bytes_unref(bytes);
    // The tuple takes over the floating string, which therefore needs no unref of its own.
    GVariant* wire = g_variant_ref_sink(g_variant_new_tuple(&string, 1));
    // The tuple is rebuilt from the untrusted bytes as a receiver gets it.
    GVariant* received = g_variant_new_from_bytes(G_VARIANT_TYPE("(s)"), g_variant_get_data_as_bytes(wire), FALSE);
    ListValue list;
    // A bad string does not refuse the tuple: the entry keeps the string type and has no text.
    EXPECT_TRUE(engine::webkit::VariantToList(received, &list));
    EXPECT_EQ(list.GetType(0), engine::ValueType::kString);
    EXPECT_EQ(list.GetString(0), u"");
    g_variant_unref(received);
    g_variant_unref(wire);
  }
}

// The wire bytes are GLib's own serialisation of the same tuple, whatever the
// mix of types and however wide its frame offsets have to be.
TEST(MessageVariant, WireBytesAreGLibsSerialisation) {
  struct Case {
    const char* shape;  // b, i, s (then a length), n (null)
    std::vector<size_t> lengths;
  };
  // The long strings lie around the sizes where frame offsets grow from one byte to two and then
  // four. For "sis" with 247 and 1: 248 bytes of text, 4 of integer and 2 of text make 254, and
  // one offset byte gives 255, the most that one-byte offsets allow. With 250 the padding brings
  // the content to 258, so the offset takes two bytes. Likewise 65520 gives 65532 in total, but
  // 65524 would give 65536 and so needs four-byte offsets.
  const Case cases[] = {
      {"", {}},       {"b", {}},         {"i", {}},          {"ib", {}},         {"bi", {}},
      {"s", {0}},     {"s", {5}},        {"si", {3}},        {"is", {3}},        {"ss", {1, 2}},
      {"n", {}},      {"sn", {4}},       {"ns", {4}},        {"nb", {}},         {"bn", {}},
      {"isbs", {10, 20}},                {"sbsi", {0, 0}},   {"sis", {240, 5}},  {"sis", {246, 1}},
      {"sis", {247, 1}},                 {"sis", {250, 1}},  {"ssss", {60, 60, 60, 60}},
      {"sis", {65520, 1}},               {"sis", {65524, 1}}, {"sis", {65526, 1}}, {"sbs", {70000, 3}},
      {"isbin", {65536}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("shape ") + c.shape);
    ListValue list;
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_TUPLE);
    size_t next_length = 0;
    for (size_t i = 0; c.shape[i]; ++i) {
      switch (c.shape[i]) {
        case 'b':
          list.SetBool(i, i % 2 == 0);
          g_variant_builder_add_value(&builder, g_variant_new_boolean(i % 2 == 0));
          break;
        case 'i':
          list.SetInt(i, -7 - static_cast<int>(i));
          g_variant_builder_add_value(&builder, g_variant_new_int32(-7 - static_cast<int>(i)));
          break;
        case 's': {
          // Lengths are used up by the strings alone, in order, and the letter depends on the
          // position so that swapped entries would be noticed.
          const std::string text(c.lengths[next_length++], static_cast<char>('a' + i));
          list.SetStringUTF8(i, text);
          g_variant_builder_add_value(&builder, g_variant_new_string(text.c_str()));
          break;
        }
        case 'n':
          list.SetNull(i);
          // A null travels as an empty maybe, which takes up no bytes of content.
          g_variant_builder_add_value(&builder, g_variant_new_maybe(G_VARIANT_TYPE_VARIANT, nullptr));
          break;
      }
    }
    GVariant* expected = g_variant_ref_sink(g_variant_builder_end(&builder));
    GVariant* wire = g_variant_ref_sink(engine::webkit::ListToVariant(list));
    EXPECT_STREQ(g_variant_get_type_string(wire), g_variant_get_type_string(expected));
    // Stops the test on a difference, because the comparison below reads the same number of bytes
    // from both.
    ASSERT_EQ(g_variant_get_size(wire), g_variant_get_size(expected));
    // A tuple holding just a null has size 0, and its data pointer may then be null, which memcmp
    // must not be given.
    if (g_variant_get_size(wire) > 0) {
      EXPECT_EQ(std::memcmp(g_variant_get_data(wire), g_variant_get_data(expected), g_variant_get_size(wire)), 0);
    }
    EXPECT_TRUE(g_variant_is_normal_form(wire));
    ListValue back;
    EXPECT_TRUE(engine::webkit::VariantToList(wire, &back));
    EXPECT_EQ(back, list);
    g_variant_unref(wire);
    g_variant_unref(expected);
  }
}

// A tuple from the other process reads as GLib reads each of its children,
// whatever its bytes: offsets out of order or past the end, strings cut short,
// padding that is not zero, a size that does not fit the type.
TEST(MessageVariant, DamagedTuplesReadAsGLibReadsThem) {
  const char* tuples[] = {"('CallCppFunction', '{\"a\":1}', 7)", "(3, true, 'answer')", "('a', 'bc', 'def', 5)",
                          "(true, 5)", "(5, true)", "(true,)", "('x', @mv nothing, 2)", "(@mv nothing, 'y')"};
  // Takes GLib's reading of each child as the expected value, so no result has to be worked out by
  // hand for damaged bytes. The child's type decides which getter is compared, and anything but a
  // boolean, integer or string must read as null.
  auto expect_glib_reading = [](GVariant* wire) {
    ListValue list;
    ASSERT_TRUE(engine::webkit::VariantToList(wire, &list));
    ASSERT_EQ(list.GetSize(), g_variant_n_children(wire));
    for (gsize i = 0; i < g_variant_n_children(wire); ++i) {
      GVariant* child = g_variant_get_child_value(wire, i);
      if (g_variant_is_of_type(child, G_VARIANT_TYPE_BOOLEAN))
        EXPECT_EQ(list.GetBool(i), static_cast<bool>(g_variant_get_boolean(child))) << i;
      else if (g_variant_is_of_type(child, G_VARIANT_TYPE_INT32))
        EXPECT_EQ(list.GetInt(i), g_variant_get_int32(child)) << i;
      else if (g_variant_is_of_type(child, G_VARIANT_TYPE_STRING))
        EXPECT_EQ(list.GetString(i), base::UTF8ToUTF16(g_variant_get_string(child, nullptr))) << i;
      else
        EXPECT_EQ(list.GetType(i), engine::ValueType::kNull) << i;
      g_variant_unref(child);
    }
  };
  for (const char* text : tuples) {
    SCOPED_TRACE(text);
    GVariant* sound = g_variant_ref_sink(g_variant_new_parsed(text));
    const auto* data = static_cast<const uint8_t*>(g_variant_get_data(sound));
    const std::string bytes(reinterpret_cast<const char*>(data), g_variant_get_size(sound));
    // The sound bytes, the same with one byte too many, and with one too few. The loop below adds
    // five variants for each byte, so the 8 bytes of (true, 5) give 3 + 40 = 43 bodies.
    std::vector<std::string> damaged = {bytes, bytes + "\x01", bytes.substr(0, bytes.size() - 1)};
    for (size_t at = 0; at < bytes.size(); ++at) {
      for (uint8_t value : {0x00, 0x01, 0x03, 0x80, 0xFF}) {
        std::string copy = bytes;
        copy[at] = static_cast<char>(value);
        damaged.push_back(copy);
      }
    }
    for (const std::string& body : damaged) {
      GBytes* wire_bytes = g_bytes_new(body.data(), body.size());
      // The type is taken from the sound tuple and only the bytes are damaged. That tuple has to
      // stay alive until all bodies have been read.
      GVariant* wire = g_variant_ref_sink(g_variant_new_from_bytes(g_variant_get_type(sound), wire_bytes, FALSE));
      g_bytes_unref(wire_bytes);
      expect_glib_reading(wire);
      g_variant_unref(wire);
    }
    g_variant_unref(sound);
  }
}

TEST(MessageVariant, ForeignShapesAreRefusedWithoutCrashing) {
  // In the fifth shape the first child is acceptable and the second is not, so refusal can come
  // after part of the tuple has been read. A 64-bit integer is refused too, although its value
  // would fit.
  const char* shapes[] = {"'not a tuple'", "(1.5,)", "([1, 2],)", "(int64 5,)", "('a', {'k': 1})", "((1, 2),)"};
  for (const char* text : shapes) {
    GVariant* wire = g_variant_ref_sink(g_variant_new_parsed(text));
    ListValue list;
    // The list starts with an entry, so the size check below shows that a refusal empties it.
    list.SetInt(0, 1);
    EXPECT_FALSE(engine::webkit::VariantToList(wire, &list)) << text;
    EXPECT_EQ(list.GetSize(), 0u) << text;
    g_variant_unref(wire);
  }
  ListValue none;
  // No variant at all counts as an empty list and succeeds, unlike a variant of the wrong shape.
  EXPECT_TRUE(engine::webkit::VariantToList(nullptr, &none));
  EXPECT_EQ(none.GetSize(), 0u);
}

}  // namespace
