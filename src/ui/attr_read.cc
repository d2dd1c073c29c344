/*
 * Converts attribute text to lengths, words and trimmed strings, and a rectangle back to text;
 * string results are copies, so they outlive the view passed in.
 */
#include "ui/attr_read.h"

#include <string>

namespace ui::attr {

int ReadLength(std::u16string_view value) {
  if (value == u"stretch") return kLengthStretch;
  if (value == u"auto") return kLengthAuto;
  return ReadInt(value);
}

std::vector<std::u16string> SplitSpaces(std::u16string_view value) {
  std::vector<std::u16string> words;
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && value[i] == u' ') ++i;
    size_t start = i;
    while (i < value.size() && value[i] != u' ') ++i;
    // Trailing spaces leave start at the end, so no empty word is added: " a  b " gives "a" and
    // "b".
    if (i > start) words.emplace_back(value.substr(start, i - start));
  }
  return words;
}

std::u16string RectText(const UiRect& r) {
  std::string s = std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                  std::to_string(r.bottom);
  // Digits, commas and minus signs are ASCII, so each char widens to one UTF-16 unit.
  return std::u16string(s.begin(), s.end());
}

std::u16string TrimLeft(std::u16string_view value) {
  size_t i = 0;
  while (i < value.size() && IsSkinSpace(value[i])) ++i;
  return std::u16string(value.substr(i));
}

}  // namespace ui::attr
