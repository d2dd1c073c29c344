/*
 * Formats each typed value as UTF-8 text and passes it with its unchanged name to Put, which a
 * subclass supplies; nothing is kept between calls.
 */
#include "ui/attribute_sink.h"

#include <cstdio>

#include "base/string_util.h"
#include "skin/image.h"

namespace ui {

void AttributeTextSink::Int(std::u16string_view name, int value) { Put(name, std::to_string(value)); }

void AttributeTextSink::Length(std::u16string_view name, int value) {
  // The constants are tested first, so a length equal to either is written as its word, not as
  // digits.
  Put(name, value == kLengthStretch ? "stretch" : value == kLengthAuto ? "auto" : std::to_string(value));
}

void AttributeTextSink::Double(std::u16string_view name, double value) {
  char buf[64];
  // Six significant digits at most, without trailing zeros: 0.5 gives "0.5", but 1234567 gives
  // "1.23457e+06", so larger values lose precision.
  std::snprintf(buf, sizeof buf, "%g", value);
  Put(name, buf);
}

void AttributeTextSink::Bool(std::u16string_view name, bool value) { Put(name, value ? "true" : "false"); }

void AttributeTextSink::Text(std::u16string_view name, const std::u16string& value) {
  Put(name, base::UTF16ToUTF8(value));
}

void AttributeTextSink::Pair(std::u16string_view name, int a, int b) {
  Put(name, std::to_string(a) + "," + std::to_string(b));
}

void AttributeTextSink::Rect(std::u16string_view name, const UiRect& r) {
  // Same field order as attr::RectText, so both give the same text for one rectangle.
  Put(name, std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                std::to_string(r.bottom));
}

void AttributeTextSink::Image(std::u16string_view name, const ui::Image& value) {
  Put(name, base::UTF16ToUTF8(value.GetAttribute().image_string));
}

}  // namespace ui
