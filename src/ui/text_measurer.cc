#include "ui/text_measurer.h"

#include <algorithm>

namespace ui {

UiSize FixedTextMeasurer::MeasureText(const std::u16string& text, const std::u16string&,
                                      int width_limit, bool single_line) {
  if (text.empty()) return {0, 0};
  if (single_line) {
    int n = 0;
    for (char16_t c : text)
      if (c != u'\r' && c != u'\n') ++n;
    return {n * char_width_, line_height_};
  }
  // Per line: wrap at the limit (whole characters per row, at least one).
  int per_row = width_limit > 0 ? std::max(1, width_limit / std::max(1, char_width_)) : 0;
  int rows = 0;
  int widest = 0;
  size_t start = 0;
  while (true) {
    size_t end = text.find(u'\n', start);
    size_t stop = end == std::u16string::npos ? text.size() : end;
    int len = static_cast<int>(stop - start);
    if (len > 0 && text[stop - 1] == u'\r') --len;
    if (per_row > 0 && len > per_row) {
      rows += (len + per_row - 1) / per_row;
      widest = std::max(widest, per_row * char_width_);
    } else {
      rows += 1;
      widest = std::max(widest, len * char_width_);
    }
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return {widest, rows * line_height_};
}

namespace {
std::unique_ptr<TextMeasurer>& DefaultMeasurer() {
  static std::unique_ptr<TextMeasurer> measurer = std::make_unique<FixedTextMeasurer>();
  return measurer;
}
}  // namespace

TextMeasurer* GetDefaultTextMeasurer() { return DefaultMeasurer().get(); }

void SetDefaultTextMeasurer(std::unique_ptr<TextMeasurer> measurer) {
  if (!measurer) measurer = std::make_unique<FixedTextMeasurer>();
  DefaultMeasurer() = std::move(measurer);
}

}  // namespace ui
