#pragma once
// Measures text for "auto" sizes. The window host measures with pango; tests
// and the skin author's tool use FixedTextMeasurer, whose metrics do not depend
// on the fonts installed.

#include <memory>
#include <string>

#include "ui/geometry.h"

namespace ui {

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Size of text in the font of font_id (empty: the default font). A single
  // line never wraps; otherwise lines wrap at width_limit when it is above 0.
  virtual UiSize MeasureText(const std::u16string& text, const std::u16string& font_id,
                             int width_limit, bool single_line) = 0;
};

// Every character is char_width wide and every line line_height high. Line
// breaks (LF; CR LF counts once) start new lines unless single_line is set.
class FixedTextMeasurer : public TextMeasurer {
 public:
  explicit FixedTextMeasurer(int char_width = 7, int line_height = 16)
      : char_width_(char_width), line_height_(line_height) {}
  UiSize MeasureText(const std::u16string& text, const std::u16string& font_id, int width_limit,
                     bool single_line) override;

 private:
  int char_width_;
  int line_height_;
};

// The measurer used where a window gives none; a FixedTextMeasurer until set.
TextMeasurer* GetDefaultTextMeasurer();
void SetDefaultTextMeasurer(std::unique_ptr<TextMeasurer> measurer);

}  // namespace ui
