#pragma once
// The kit's painting on cairo: CairoRenderContext implements RenderContext
// (colours, gradients, borders, image strings with dest, source, nine-part
// corners, fade, tiling and animated frames, and pango text), PangoTextMeasurer
// measures text the same way, and PaintWindow paints a window's control tree.
// Both the GTK windows and "morvane-skin render" paint through here, so a
// window on screen and its rendering to a PNG are the same pixels.
//
//   cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
//   ui::CairoPtr cr(cairo_create(s));
//   ui::PaintWindow(window, cr.get(), {0, 0, w, h});

#include <cairo.h>
#include <pango/pango.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/render_context.h"
#include "ui/text_measurer.h"

namespace ui {

class Window;

// The resolution the kit's text is laid out at, in dots per inch: 96 (the
// skin's sizes as they are) unless the desktop's font resolution is given
// (the GTK kit gives it, so skin text follows the desktop's text scale as
// GTK's labels do). Measuring and painting both follow it.
void SetTextResolution(double dpi);
double GetTextResolution();

struct CairoDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;
struct CairoSurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;

// Saves the cairo state for a scope.
class CairoSaver {
 public:
  explicit CairoSaver(cairo_t* cr) : cr_(cr) { cairo_save(cr_); }
  ~CairoSaver() { cairo_restore(cr_); }
  CairoSaver(const CairoSaver&) = delete;
  CairoSaver& operator=(const CairoSaver&) = delete;

 private:
  cairo_t* cr_;
};

class CairoRenderContext : public RenderContext {
 public:
  // skin_folder resolves relative image names; clock_ms picks the frame of
  // animated images (0: the first frame).
  CairoRenderContext(cairo_t* cr, std::u16string skin_folder, int64_t clock_ms = 0);

  void FillRect(const UiRect& rc, uint32_t argb) override;
  void FillGradient(const UiRect& rc, uint32_t top_argb, uint32_t bottom_argb) override;
  void DrawRect(const UiRect& rc, int width, uint32_t argb) override;
  void DrawRoundRect(const UiRect& rc, UiSize round, int width, uint32_t argb) override;
  void DrawLine(UiPoint from, UiPoint to, int width, uint32_t argb) override;
  bool DrawImage(const UiRect& rc, Image& image, const std::u16string& modifier, uint8_t alpha) override;
  void DrawText(const UiRect& rc, const std::u16string& text, uint32_t argb, const std::u16string& font_id,
                unsigned text_flags) override;
  void DrawArc(const UiRect& square, double start_deg, double sweep_deg, int width, uint32_t argb,
               uint32_t gradient_argb) override;
  void DrawRotatedImage(const UiRect& rc, const std::u16string& path, double degrees) override;
  void BlitPixels(const UiRect& dest, const void* pixels, int width, int height, UiPoint src) override;
  void PushClip(const UiRect& rc) override;
  void PushRoundClip(const UiRect& rc, UiSize round) override;
  void PopClip() override;
  void PushLayer(uint8_t alpha, UiPoint offset) override;
  void PopLayer() override;

  // Milliseconds until an animated image drawn here shows its next frame; -1
  // when nothing animated was drawn.
  int GetNextFrameDelay() const { return next_frame_ms_; }
  cairo_t* cr() const { return cr_; }

 private:
  cairo_t* cr_;
  std::u16string skin_folder_;
  int64_t clock_ms_;
  int next_frame_ms_ = -1;
  int clip_depth_ = 0;
  // Opacity of each pushed layer.
  std::vector<uint8_t> layers_;
};

// Measures with pango in the fonts of the skin's font table.
class PangoTextMeasurer : public TextMeasurer {
 public:
  UiSize MeasureText(const std::u16string& text, const std::u16string& font_id, int width_limit,
                     bool single_line) override;
  UiRect CaretRect(const std::u16string& text, const std::u16string& font_id, int width_limit, bool single_line,
                   size_t index) override;
  size_t HitTest(const std::u16string& text, const std::u16string& font_id, int width_limit, bool single_line,
                 UiPoint p) override;
  std::vector<UiRect> RangeRects(const std::u16string& text, const std::u16string& font_id, int width_limit,
                                 bool single_line, size_t start, size_t end) override;
};

// Lays the window out when it needs it and paints its controls inside clip.
// Returns the delay until an animated image needs the next frame, or -1.
int PaintWindow(Window& window, cairo_t* cr, const UiRect& clip, int64_t clock_ms = 0);

// Writes a window's painting at its current size to a PNG file.
bool RenderWindowToPng(Window& window, const std::string& png_path);

}  // namespace ui
