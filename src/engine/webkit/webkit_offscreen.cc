// Off-screen painting: the view draws into an image surface of its
// GtkOffscreenWindow, whose damage schedules one copy per main-loop turn into
// a pooled frame for the client's RenderHandler.

#include <cairo.h>

#include "engine/runtime.h"
#include "engine/webkit/webkit_browser.h"

namespace engine::webkit {

void WebKitBrowser::SchedulePaint() {
  if (paint_scheduled_ || closed_)
    return;
  paint_scheduled_ = true;
  std::weak_ptr<WebKitBrowser> weak = weak_from_this();
  PostTask(ThreadId::kUI, [weak] {
    if (auto self = weak.lock()) {
      self->paint_scheduled_ = false;
      self->PaintNow();
    }
  });
}

void WebKitBrowser::PaintNow() {
  if (closed_ || !offscreen_window_)
    return;
  RenderHandler* render = client_->GetRenderHandler();
  cairo_surface_t* source = gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(offscreen_window_));
  if (!render || !source)
    return;
  const int width = gtk_widget_get_allocated_width(offscreen_window_);
  const int height = gtk_widget_get_allocated_height(offscreen_window_);
  if (width <= 0 || height <= 0)
    return;
  std::shared_ptr<PaintFrame> frame = frame_pool_.Acquire(width, height);
  if (!frame)
    return;
  // Cairo's ARGB32 with rows of width * 4 bytes is the frame's layout (B, G, R,
  // A in memory), so the window's pixels go straight into the pooled frame.
  cairo_surface_t* target =
      cairo_image_surface_create_for_data(frame->data(), CAIRO_FORMAT_ARGB32, width, height, frame->stride());
  cairo_t* cr = cairo_create(target);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_finish(target);
  const bool drawn = cairo_surface_status(target) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(target);
  if (drawn)
    render->OnPaintFrame(shared_from_this(), PaintElementType::kView, {Rect{0, 0, width, height}}, std::move(frame));
}

cairo_surface_t* WebKitBrowser::OnCreateOffscreenSurface(GdkWindow*, gint width, gint height, gpointer) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
    return surface;
  // GDK makes its own then.
  cairo_surface_destroy(surface);
  return nullptr;
}

gboolean WebKitBrowser::OnOffscreenDamage(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<WebKitBrowser*>(data)->SchedulePaint();
  return FALSE;
}

}  // namespace engine::webkit
