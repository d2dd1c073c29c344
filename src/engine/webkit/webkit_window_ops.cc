// Browser windows inside the kit's host windows: a browser's view is a child
// of the host window's GtkFixed, placed and sized there like a Win32 child
// window, hidden and shown, and moved between hosts.

#include <algorithm>

#include "engine/webkit/webkit_runtime.h"

namespace engine::webkit {

bool WebKitRuntime::MoveWindow(WindowHandle window, const Rect& rect) {
  GtkWidget* widget = AsWidget(window);
  GtkWidget* parent = widget ? gtk_widget_get_parent(widget) : nullptr;
  if (!widget)
    return false;
  if (parent && GTK_IS_FIXED(parent))
    gtk_fixed_move(GTK_FIXED(parent), widget, rect.x, rect.y);
  gtk_widget_set_size_request(widget, std::max(rect.width, 0), std::max(rect.height, 0));
  return true;
}

bool WebKitRuntime::ResizeWindow(WindowHandle window, int width, int height) {
  GtkWidget* widget = AsWidget(window);
  if (!widget)
    return false;
  gtk_widget_set_size_request(widget, std::max(width, 0), std::max(height, 0));
  return true;
}

bool WebKitRuntime::ShowWindow(WindowHandle window, bool show) {
  GtkWidget* widget = AsWidget(window);
  if (!widget)
    return false;
  if (show)
    gtk_widget_show(widget);
  else
    gtk_widget_hide(widget);
  return true;
}

bool WebKitRuntime::SetParent(WindowHandle window, WindowHandle parent) {
  GtkWidget* widget = AsWidget(window);
  GtkWidget* new_parent = AsWidget(parent);
  if (!widget || (parent && !new_parent) || widget == new_parent)
    return false;
  GtkWidget* old_parent = gtk_widget_get_parent(widget);
  if (old_parent == new_parent)
    return true;
  // The view's owner keeps a reference; this one bridges the moment between
  // the two containers.
  g_object_ref(widget);
  if (old_parent && GTK_IS_CONTAINER(old_parent))
    gtk_container_remove(GTK_CONTAINER(old_parent), widget);
  if (new_parent && GTK_IS_FIXED(new_parent))
    gtk_fixed_put(GTK_FIXED(new_parent), widget, 0, 0);
  else if (new_parent && GTK_IS_CONTAINER(new_parent))
    gtk_container_add(GTK_CONTAINER(new_parent), widget);
  g_object_unref(widget);
  return true;
}

}  // namespace engine::webkit
