#pragma once
// What a control paints into. The window host implements it on cairo and
// hands it to Control::Paint; the headless core only declares it so the
// controls can carry their painting code without a window system.

#include <cstdint>
#include <string>

#include "ui/geometry.h"

namespace ui {

class Image;

class RenderContext {
 public:
  virtual ~RenderContext() = default;
  virtual void FillRect(const UiRect& rc, uint32_t argb) = 0;
  virtual void FillGradient(const UiRect& rc, uint32_t top_argb, uint32_t bottom_argb) = 0;
  virtual void DrawRect(const UiRect& rc, int width, uint32_t argb) = 0;
  virtual void DrawRoundRect(const UiRect& rc, UiSize round, int width, uint32_t argb) = 0;
  virtual void DrawLine(UiPoint from, UiPoint to, int width, uint32_t argb) = 0;
  // Draws the image of an image attribute into rc (the control's rectangle);
  // modifier is read after the image string's own pairs (dest, source).
  virtual bool DrawImage(const UiRect& rc, Image& image, const std::u16string& modifier,
                         uint8_t alpha) = 0;
  // text_flags: the kit's DT_* style layout flags of text_style.h.
  virtual void DrawText(const UiRect& rc, const std::u16string& text, uint32_t argb,
                        const std::u16string& font_id, unsigned text_flags) = 0;
  // A ring arc in the square, from start_deg (0 = twelve o'clock, clockwise
  // positive) sweeping sweep_deg; a non-zero gradient_argb blends along it.
  virtual void DrawArc(const UiRect&, double, double, int, uint32_t, uint32_t) {}
  // An image file (absolute path) drawn centred in rc, turned by degrees.
  virtual void DrawRotatedImage(const UiRect&, const std::u16string&, double) {}
  // Copies pixels unscaled, replacing what is there: the block of dest's size
  // taken at src from a width x height bitmap of 32-bit pixels (B, G, R, A in
  // memory, premultiplied, rows of width * 4 bytes, top row first) goes to
  // dest's top-left. Parts outside the bitmap are not drawn.
  virtual void BlitPixels(const UiRect& /*dest*/, const void* /*pixels*/, int /*width*/, int /*height*/,
                          UiPoint /*src*/) {}
  // Clips what follows to rc until the matching PopClip.
  virtual void PushClip(const UiRect&) {}
  // Clips to rc with corners rounded by an ellipse of round's width and height.
  virtual void PushRoundClip(const UiRect& rc, UiSize) { PushClip(rc); }
  virtual void PopClip() {}
  // What follows until PopLayer is drawn shifted by offset and then composed
  // with the given opacity (show/hide animations).
  virtual void PushLayer(uint8_t /*alpha*/, UiPoint /*offset*/) {}
  virtual void PopLayer() {}
};

}  // namespace ui
