#pragma once
// Measures text for "auto" sizes. The window host measures with pango; tests
// and the skin author's tool use FixedTextMeasurer, whose metrics do not depend
// on the fonts installed.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ui/geometry.h"

namespace ui {

// UTF-16 surrogate halves: a caret never stands between the two of a pair.
inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Size of text in the font of font_id (empty: the default font). A single
  // line never wraps; otherwise lines wrap at width_limit when it is above 0.
  virtual UiSize MeasureText(const std::u16string& text, const std::u16string& font_id,
                             int width_limit, bool single_line) = 0;

  // Caret geometry of a text laid out as MeasureText lays it out, relative to
  // the text's top left corner; indexes are UTF-16 offsets into text. The
  // defaults place logical lines (split at LF) under each other without
  // wrapping, from MeasureText of prefixes; the pango measurer wraps as painted.
  //
  // Where the caret stands before text[index] (one pixel wide, a line high).
  virtual UiRect CaretRect(const std::u16string& text, const std::u16string& font_id, int width_limit,
                           bool single_line, size_t index);
  // The caret index nearest to p (never inside a surrogate pair).
  virtual size_t HitTest(const std::u16string& text, const std::u16string& font_id, int width_limit,
                         bool single_line, UiPoint p);
  // Rectangles covering text[start, end), one per line it touches.
  virtual std::vector<UiRect> RangeRects(const std::u16string& text, const std::u16string& font_id,
                                         int width_limit, bool single_line, size_t start, size_t end);
  // Height of one line of the font.
  int LineHeight(const std::u16string& font_id);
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
