/*
 * Converts attribute text into numbers, pairs, rectangles and name/value lists without reporting
 * errors. Scan does the digit work for StringToInt and StringToUnsigned, which then apply sign and
 * range. The stop index it returns lets ReadIntList walk a list, and ReadPair and ReadRect are
 * fixed-size uses of that walk. ApplyAttributeList finds quoted pairs on its own, and
 * ParseAttributeList collects them through its callback.
 */
#include "skin/value_syntax.h"

#include <glib.h>

#include <climits>

#include "base/string_util.h"

namespace ui {

namespace {

inline bool IsCSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

inline int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  return 99;
}

// The common part of strtol and strtoul: magnitude (saturated at 2^32), sign
// and where reading stopped.
struct Scanned {
  uint64_t magnitude = 0;
  bool negative = false;
  bool overflow = false;
  size_t end = 0;
};

Scanned Scan(std::u16string_view v, int base) {
  Scanned s;
  size_t i = 0;
  while (i < v.size() && IsCSpace(v[i])) ++i;
  if (i < v.size() && (v[i] == u'+' || v[i] == u'-')) {
    s.negative = v[i] == u'-';
    ++i;
  }
  // The prefix counts only when a hex digit follows: 0xg reads as 0 and stops at index 1, on the
  // x.
  if (base == 16 && i + 2 < v.size() && v[i] == u'0' && (v[i + 1] == u'x' || v[i + 1] == u'X') &&
      DigitValue(v[i + 2]) < 16) {
    i += 2;
  }
  const size_t digits = i;
  while (i < v.size() && DigitValue(v[i]) < base) {
    // After overflow the remaining digits are still passed over, so end lies behind the whole
    // number. Until then magnitude fits 32 bits, and one more digit cannot overflow 64.
    if (!s.overflow) {
      s.magnitude = s.magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(DigitValue(v[i]));
      if (s.magnitude > 0xFFFFFFFFull) s.overflow = true;
    }
    ++i;
  }
  // No digits: nothing was converted and the end is the start of the value.
  s.end = i == digits ? 0 : i;
  if (i == digits) s.magnitude = 0;
  return s;
}

}  // namespace

int StringToInt(std::u16string_view value, size_t* end) {
  const Scanned s = Scan(value, 10);
  if (end) *end = s.end;
  if (s.negative) {
    if (s.overflow || s.magnitude > static_cast<uint64_t>(INT_MAX) + 1) return INT_MIN;
    // Negated in 64 bits because 2147483648, the magnitude of INT_MIN, does not fit an int.
    return static_cast<int>(-static_cast<int64_t>(s.magnitude));
  }
  if (s.overflow || s.magnitude > static_cast<uint64_t>(INT_MAX)) return INT_MAX;
  return static_cast<int>(s.magnitude);
}

uint32_t StringToUnsigned(std::u16string_view value, int base, size_t* end) {
  const Scanned s = Scan(value, base);
  if (end) *end = s.end;
  if (s.overflow) return 0xFFFFFFFFu;
  const auto magnitude = static_cast<uint32_t>(s.magnitude);
  return s.negative ? 0u - magnitude : magnitude;
}

double StringToDouble(std::u16string_view value) {
  // Only ASCII can be part of a number; anything else ends it.
  std::string ascii;
  ascii.reserve(value.size());
  for (char16_t c : value) {
    if (c == 0 || c >= 0x80) break;
    ascii.push_back(static_cast<char>(c));
  }
  return g_ascii_strtod(ascii.c_str(), nullptr);
}

void ReadIntList(std::u16string_view value, int* out, size_t count) {
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    // substr throws for a start beyond the size, while a start equal to it yields an empty view
    // that reads as 0.
    if (start > value.size()) {
      out[i] = 0;
      continue;
    }
    // Without digits end stays 0 and start moves by one, so a,5 read as a rectangle gives 0,0,5,0.
    size_t end = 0;
    out[i] = StringToInt(value.substr(start), &end);
    // Exactly one character after the point where this integer stopped.
    start += end + 1;
  }
}

IntPair ReadPair(std::u16string_view value) {
  int v[2];
  ReadIntList(value, v, 2);
  return {v[0], v[1]};
}

IntRect ReadRect(std::u16string_view value) {
  int v[4];
  ReadIntList(value, v, 4);
  return {v[0], v[1], v[2], v[3]};
}

void ApplyAttributeList(std::u16string_view list, const AttributeSetter& apply) {
  size_t pos = 0;
  while (pos < list.size()) {
    const size_t eq = list.find(u'=', pos);
    if (eq == std::u16string_view::npos) return;
    if (eq + 1 >= list.size() || list[eq + 1] != u'"') return;
    const size_t close = list.find(u'"', eq + 2);
    if (close == std::u16string_view::npos) return;
    // Pairs handed over earlier stay applied when a later one is malformed. The name is everything
    // from pos to '=', so a second space between pairs becomes part of the next name.
    apply(std::u16string(list.substr(pos, eq - pos)), std::u16string(list.substr(eq + 2, close - eq - 2)));
    if (close + 1 >= list.size() || list[close + 1] != u' ') return;
    pos = close + 2;
  }
}

std::vector<std::pair<std::u16string, std::u16string>> ParseAttributeList(std::u16string_view list) {
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  ApplyAttributeList(list, [&pairs](const std::u16string& name, const std::u16string& value) {
    pairs.emplace_back(name, value);
  });
  return pairs;
}

}  // namespace ui
