#pragma once
// The value kinds a control attribute is read as, on top of the skin layer's
// value syntax, in the kit's geometry types.

#include <string>
#include <string_view>
#include <vector>

#include "skin/value_syntax.h"
#include "ui/geometry.h"

namespace ui::attr {

inline int ReadInt(std::u16string_view value) { return StringToInt(value); }
inline UiSize ReadPair(std::u16string_view value) {
  IntPair p = ui::ReadPair(value);
  return {p.x, p.y};
}
inline UiRect ReadRect(std::u16string_view value) {
  IntRect r = ui::ReadRect(value);
  return {r.left, r.top, r.right, r.bottom};
}
inline bool ReadBool(std::u16string_view value) { return ui::ReadBool(value); }
inline double ReadDouble(std::u16string_view value) { return StringToDouble(value); }
// "stretch" or -1, "auto" or -2, else an integer.
int ReadLength(std::u16string_view value);
// Words separated by runs of spaces.
std::vector<std::u16string> SplitSpaces(std::u16string_view value);
// Leading white space removed (colour names of some attributes).
std::u16string TrimLeft(std::u16string_view value);
// "left,top,right,bottom", as ReadRect reads it.
std::u16string RectText(const UiRect& r);

}  // namespace ui::attr
