#pragma once
// Plain geometry of the kit: sizes, points and rectangles in device pixels.
// A rectangle holds its left, top, right and bottom edges; right and bottom
// are exclusive, so Width() is right - left.

namespace ui {

struct UiSize {
  int cx = 0;
  int cy = 0;
  bool operator==(const UiSize&) const = default;
};

struct UiPoint {
  int x = 0;
  int y = 0;
  bool operator==(const UiPoint&) const = default;
};

struct UiRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(UiPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void Offset(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  // Shrinks by the given insets (a padding or margin); never turns inside out.
  void Deflate(const UiRect& insets) {
    left += insets.left;
    top += insets.top;
    right -= insets.right;
    bottom -= insets.bottom;
    if (right < left) right = left;
    if (bottom < top) bottom = top;
  }
  bool operator==(const UiRect&) const = default;
};

// Special values of a control's width and height.
inline constexpr int kLengthStretch = -1;  // fill the space the container gives
inline constexpr int kLengthAuto = -2;     // size of the content

}  // namespace ui
