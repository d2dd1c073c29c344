#include "ui/gtk/toast.h"

#include <gtk/gtk.h>

#include "ui/control.h"

namespace comp {

Toast* Toast::ShowToast(const std::u16string& content, int duration_ms, ui::WindowHandle parent) {
  auto* toast = new Toast;
  if (!toast->Create(parent, u"Toast", 0, 0, true)) return nullptr;  // kept, as the kit keeps failed windows
  toast->SetContent(content);
  if (GtkWidget* w = toast->GetGtkWindow()) {
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(w), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(w), GDK_WINDOW_TYPE_HINT_NOTIFICATION);
  }
  toast->CenterWindow();
  toast->ShowWindow(true, false);
  toast->SetDuration(duration_ms);
  return toast;
}

void Toast::InitWindow() {
  if (ui::Control* close = FindControl(u"close_btn")) {
    close->AttachClick(ToWeakCallback([this](const ui::EventArgs&) {
      Close(0);
      return true;
    }));
  }
}

void Toast::SetContent(const std::u16string& content) {
  if (ui::Control* edit = FindControl(u"content")) edit->SetText(content);
}

void Toast::SetDuration(int duration_ms) {
  if (duration_ms <= 0) return;
  // The timer holds a weak token: a toast closed earlier is not touched.
  auto* task = new std::function<void()>(ToWeakCallback([this] { Close(0); }));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(duration_ms),
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace comp
