// Hosted windows: where the desktop does not let a program place its
// top-level windows (Wayland), a window with an owner is shown inside the
// top-level window of its owner, at the same place on the screen it would
// have had as a window of its own. The owner's window and the hosted one then
// move as one, and the desktop sees a single window.

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "ui/gtk/window_impl_base.h"

namespace ui {

bool WindowImplBase::CanPlaceTopLevels() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return true;
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display)) return false;
#endif
  // XWayland's windows are placed by the Wayland compositor, which may keep
  // an X program's own places or not (weston's does not): the same as Wayland.
  // Its outputs are named XWAYLAND0, XWAYLAND1, ...
  GdkMonitor* monitor = gdk_display_get_monitor(display, 0);
  const char* model = monitor ? gdk_monitor_get_model(monitor) : nullptr;
  return !(model && g_str_has_prefix(model, "XWAYLAND"));
}

WindowImplBase* WindowImplBase::HostFor(WindowHandle parent) {
  if (!parent || CanPlaceTopLevels()) return nullptr;
  // The owner's own host when the owner is hosted too: every hosted window
  // sits in the one top-level, stacked in the order they were made.
  WindowImplBase* host = FromHandle(parent);
  while (host && host->IsHosted()) host = host->Host();
  return host && host->gtk_window_ && host->host_ && !host->destroyed_ ? host : nullptr;
}

WindowImplBase* WindowImplBase::Host() const { return hosted_in_ ? FromHandle(hosted_in_) : nullptr; }

GtkWindow* WindowImplBase::GetTopLevel() const {
  if (!gtk_window_) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(gtk_window_);
  return top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

void WindowImplBase::PlaceHosted() {
  WindowImplBase* host = Host();
  if (!host || !host->host_ || !gtk_window_ || destroyed_) return;
  // The kit's rectangles are on the screen; inside the host the place is
  // relative to the host's own.
  const UiRect outer = host->GetWindowRect();
  hosted_offset_ = {rect_.left - outer.left, rect_.top - outer.top};
  gtk_fixed_move(GTK_FIXED(host->host_), gtk_window_, hosted_offset_.x, hosted_offset_.y);
}

void WindowImplBase::FollowHost() {
  if (!host_ || IsHosted()) return;
  // The windows inside move with this one: same place within it, new place on the screen.
  GList* children = gtk_container_get_children(GTK_CONTAINER(host_));
  for (GList* item = children; item; item = item->next) {
    GtkWidget* child = GTK_WIDGET(item->data);
    if (!GTK_IS_EVENT_BOX(child)) continue;
    WindowImplBase* hosted = FromHandle(gtk_bin_get_child(GTK_BIN(child)));
    if (!hosted || hosted->hosted_in_ != handle_) continue;
    const int w = hosted->rect_.Width(), h = hosted->rect_.Height();
    const int x = rect_.left + hosted->hosted_offset_.x, y = rect_.top + hosted->hosted_offset_.y;
    hosted->rect_ = {x, y, x + w, y + h};
  }
  g_list_free(children);
}

}  // namespace ui
