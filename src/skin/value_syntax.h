#pragma once
// How attribute values of skin documents are read: integers as the C library
// reads them, pairs and rectangles with one separator character skipped,
// booleans, decimals and attribute lists (name="value" pairs applied one by
// one). Values are never validated: a malformed value reads as far as its
// syntax allows, and nothing here reports an error.
//
//   ui::IntRect margin = ui::ReadRect(u"1, 2, 3, 4");           // 1,2,3,4
//   int width = ui::StringToInt(u"120px");                      // 120
//   ui::ApplyAttributeList(u"width=\"10\" height=\"20\"",
//       [&](const std::u16string& name, const std::u16string& value) { control.SetAttribute(name, value); });

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

struct IntPair {
  int x = 0;
  int y = 0;
  bool operator==(const IntPair&) const = default;
};

struct IntRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const IntRect&) const = default;
};

// White space of the skin format: every code up to 32.
inline bool IsSkinSpace(char16_t c) { return c <= 32; }

// Reads like strtol(value, &end, 10) on a 32-bit long: leading C white space,
// an optional sign and decimal digits; out-of-range values clamp to INT_MIN or
// INT_MAX. *end receives the index where reading stopped (0 when no digits were
// read, as the C library reports it).
int StringToInt(std::u16string_view value, size_t* end = nullptr);
// Reads like strtoul on a 32-bit unsigned long with the given base (10 or 16;
// 16 accepts a "0x" prefix): a minus sign negates modulo 2^32, overflow gives
// 0xFFFFFFFF.
uint32_t StringToUnsigned(std::u16string_view value, int base, size_t* end = nullptr);
// Reads like strtod in the C locale (the user's locale never changes it).
double StringToDouble(std::u16string_view value);

// Fills out[0..count) from a list of integers: each integer after the first
// is read one character after the point where the previous one stopped. An
// integer that would start past the end of the value reads as 0.
void ReadIntList(std::u16string_view value, int* out, size_t count);
IntPair ReadPair(std::u16string_view value);
IntRect ReadRect(std::u16string_view value);
// True only for exactly "true".
inline bool ReadBool(std::u16string_view value) { return value == u"true"; }

// Attribute lists: name="value" pairs separated by exactly one space; reading
// stops at the first place that does not follow that syntax. Each pair is
// handed to apply in order.
using AttributeSetter = std::function<void(const std::u16string& name, const std::u16string& value)>;
void ApplyAttributeList(std::u16string_view list, const AttributeSetter& apply);
std::vector<std::pair<std::u16string, std::u16string>> ParseAttributeList(std::u16string_view list);

}  // namespace ui
