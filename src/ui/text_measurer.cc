/*
 * Sizes text by counting characters on a fixed grid, and derives caret positions, hit tests and
 * selection rectangles from text sizes. The geometry methods split the text into the same logical
 * lines, then find a horizontal position by measuring the part of the line before it, so a
 * measurer that supplies only MeasureText gets all three. Vertical positions are the line number
 * times LineHeight. The default measurer at the end is shared by the whole process.
 */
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
      // Rounds up so that a partly filled row counts: with characters 7 wide and a limit of 50, a
      // row holds 7, and 15 characters take (15 + 6) / 7 = 3 rows.
      rows += (len + per_row - 1) / per_row;
      widest = std::max(widest, per_row * char_width_);
    } else {
      // An empty line still takes a row, so "a" followed by LF is two rows high.
      rows += 1;
      widest = std::max(widest, len * char_width_);
    }
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return {widest, rows * line_height_};
}

namespace {

struct LineSpan {
  size_t start, end;  // end excludes the line break
};

// Logical lines: split at LF (a CR before it belongs to the break).
std::vector<LineSpan> SplitLines(const std::u16string& text, bool single_line) {
  std::vector<LineSpan> lines;
  if (single_line) return {{0, text.size()}};
  size_t start = 0;
  while (true) {
    size_t lf = text.find(u'\n', start);
    size_t stop = lf == std::u16string::npos ? text.size() : lf;
    size_t end = stop > start && text[stop - 1] == u'\r' ? stop - 1 : stop;
    lines.push_back({start, end});
    if (lf == std::u16string::npos) break;
    start = lf + 1;
  }
  return lines;
}

}  // namespace

int TextMeasurer::LineHeight(const std::u16string& font_id) {
  // At least 1, because HitTest divides by the result.
  return std::max(1, MeasureText(u" ", font_id, 0, true).cy);
}

UiRect TextMeasurer::CaretRect(const std::u16string& text, const std::u16string& font_id, int, bool single_line,
                               size_t index) {
  index = std::min(index, text.size());
  const int lh = LineHeight(font_id);
  std::vector<LineSpan> lines = SplitLines(text, single_line);
  // An index at a line's end stays on that line. In "ab" CR LF "cd" the lines span 0 to 2 and 4 to
  // 6: index 2 stands after "b", while 3, between CR and LF, lands at x 0 of the second line.
  size_t i = 0;
  while (i + 1 < lines.size() && index > lines[i].end) ++i;
  size_t at = std::min(index, lines[i].end);
  int x = at > lines[i].start ? MeasureText(text.substr(lines[i].start, at - lines[i].start), font_id, 0, true).cx : 0;
  int y = static_cast<int>(i) * lh;
  return {x, y, x + 1, y + lh};
}

size_t TextMeasurer::HitTest(const std::u16string& text, const std::u16string& font_id, int, bool single_line,
                             UiPoint p) {
  const int lh = LineHeight(font_id);
  std::vector<LineSpan> lines = SplitLines(text, single_line);
  // Points above the text use the first line and points below it the last. SplitLines returns at
  // least one line, even for empty text, so size() - 1 cannot wrap around.
  size_t i = p.y <= 0 ? 0 : std::min(lines.size() - 1, static_cast<size_t>(p.y / lh));
  const LineSpan& line = lines[i];
  auto width = [&](size_t n) {
    return n == 0 ? 0 : MeasureText(text.substr(line.start, n), font_id, 0, true).cx;
  };
  // Widths grow with the prefix: search for the first prefix reaching p.x,
  // then take whichever side of that character is nearer.
  size_t lo = 0, hi = line.end - line.start;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (width(mid) < p.x) lo = mid + 1;
    else hi = mid;
  }
  // With characters 7 wide, x 10 stops the search at prefix 2 (14); 10 - 7 is less than 14 - 10,
  // so the caret goes back to 1. A tie keeps the later side.
  if (lo > 0 && p.x - width(lo - 1) < width(lo) - p.x) --lo;
  size_t index = line.start + lo;
  if (index > 0 && index < text.size() && IsLowSurrogate(text[index])) --index;
  return index;
}

std::vector<UiRect> TextMeasurer::RangeRects(const std::u16string& text, const std::u16string& font_id, int,
                                             bool single_line, size_t start, size_t end) {
  std::vector<UiRect> rects;
  end = std::min(end, text.size());
  if (start >= end) return rects;
  const int lh = LineHeight(font_id);
  std::vector<LineSpan> lines = SplitLines(text, single_line);
  for (size_t i = 0; i < lines.size(); ++i) {
    const LineSpan& line = lines[i];
    size_t a = std::max(start, line.start), b = std::min(end, line.end);
    // The last line has no break to select. An empty line inside the range has a == b and gets a
    // rectangle only through its break.
    const bool takes_break = end > line.end && start <= line.end && i + 1 < lines.size();
    if (a > b || (a == b && !takes_break)) continue;
    auto width = [&](size_t n) {
      return n == 0 ? 0 : MeasureText(text.substr(line.start, n), font_id, 0, true).cx;
    };
    int x1 = width(a - line.start), x2 = width(b - line.start);
    if (takes_break) x2 += std::max(1, lh / 3);  // the selected line break
    int y = static_cast<int>(i) * lh;
    rects.push_back({x1, y, x2, y + lh});
  }
  return rects;
}

namespace {
std::unique_ptr<TextMeasurer>& DefaultMeasurer() {
  static std::unique_ptr<TextMeasurer> measurer = std::make_unique<FixedTextMeasurer>();
  return measurer;
}

}  // namespace

TextMeasurer* GetDefaultTextMeasurer() { return DefaultMeasurer().get(); }

void SetDefaultTextMeasurer(std::unique_ptr<TextMeasurer> measurer) {
  // Null restores the fixed metrics, so GetDefaultTextMeasurer does not return null. Pointers it
  // returned earlier die with the replaced measurer.
  if (!measurer) measurer = std::make_unique<FixedTextMeasurer>();
  DefaultMeasurer() = std::move(measurer);
}

}  // namespace ui
