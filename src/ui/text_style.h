#pragma once
// Text layout flags: how a render context lays out a text in its rectangle.
// Labels and edits build them from their "align" words.

namespace ui {

// The values of the platform's text-drawing flags.
enum TextStyle : unsigned {
  kTextLeft = 0,
  kTextTop = 0,
  kTextCenter = 0x1,
  kTextRight = 0x2,
  kTextVCenter = 0x4,
  kTextBottom = 0x8,
  kTextWordBreak = 0x10,
  kTextSingleLine = 0x20,
  // Wrapped text shows only whole lines: a last line that would be cut is left out.
  kTextLineLimit = 0x2000,
  kTextEndEllipsis = 0x8000,
};

}  // namespace ui
