#include "ui/gtk/window_hider.h"

#include <gtk/gtk.h>

#include "ui/gtk/window_impl_base.h"

namespace ui {
namespace {
int g_hiders_hidden = 0;  // UI thread only
}  // namespace

bool WindowHider::AnyHidden() { return g_hiders_hidden > 0; }

WindowHider::~WindowHider() {
  if (hidden_)
    --g_hiders_hidden;
  Forget();
}

void WindowHider::Forget() {
  for (auto& entry : entries_) {
    if (entry->widget)
      g_object_remove_weak_pointer(G_OBJECT(entry->widget), reinterpret_cast<gpointer*>(&entry->widget));
  }
  entries_.clear();
}

bool WindowHider::HideAll() {
  if (hidden_)
    return false;
  Forget();
  // Pass 1: note every shown window before any is hidden (hiding one can hide others).
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    if (GTK_IS_OFFSCREEN_WINDOW(widget) || !gtk_widget_get_visible(widget))
      continue;
    auto entry = std::make_unique<Entry>();
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    WindowImplBase* window = child ? WindowImplBase::FromHandle(child) : nullptr;
    if (window && window->GetGtkWindow() == widget) {
      // A shadow comes and goes with its window.
      if (window->GetWindowClassName() == u"ShadowWindow")
        continue;
      if (!window->IsWindowVisible())
        continue;
      entry->window = window;
      entry->alive = window->GetWeakFlag();
      entry->rect = window->GetWindowRect();
      entry->active = window->IsActive();
    } else {
      if (gtk_window_get_window_type(GTK_WINDOW(widget)) == GTK_WINDOW_POPUP)
        continue;  // menus and tooltips close by themselves
      entry->widget = widget;
      g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&entry->widget));
      entry->active = gtk_window_is_active(GTK_WINDOW(widget));
    }
    entries_.push_back(std::move(entry));
  }
  g_list_free(toplevels);
  // Pass 2: hide them.
  for (auto& entry : entries_) {
    if (entry->window && !entry->alive.expired())
      entry->window->ShowWindow(false, false);
    else if (entry->widget)
      gtk_widget_hide(entry->widget);
  }
  hidden_ = true;
  ++g_hiders_hidden;
  return true;
}

bool WindowHider::RestoreAll() {
  if (!hidden_)
    return false;
  hidden_ = false;
  --g_hiders_hidden;
  // The window that had the focus comes last, so it is on top and focused.
  Entry* focused = nullptr;
  for (auto& entry : entries_) {
    if (entry->active && !focused)
      focused = entry.get();
  }
  auto show = [](Entry& entry, bool take_focus) {
    if (entry.window && !entry.alive.expired()) {
      WindowImplBase* window = entry.window;
      std::weak_ptr<base::WeakFlag> alive = entry.alive;
      window->ShowWindow(true, take_focus);
      // Back at its place, in case showing it moved it.
      if (!alive.expired() && !(window->GetWindowRect() == entry.rect))
        window->SetPos(entry.rect, false, SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (entry.widget) {
      gtk_widget_show(entry.widget);
      if (take_focus)
        gtk_window_present(GTK_WINDOW(entry.widget));
    }
  };
  for (auto& entry : entries_) {
    if (entry.get() != focused)
      show(*entry, false);
  }
  if (focused)
    show(*focused, true);
  Forget();
  return true;
}

}  // namespace ui
