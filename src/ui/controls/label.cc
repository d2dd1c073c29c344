/*
 * Translates between align words and text style flags, picks the text measurer that labels use,
 * and instantiates the four templates for both base kinds. LabelTemplate's align attribute goes
 * through the first function when read and the second when written. The instantiations at the end
 * supply the member code that the header's extern declarations keep other files from generating.
 */
#include "ui/controls/label.h"

namespace ui {

// Starts from the flags passed in, so an earlier value stays where the new words don't touch it:
// "right" and later "bottom" gives right bottom.
unsigned ApplyLabelAlign(unsigned style, std::u16string_view value) {
  auto has = [value](std::u16string_view word) { return value.find(word) != std::u16string_view::npos; };
  if (has(u"left")) style &= ~static_cast<unsigned>(kTextCenter | kTextRight | kTextVCenter | kTextSingleLine);
  if (has(u"center")) {
    style &= ~static_cast<unsigned>(kTextRight);
    style |= kTextCenter;
  }
  if (has(u"right")) {
    style &= ~static_cast<unsigned>(kTextCenter | kTextVCenter | kTextSingleLine);
    style |= kTextRight;
  }
  if (has(u"top")) {
    style &= ~static_cast<unsigned>(kTextVCenter | kTextBottom);
    style |= kTextSingleLine;
  }
  if (has(u"vcenter")) {
    style &= ~static_cast<unsigned>(kTextBottom);
    style |= kTextCenter | kTextVCenter | kTextSingleLine;
  }
  if (has(u"bottom")) {
    style &= ~static_cast<unsigned>(kTextVCenter);
    style |= kTextBottom | kTextSingleLine;
  }
  return style;
}

std::u16string DescribeTextAlign(unsigned style) {
  std::u16string s = (style & kTextCenter) ? u"center" : (style & kTextRight) ? u"right" : u"left";
  s += (style & kTextVCenter) ? u" vcenter" : (style & kTextBottom) ? u" bottom" : u" top";
  return s;
}

TextMeasurer* TextMeasurerOf(const Control* control) {
  Window* w = control->GetWindow();
  return w ? w->GetTextMeasurer() : GetDefaultTextMeasurer();
}

template class LabelTemplate<Control>;
template class LabelTemplate<Box>;
template class ButtonTemplate<Control>;
template class ButtonTemplate<Box>;
template class CheckBoxTemplate<Control>;
template class CheckBoxTemplate<Box>;
template class OptionTemplate<Control>;
template class OptionTemplate<Box>;

}  // namespace ui
