/*
 * Paints a window's control tree through cairo, sets its text with Pango, and answers the size,
 * caret and selection questions that arranging and editing that text raise. A paint starts in
 * PaintWindow, which arranges the root if needed, builds a CairoRenderContext over the target and
 * lets the controls call its drawing methods. Images go from pixbuf to a premultiplied surface
 * kept with the pixbuf, then to DrawPiece one part at a time. Painting and measuring share one
 * text resolution and one set of font options, so measured sizes match what is drawn. Clips and
 * layers both use cairo's save stack and so have to be popped in the reverse order of their
 * pushes.
 */
#include "ui/cairo/render_context_cairo.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "skin/global_manager.h"
#include "skin/image.h"
#include "base/string_util.h"
#include "ui/control.h"
#include "ui/text_style.h"
#include "ui/window.h"

namespace ui {
namespace {

// The colour is 0xAARRGGBB with straight alpha, which is what cairo expects here; it premultiplies
// by itself. 0x80FF0000 becomes red 1.0 at alpha 128/255, about 0.5.
void SetSourceArgb(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0);
}

// The premultiplied cairo surface of a pixbuf, made once and kept with it.
cairo_surface_t* SurfaceOf(GdkPixbuf* pixbuf) {
  // The pixbuf holds the surface under this key and destroys it when the pixbuf itself goes, so
  // callers borrow the result and must not destroy it. Because a cached surface is returned
  // without looking at the pixels again, a later change to the pixbuf's pixels would not show.
  static const char kKey[] = "morvane-cairo-surface";
  if (auto* cached = static_cast<cairo_surface_t*>(g_object_get_data(G_OBJECT(pixbuf), kKey))) return cached;
  const int w = gdk_pixbuf_get_width(pixbuf);
  const int h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool has_alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const int src_stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  // Fewer than three channels would make the colour reads below run into the next pixel. A failed
  // cairo surface is still an object that has to be destroyed, so both cases share this exit, and
  // nothing is cached for them.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || channels < 3) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // Cairo has to be told before and after its memory is written directly: flush finishes pending
  // drawing, mark_dirty below makes it drop anything it remembers of the old contents.
  cairo_surface_flush(surface);
  unsigned char* dst = cairo_image_surface_get_data(surface);
  const int dst_stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    const guchar* s = src + static_cast<size_t>(y) * src_stride;
    // ARGB32 is defined as a 32-bit value in the machine's byte order, so pixels are written as
    // whole integers and not byte by byte. Rows are found through each side's own stride, since
    // either may be padded.
    auto* d = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * dst_stride);
    for (int x = 0; x < w; ++x, s += channels) {
      uint32_t a = has_alpha ? s[3] : 255;
      // Cairo wants colour already multiplied by alpha; adding 127 rounds the division to nearest.
      // A channel of 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      uint32_t r = (s[0] * a + 127) / 255, g = (s[1] * a + 127) / 255, b = (s[2] * a + 127) / 255;
      d[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface);
  g_object_set_data_full(G_OBJECT(pixbuf), kKey, surface, [](gpointer p) {
    cairo_surface_destroy(static_cast<cairo_surface_t*>(p));
  });
  return surface;
}

// Draws the source part (sx, sy, sw, sh) of surface into the destination
// part, stretched, or repeated along the tiled axes. density is the source's
// pixels per unit (2 for an image's double-resolution twin): a tile repeats
// at the size the image has at 1.
void DrawPiece(cairo_t* cr, cairo_surface_t* surface, double sx, double sy, double sw, double sh, double dx,
               double dy, double dw, double dh, bool xtiled, bool ytiled, double opacity, double density = 1) {
  // Empty parts are dropped here, so DrawImage can loop over all nine parts without testing them.
  // It also keeps the divisions below from seeing a zero size.
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  CairoSaver save(cr);
  cairo_rectangle(cr, dx, dy, dw, dh);
  cairo_clip(cr);
  // A sub-surface keeps the filter from sampling the neighbouring pieces.
  CairoSurfacePtr part(cairo_surface_create_for_rectangle(surface, sx, sy, sw, sh));
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part.get());
  cairo_matrix_t m;
  // A scale is user units per source pixel. A stretched axis maps the whole part onto the
  // destination: 20 pixels over 80 units give 4. A tiled axis ignores the destination size: a
  // 40-pixel part of a twin with density 2 has scale 0.5 and repeats every 20 units.
  double scale_x = xtiled ? 1.0 / density : dw / sw;
  double scale_y = ytiled ? 1.0 / density : dh / sh;
  // Pattern space = (user space - destination origin) / scale.
  cairo_matrix_init_scale(&m, 1.0 / scale_x, 1.0 / scale_y);
  // cairo_matrix_translate takes effect before the scale already in the matrix, so a user point
  // first loses the destination origin and is then divided by the scale. The destination's top
  // left corner therefore lands on pixel (0, 0) of the part.
  cairo_matrix_translate(&m, -dx, -dy);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_extend(pattern, (xtiled || ytiled) ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  // When one image pixel covers exactly one unit, or one unit holds exactly density pixels,
  // nearest sampling copies the pixels without blurring them. Other scales are filtered.
  const bool pixel_for_pixel = scale_x * density == 1.0 && scale_y * density == 1.0;
  cairo_pattern_set_filter(pattern, pixel_for_pixel ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  cairo_set_source(cr, pattern);
  cairo_paint_with_alpha(cr, opacity);
  cairo_pattern_destroy(pattern);
}

// Appends the outline to the current path and leaves filling, stroking or clipping to the caller.
// Radii are limited to half the side, so opposite corners meet at most in the middle; a radius of
// zero on either axis gives a plain rectangle.
void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, double rx, double ry) {
  rx = std::min(rx, w / 2);
  ry = std::min(ry, h / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  // Without a new sub-path, cairo_arc would draw a line from whatever point the path last ended at
  // to the first corner.
  cairo_new_sub_path(cr);
  // Each corner is a unit circle arc drawn under a scale of (rx, ry), which makes it an ellipse.
  // Restoring the matrix does not touch the path, so the curve stays while a later stroke keeps an
  // even width. The corners run clockwise from the top right; cairo_arc joins each one to the last
  // with a straight line, and closing the path adds the top edge.
  auto corner = [&](double cx, double cy, double a1, double a2) {
    CairoSaver save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a1, a2);
  };
  corner(x + w - rx, y + ry, -M_PI / 2, 0);
  corner(x + w - rx, y + h - ry, 0, M_PI / 2);
  corner(x + rx, y + h - ry, M_PI / 2, M_PI);
  corner(x + rx, y + ry, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The resolution text is laid out at (SetTextResolution).
double text_resolution = 96;

// Text is laid out and measured with the same settings everywhere, so an
// "auto" size fits what is painted on any surface.
void ApplyFontOptions(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options);
  pango_cairo_context_set_resolution(context, text_resolution);
  cairo_font_options_destroy(options);
}

struct LayoutDeleter {
  void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// Gives the layout the skin's font. The size is set as an absolute one, which Pango does not scale
// by the context's resolution, hence the scaling by hand: size 12 at a resolution of 120 becomes
// 15 pixels. Sizes below 1 count as 1. The layout keeps its own copy of the description and its
// own reference to the attribute list, so both are released here.
void SetLayoutFont(PangoLayout* layout, const std::u16string& font_id) {
  FontInfo font = GlobalManager::GetFont(font_id);
  PangoFontDescription* desc = pango_font_description_new();
  std::string face = base::UTF16ToUTF8(font.face_name.empty() ? std::u16string(GlobalManager::kSystemFontFace)
                                                         : font.face_name);
  // Chinese text falls back to the CJK face when the named face lacks it.
  face += ",Noto Sans CJK SC,sans-serif";
  pango_font_description_set_family(desc, face.c_str());
  // The skin's sizes are pixels at 96 dpi; a larger desktop text scale makes them larger.
  pango_font_description_set_absolute_size(desc, std::max(1, font.size) * PANGO_SCALE * text_resolution / 96);
  pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  if (font.underline) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
}

// Used by DrawText and MeasureText alike, so that both see the same characters. Line breaks are
// removed without a space in their place: "a\nb" becomes "ab". CaretLayout does not go through
// here, because dropped characters would shift its indexes.
std::string LayoutText(const std::u16string& text, bool single_line) {
  if (!single_line) return base::UTF16ToUTF8(text);
  // One line: line breaks are not shown.
  std::u16string flat;
  flat.reserve(text.size());
  for (char16_t c : text)
    if (c != u'\r' && c != u'\n') flat += c;
  return base::UTF16ToUTF8(flat);
}

// The one context that measuring layouts are made from, created at first use and kept until the
// process ends. Painting layouts get a context from their cairo target instead and have the same
// options applied in DrawText.
PangoContext* MeasureContext() {
  static PangoContext* context = [] {
    PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
    ApplyFontOptions(c);
    return c;
  }();
  return context;
}

}  // namespace

// A value of zero or below goes back to 96. The resolution is stored first, since the first call
// of MeasureContext already reads it. Layouts are made anew for each measurement and each paint,
// so the next one uses the new value, but sizes a caller has kept from before are not updated.
void SetTextResolution(double dpi) {
  text_resolution = dpi > 0 ? dpi : 96;
  pango_cairo_context_set_resolution(MeasureContext(), text_resolution);
}

double GetTextResolution() { return text_resolution; }

CairoRenderContext::CairoRenderContext(cairo_t* cr, std::u16string skin_folder, int64_t clock_ms)
    : cr_(cr), skin_folder_(std::move(skin_folder)), clock_ms_(clock_ms) {}

void CairoRenderContext::FillRect(const UiRect& rc, uint32_t argb) {
  if (rc.IsEmpty() || (argb >> 24) == 0) return;
  SetSourceArgb(cr_, argb);
  cairo_rectangle(cr_, rc.left, rc.top, rc.Width(), rc.Height());
  cairo_fill(cr_);
}

void CairoRenderContext::FillGradient(const UiRect& rc, uint32_t top_argb, uint32_t bottom_argb) {
  if (rc.IsEmpty()) return;
  cairo_pattern_t* p = cairo_pattern_create_linear(0, rc.top, 0, rc.bottom);
  auto stop = [p](double at, uint32_t c) {
    cairo_pattern_add_color_stop_rgba(p, at, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                      (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
  };
  stop(0, top_argb);
  stop(1, bottom_argb);
  cairo_set_source(cr_, p);
  cairo_rectangle(cr_, rc.left, rc.top, rc.Width(), rc.Height());
  cairo_fill(cr_);
  cairo_pattern_destroy(p);
}

void CairoRenderContext::DrawRect(const UiRect& rc, int width, uint32_t argb) {
  if (rc.IsEmpty() || width <= 0 || (argb >> 24) == 0) return;
  // The line lies inside the rectangle.
  double half = width / 2.0;
  SetSourceArgb(cr_, argb);
  cairo_set_line_width(cr_, width);
  // Cairo centres a stroke on its path, so the path is moved in by half the width. For a rectangle
  // from 0 to 10 and width 3 it runs from 1.5 to 8.5, and the line covers 0 to 3 and 7 to 10.
  cairo_rectangle(cr_, rc.left + half, rc.top + half, std::max(0.0, rc.Width() - 2 * half),
                  std::max(0.0, rc.Height() - 2 * half));
  cairo_stroke(cr_);
}

void CairoRenderContext::DrawRoundRect(const UiRect& rc, UiSize round, int width, uint32_t argb) {
  if (rc.IsEmpty() || width <= 0 || (argb >> 24) == 0) return;
  double half = width / 2.0;
  SetSourceArgb(cr_, argb);
  cairo_set_line_width(cr_, width);
  cairo_new_path(cr_);
  // round gives the full width and height of the corner ellipse, so the radii are half of each.
  // They apply to the centre of the line, not to its outer edge.
  RoundRectPath(cr_, rc.left + half, rc.top + half, std::max(0.0, rc.Width() - 2 * half),
                std::max(0.0, rc.Height() - 2 * half), round.cx / 2.0, round.cy / 2.0);
  cairo_stroke(cr_);
}

void CairoRenderContext::DrawLine(UiPoint from, UiPoint to, int width, uint32_t argb) {
  if (width <= 0 || (argb >> 24) == 0) return;
  SetSourceArgb(cr_, argb);
  cairo_set_line_width(cr_, width);
  // Odd widths are moved by half a unit to fill whole pixels: width 1 at y = 5 is centred on 5.5
  // and covers 5 to 6. An even width is already aligned: width 2 at y = 5 covers 4 to 6.
  double off = (width % 2) ? 0.5 : 0.0;
  cairo_move_to(cr_, from.x + off, from.y + off);
  cairo_line_to(cr_, to.x + off, to.y + off);
  cairo_stroke(cr_);
}

// Returns false when there is nothing to draw: no file name, a failed load, no frames, or an empty
// source or destination. An image faded to nothing still returns true. The attributes are copied
// before the modifier is applied, so the override lasts for this call only, and just dest and
// source are taken from it; corners, fade and tiling stay the skin's.
bool CairoRenderContext::DrawImage(const UiRect& rc, Image& image, const std::u16string& modifier, uint8_t alpha) {
  if (image.GetAttribute().file_name.empty() || !image.LoadImage(skin_folder_)) return false;
  const std::shared_ptr<ImageInfo>& info = image.GetImageInfo();
  if (!info || info->GetFrameCount() == 0) return false;
  ImageAttribute a = image.GetAttribute();
  if (!modifier.empty()) {
    // The kit's own dest and source replace the skin's.
    ImageAttribute m;
    m.SetImageString(modifier);
    if (!ImageAttribute::IsUnset(m.dest)) a.dest = m.dest;
    if (!ImageAttribute::IsUnset(m.source)) a.source = m.source;
  }
  // Frame of an animation by the clock; playcount 0 stays on the first one.
  size_t frame = 0;
  if (info->IsAnimated() && a.play_count != 0) {
    int64_t total = 0;
    // A frame counts for at least 20 ms, here and in the search below; the two must use the same
    // minimum or the search could run off the end. It also keeps total above zero for the modulo.
    for (size_t i = 0; i < info->GetFrameCount(); ++i) total += std::max(20, info->GetFrame(i).delay_ms);
    int64_t t = clock_ms_;
    // A negative play count never finishes and loops by the modulo. A finished animation stays on
    // its last frame and asks for no further repaint, as next_frame_ms_ is not touched on that
    // path.
    bool finished = a.play_count > 0 && t >= total * a.play_count;
    if (finished) {
      frame = info->GetFrameCount() - 1;
    } else {
      // Walks the frames, taking off each delay until the rest falls inside one. With two frames
      // of 100 ms and a clock of 330, t becomes 130, the first frame leaves 30, and frame 1 is
      // shown with 70 ms to go. next_frame_ms_ keeps the shortest wait among the images drawn with
      // this context; a negative value means none so far.
      t %= total;
      for (size_t i = 0; i < info->GetFrameCount(); ++i) {
        int64_t d = std::max(20, info->GetFrame(i).delay_ms);
        if (t < d) {
          frame = i;
          int left = static_cast<int>(d - t);
          if (next_frame_ms_ < 0 || left < next_frame_ms_) next_frame_ms_ = left;
          break;
        }
        t -= d;
      }
    }
  }
  GdkPixbuf* pixbuf = info->GetFrame(frame).pixbuf.get();
  if (!pixbuf) return false;
  // Read before the twin may replace pixbuf: the source rectangle and the corners are given in the
  // pixels of the normal image.
  const int iw = gdk_pixbuf_get_width(pixbuf);
  const int ih = gdk_pixbuf_get_height(pixbuf);
  // On a screen of scale 2 the image's twin of twice the resolution is
  // painted in its place, at the image's size: every place below stays in
  // the image's own pixels and is doubled for the twin.
  double density = 1;
  double scale_x = 1, scale_y = 1;
  cairo_surface_get_device_scale(cairo_get_target(cr_), &scale_x, &scale_y);
  if (scale_x >= 2 && scale_y >= 2) {
    if (const ImageInfo* twin = info->GetDoubleResolution(); twin && twin->GetFrame(frame).pixbuf) {
      pixbuf = twin->GetFrame(frame).pixbuf.get();
      density = 2;
    }
  }
  cairo_surface_t* surface = SurfaceOf(pixbuf);
  if (!surface) return false;

  UiRect dest = rc;
  if (!ImageAttribute::IsUnset(a.dest))
    dest = {rc.left + a.dest.left, rc.top + a.dest.top, rc.left + a.dest.right, rc.top + a.dest.bottom};
  UiRect src{0, 0, iw, ih};
  if (!ImageAttribute::IsUnset(a.source)) {
    // The source is cut to the image, so no part reaches outside the surface. A rectangle lying
    // wholly outside becomes empty and ends the call just below.
    src = {std::clamp(a.source.left, 0, iw), std::clamp(a.source.top, 0, ih), std::clamp(a.source.right, 0, iw),
           std::clamp(a.source.bottom, 0, ih)};
  }
  if (dest.IsEmpty() || src.IsEmpty()) return false;
  const double opacity = (a.fade / 255.0) * (alpha / 255.0);
  if (opacity <= 0) return true;

  // Nine-part scaling: the corners keep their size, the edges stretch along
  // one axis and the middle along both. Corners larger than the image or the
  // destination are cut down to fit.
  auto fit = [](int& a1, int& a2, int limit) {
    a1 = std::max(0, a1);
    a2 = std::max(0, a2);
    if (a1 + a2 > limit) {
      int total = a1 + a2;
      a1 = limit * a1 / total;
      a2 = limit - a1;
    }
  };
  // Here cr is the width of the right corners; the cairo context is cr_. Corners are fitted to the
  // source first and then, as separate values, to the destination, so in a small destination a
  // 10-pixel source corner can be drawn 6 units wide.
  int cl = a.corner.left, ct = a.corner.top, cr = a.corner.right, cb = a.corner.bottom;
  fit(cl, cr, src.Width());
  fit(ct, cb, src.Height());
  int dl = cl, dr = cr, dt = ct, db = cb;
  fit(dl, dr, dest.Width());
  fit(dt, db, dest.Height());
  // The cut lines of the three columns and rows. A source 30 wide with corners of 10 is cut at 0,
  // 10, 20 and 30; on a destination 100 wide these go to 0, 10, 90 and 100. Without corners the
  // outer columns and rows are empty, and only the middle part is drawn.
  const double sx[4] = {double(src.left), double(src.left + cl), double(src.right - cr), double(src.right)};
  const double sy[4] = {double(src.top), double(src.top + ct), double(src.bottom - cb), double(src.bottom)};
  const double dx[4] = {double(dest.left), double(dest.left + dl), double(dest.right - dr), double(dest.right)};
  const double dy[4] = {double(dest.top), double(dest.top + dt), double(dest.bottom - db), double(dest.bottom)};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // Tiling applies to the stretched parts only.
      bool xt = a.xtiled && col == 1;
      bool yt = a.ytiled && row == 1;
      DrawPiece(cr_, surface, sx[col] * density, sy[row] * density, (sx[col + 1] - sx[col]) * density,
                (sy[row + 1] - sy[row]) * density, dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row], xt,
                yt, opacity, density);
    }
  }
  return true;
}

void CairoRenderContext::DrawText(const UiRect& rc, const std::u16string& text, uint32_t argb,
                                  const std::u16string& font_id, unsigned flags) {
  if (text.empty() || rc.IsEmpty() || (argb >> 24) == 0) return;
  // Text wraps only when word break is asked for and single line is not; with both flags set,
  // single line wins.
  const bool single = (flags & kTextSingleLine) != 0 || (flags & kTextWordBreak) == 0;
  const bool ellipsis = (flags & kTextEndEllipsis) != 0;
  LayoutPtr layout(pango_cairo_create_layout(cr_));
  // This layout has a context of its own, made for the cairo target, so the shared options have to
  // be set on each call. The layout must then be told that its context has changed.
  ApplyFontOptions(pango_layout_get_context(layout.get()));
  pango_layout_context_changed(layout.get());
  SetLayoutFont(layout.get(), font_id);
  std::string utf8 = LayoutText(text, single);
  pango_layout_set_text(layout.get(), utf8.c_str(), static_cast<int>(utf8.size()));
  PangoAlignment align = (flags & kTextCenter) ? PANGO_ALIGN_CENTER
                         : (flags & kTextRight) ? PANGO_ALIGN_RIGHT
                                                : PANGO_ALIGN_LEFT;
  bool own_x_offset = false;
  if (single) {
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    if (ellipsis) {
      // With a width set, Pango does the cutting and aligning inside the rectangle, so x stays at
      // its left edge. Without one, the alignment is worked out by hand below.
      pango_layout_set_width(layout.get(), rc.Width() * PANGO_SCALE);
      pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
      pango_layout_set_alignment(layout.get(), align);
    } else {
      own_x_offset = true;  // not wrapped: placed by hand and cut at the edge
    }
  } else {
    pango_layout_set_width(layout.get(), rc.Width() * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout.get(), align);
    if (ellipsis) {
      pango_layout_set_height(layout.get(), rc.Height() * PANGO_SCALE);
      pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    }
  }
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
  double x = rc.left;
  if (own_x_offset) {
    // Text wider than the rectangle gives a negative offset: 140 in a width of 100 starts 20 to
    // the left, and the clip cuts both ends alike. Centre wins over right here, and vertical
    // centre over bottom below.
    if (flags & kTextCenter) x = rc.left + (rc.Width() - logical.width) / 2.0;
    else if (flags & kTextRight) x = rc.right - logical.width;
  }
  double y = rc.top;
  if (flags & kTextVCenter) y = rc.top + (rc.Height() - logical.height) / 2.0;
  else if (flags & kTextBottom) y = rc.bottom - logical.height;
  int clip_height = rc.Height();
  if (!single && (flags & kTextLineLimit) && logical.height > rc.Height()) {
    // Whole lines only: start at the top and stop above the first line that would be cut.
    y = rc.top;
    clip_height = 0;
    PangoLayoutIter* it = pango_layout_get_iter(layout.get());
    do {
      PangoRectangle line;
      pango_layout_iter_get_line_extents(it, nullptr, &line);
      int bottom = PANGO_PIXELS(line.y + line.height);
      if (bottom > rc.Height()) break;
      clip_height = bottom;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    if (clip_height == 0) return;
  }
  CairoSaver save(cr_);
  cairo_rectangle(cr_, rc.left, rc.top, rc.Width(), clip_height);
  cairo_clip(cr_);
  SetSourceArgb(cr_, argb);
  // The start is rounded down to a whole unit, because centring can give halves and text placed
  // between pixels looks softer.
  cairo_move_to(cr_, std::floor(x), std::floor(y));
  pango_cairo_show_layout(cr_, layout.get());
}

void CairoRenderContext::DrawArc(const UiRect& square, double start_deg, double sweep_deg, int width, uint32_t argb,
                                 uint32_t gradient_argb) {
  if (square.IsEmpty() || width <= 0 || sweep_deg == 0) return;
  // A gradient can run from a transparent colour to a visible one, so the call is dropped only
  // when both ends are transparent.
  if ((argb >> 24) == 0 && (gradient_argb >> 24) == 0) return;
  const double cx = (square.left + square.right) / 2.0, cy = (square.top + square.bottom) / 2.0;
  // The radius is that of the middle of the line, so its outer edge touches the square: a square
  // of 100 and width 10 give 45. A line wider than the square's half leaves no negative radius.
  const double radius = std::max(0.0, std::min(square.Width(), square.Height()) / 2.0 - width / 2.0);
  // Cairo angles start at three o'clock; ours at twelve.
  const double a1 = (start_deg - 90) * M_PI / 180.0;
  const double a2 = (start_deg + sweep_deg - 90) * M_PI / 180.0;
  CairoSaver save(cr_);
  cairo_set_line_width(cr_, width);
  cairo_new_path(cr_);
  // With y pointing down, growing angles run clockwise, so a positive sweep goes clockwise from
  // twelve and a negative one the other way. cairo_arc would add full turns to a smaller end
  // angle, hence the separate call.
  if (sweep_deg > 0) cairo_arc(cr_, cx, cy, radius, a1, a2);
  else cairo_arc_negative(cr_, cx, cy, radius, a1, a2);
  if (gradient_argb != 0) {
    double x1 = cx + radius * std::cos(a1), y1 = cy + radius * std::sin(a1);
    double x2 = cx + radius * std::cos(a2), y2 = cy + radius * std::sin(a2);
    // The gradient runs along the straight line from the arc's start to its end. On a full circle
    // the two points coincide and the gradient would have no direction, so its end is moved one
    // unit to the right.
    if (std::abs(x2 - x1) < 1 && std::abs(y2 - y1) < 1) x2 = x1 + 1;
    cairo_pattern_t* p = cairo_pattern_create_linear(x1, y1, x2, y2);
    for (auto [at, c] : {std::pair{0.0, argb}, std::pair{1.0, gradient_argb}})
      cairo_pattern_add_color_stop_rgba(p, at, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                        (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
    cairo_set_source(cr_, p);
    cairo_stroke(cr_);
    cairo_pattern_destroy(p);
  } else {
    SetSourceArgb(cr_, argb);
    cairo_stroke(cr_);
  }
}

// Draws the first frame at its own size, centred in rc and turned about that centre; rc sets only
// the position, and neither scales nor clips the image. The path goes to the image cache as given,
// without the skin folder.
void CairoRenderContext::DrawRotatedImage(const UiRect& rc, const std::u16string& path, double degrees) {
  if (path.empty()) return;
  std::shared_ptr<ImageInfo> info = ImageCache::GetInstance().GetImage(path);
  if (!info || info->GetFrameCount() == 0 || !info->GetFrame(0).pixbuf) return;
  cairo_surface_t* surface = SurfaceOf(info->GetFrame(0).pixbuf.get());
  if (!surface) return;
  CairoSaver save(cr_);
  cairo_translate(cr_, (rc.left + rc.right) / 2.0, (rc.top + rc.bottom) / 2.0);
  cairo_rotate(cr_, degrees * M_PI / 180.0);
  cairo_set_source_surface(cr_, surface, -info->GetWidth() / 2.0, -info->GetHeight() / 2.0);
  cairo_paint(cr_);
}

void CairoRenderContext::BlitPixels(const UiRect& dest, const void* pixels, int width, int height, UiPoint src) {
  // The limit of 65536 on each side also keeps the row size, width * 4, well within an int.
  if (!pixels || width <= 0 || height <= 0 || width > (1 << 16) || height > (1 << 16)) return;
  // The part of the block that lies inside the bitmap.
  const int sx = std::max(src.x, 0), sy = std::max(src.y, 0);
  const int x = dest.left + (sx - src.x), y = dest.top + (sy - src.y);
  const int w = std::min(dest.Width() - (sx - src.x), width - sx);
  const int h = std::min(dest.Height() - (sy - src.y), height - sy);
  if (w <= 0 || h <= 0) return;
  // Cairo's ARGB32 is this layout; the surface only wraps the caller's memory.
  CairoSurfacePtr surface(cairo_image_surface_create_for_data(
      static_cast<unsigned char*>(const_cast<void*>(pixels)), CAIRO_FORMAT_ARGB32, width, height, width * 4));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
  CairoSaver saver(cr_);
  // The pixels replace what is on the target, alpha included, and are not blended over it. The
  // source is placed so that bitmap pixel (sx, sy) falls on (x, y).
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr_, surface.get(), x - sx, y - sy);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr_, x, y, w, h);
  cairo_fill(cr_);
  // The context still refers to this surface as its source until the saver restores it. Finishing
  // it here ends its use of the caller's memory before the call returns.
  cairo_surface_finish(surface.get());
}

void CairoRenderContext::PushClip(const UiRect& rc) {
  cairo_save(cr_);
  ++clip_depth_;
  // Cairo accepts a negative width and would span the area to the left of the start, so it is
  // raised to zero; the clip is then empty and nothing inside it is painted.
  cairo_rectangle(cr_, rc.left, rc.top, std::max(0, rc.Width()), std::max(0, rc.Height()));
  cairo_clip(cr_);
}

void CairoRenderContext::PushRoundClip(const UiRect& rc, UiSize round) {
  cairo_save(cr_);
  ++clip_depth_;
  cairo_new_path(cr_);
  RoundRectPath(cr_, rc.left, rc.top, std::max(0, rc.Width()), std::max(0, rc.Height()), round.cx / 2.0,
                round.cy / 2.0);
  cairo_clip(cr_);
}

void CairoRenderContext::PopClip() {
  // An extra pop is ignored, since restoring would undo a save made by someone else on the same
  // cairo context.
  if (clip_depth_ == 0) return;
  --clip_depth_;
  cairo_restore(cr_);
}

// Drawing from here to PopLayer goes to a separate group, moved by offset. PopLayer then paints
// the group as one picture with alpha, so overlapping controls inside it do not show through each
// other, as they would if each were faded alone.
void CairoRenderContext::PushLayer(uint8_t alpha, UiPoint offset) {
  cairo_save(cr_);
  cairo_translate(cr_, offset.x, offset.y);
  cairo_push_group(cr_);
  layers_.push_back(alpha);
}

void CairoRenderContext::PopLayer() {
  if (layers_.empty()) return;
  uint8_t alpha = layers_.back();
  layers_.pop_back();
  cairo_pop_group_to_source(cr_);
  cairo_paint_with_alpha(cr_, alpha / 255.0);
  // Matches the save in PushLayer and takes back the offset. cairo_pop_group_to_source has already
  // undone the state the group kept for itself.
  cairo_restore(cr_);
}

// Returns the logical size in whole pixels. The width limit counts only for text of several lines
// and only when positive; otherwise lines break just where the text itself has breaks.
UiSize PangoTextMeasurer::MeasureText(const std::u16string& text, const std::u16string& font_id, int width_limit,
                                      bool single_line) {
  if (text.empty()) return {0, 0};
  LayoutPtr layout(pango_layout_new(MeasureContext()));
  SetLayoutFont(layout.get(), font_id);
  std::string utf8 = LayoutText(text, single_line);
  pango_layout_set_text(layout.get(), utf8.c_str(), static_cast<int>(utf8.size()));
  if (single_line) {
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  } else if (width_limit > 0) {
    pango_layout_set_width(layout.get(), width_limit * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  }
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
  return {logical.width, logical.height};
}

namespace {

// A layout of text as MeasureText makes it, keeping every character (caret
// indexes must map one to one), with the UTF-8 byte offset of each UTF-16 index.
struct CaretLayout {
  LayoutPtr layout;
  std::vector<int> byte_of;  // byte_of[i]: byte offset of UTF-16 index i (size + 1 entries)

  CaretLayout(const std::u16string& text, const std::u16string& font_id, int width_limit, bool single_line)
      : layout(pango_layout_new(MeasureContext())) {
    SetLayoutFont(layout.get(), font_id);
    std::string utf8 = base::UTF16ToUTF8(text);
    // Invalid UTF-16 (a lone surrogate) does not convert one to one: no mapping then.
    byte_of.assign(text.size() + 1, 0);
    int bytes = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      byte_of[i] = bytes;
      char16_t c = text[i];
      if (c < 0x80) bytes += 1;
      else if (c < 0x800) bytes += 2;
      else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        bytes += 4;
        // Both halves of a surrogate pair get the offset of the character's first byte. For "a",
        // "é" and an emoji the table is 0, 1, 3, 3, 7: five entries for four UTF-16 units, the
        // last one being the end of the text.
        byte_of[++i] = bytes - 4;
      } else bytes += 3;
    }
    byte_of[text.size()] = bytes;
    // On a length mismatch the layout is left empty and every index maps to byte 0, so no offset
    // past the text is handed to Pango. Carets then all stand at the start.
    if (bytes != static_cast<int>(utf8.size())) utf8.clear(), byte_of.assign(text.size() + 1, 0);
    pango_layout_set_text(layout.get(), utf8.c_str(), static_cast<int>(utf8.size()));
    if (single_line) {
      pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    } else if (width_limit > 0) {
      pango_layout_set_width(layout.get(), width_limit * PANGO_SCALE);
      pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
  }

  size_t IndexOfByte(int byte) const {
    // The search relies on offsets that never decrease. Of two equal entries it finds the first,
    // so a hit on a pair gives the index of its first half and never its middle; a byte beyond the
    // text gives the end.
    auto it = std::lower_bound(byte_of.begin(), byte_of.end(), byte);
    return static_cast<size_t>(std::min<ptrdiff_t>(it - byte_of.begin(), byte_of.size() - 1));
  }
};

}  // namespace

UiRect PangoTextMeasurer::CaretRect(const std::u16string& text, const std::u16string& font_id, int width_limit,
                                    bool single_line, size_t index) {
  CaretLayout l(text, font_id, width_limit, single_line);
  PangoRectangle pos;
  // An index past the end means the end, and the extra table entry makes this work for empty text
  // too. The rectangle is relative to the layout's top left corner, one unit wide and at least one
  // high.
  pango_layout_index_to_pos(l.layout.get(), l.byte_of[std::min(index, text.size())], &pos);
  int x = PANGO_PIXELS(pos.x), y = PANGO_PIXELS(pos.y);
  return {x, y, x + 1, y + std::max(1, PANGO_PIXELS(pos.height))};
}

size_t PangoTextMeasurer::HitTest(const std::u16string& text, const std::u16string& font_id, int width_limit,
                                  bool single_line, UiPoint p) {
  if (text.empty()) return 0;
  CaretLayout l(text, font_id, width_limit, single_line);
  int byte = 0, trailing = 0;
  // The return value is not needed: for a point outside the text Pango still reports the nearest
  // position, so a click beside a line lands at its start or end.
  pango_layout_xy_to_index(l.layout.get(), p.x * PANGO_SCALE, p.y * PANGO_SCALE, &byte, &trailing);
  size_t index = l.IndexOfByte(byte);
  // trailing counts characters past the hit one (the far half of it was hit).
  for (; trailing > 0 && index < text.size(); --trailing) {
    // A surrogate pair is one character to Pango but two units here. In the example of the offset
    // table, a hit on the far half of the emoji gives byte 3 with trailing 1, so index 2 moves on
    // to 4.
    bool pair = text[index] >= 0xD800 && text[index] <= 0xDBFF && index + 1 < text.size();
    index += pair ? 2 : 1;
  }
  return std::min(index, text.size());
}

std::vector<UiRect> PangoTextMeasurer::RangeRects(const std::u16string& text, const std::u16string& font_id,
                                                  int width_limit, bool single_line, size_t start, size_t end) {
  std::vector<UiRect> rects;
  end = std::min(end, text.size());
  if (start >= end) return rects;
  CaretLayout l(text, font_id, width_limit, single_line);
  const int a = l.byte_of[start], b = l.byte_of[end];
  PangoLayoutIter* it = pango_layout_get_iter(l.layout.get());
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    int y0 = 0, y1 = 0;
    pango_layout_iter_get_line_yrange(it, &y0, &y1);
    int* ranges = nullptr;
    int n = 0;
    pango_layout_line_get_x_ranges(line, a, b, &ranges, &n);
    // Ranges come as pairs of left and right edges, and one line can have several when it mixes
    // writing directions. Those that round to no width are left out.
    for (int i = 0; i < n; ++i) {
      int x1 = PANGO_PIXELS(ranges[2 * i]), x2 = PANGO_PIXELS(ranges[2 * i + 1]);
      if (x2 > x1) rects.push_back({x1, PANGO_PIXELS(y0), x2, PANGO_PIXELS(y1)});
    }
    g_free(ranges);
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  return rects;
}

int PaintWindow(Window& window, cairo_t* cr, const UiRect& clip, int64_t clock_ms) {
  // Arranging comes first, as painting uses the positions it sets. Returns the wait in
  // milliseconds that the context collected from running animations, or -1 when there is no root.
  if (window.IsUpdateNeeded()) window.ArrangeRoot();
  Control* root = window.GetRoot();
  if (!root) return -1;
  CairoRenderContext ctx(cr, window.GetWindowResourcePath(), clock_ms);
  CairoSaver save(cr);
  cairo_rectangle(cr, clip.left, clip.top, clip.Width(), clip.Height());
  cairo_clip(cr);
  root->PaintAnimated(ctx, clip);
  return ctx.GetNextFrameDelay();
}

bool RenderWindowToPng(Window& window, const std::string& png_path) {
  UiSize size = window.GetSize();
  // The largest size allowed, 16384 on both sides, already takes 16384 * 16384 * 4 bytes, which is
  // 1 GiB.
  if (size.cx <= 0 || size.cy <= 0 || size.cx > 16384 || size.cy > 16384) return false;
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.cx, size.cy));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  {
    // The block releases the context, and with it its hold on the surface, before the pixels are
    // flushed and written out.
    CairoPtr cr(cairo_create(surface.get()));
    PaintWindow(window, cr.get(), {0, 0, size.cx, size.cy});
  }
  cairo_surface_flush(surface.get());
  return cairo_surface_write_to_png(surface.get(), png_path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace ui
