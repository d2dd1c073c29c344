/*
 * Shows short texts in windows of their own and closes them after a time. ShowToast looks in a map
 * from parent handle to live toast and either refreshes the toast found or builds a new window,
 * then fills, centres and times it. The weak flags in the map and in the timers let a toast close
 * at any moment without leaving a pointer in use.
 */
#include "ui/gtk/toast.h"

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "ui/control.h"
#include "ui/gtk/window_hider.h"

namespace comp {

namespace {

struct ShownToast {
  Toast* toast = nullptr;
  std::weak_ptr<base::WeakFlag> alive;
};

// Allocated once and never freed, so no destructor runs on it at exit. Entries of closed toasts
// stay until the next ShowToast sweeps them out.
std::map<ui::WindowHandle, ShownToast>& ShownToasts() {
  static auto* shown = new std::map<ui::WindowHandle, ShownToast>();
  return *shown;
}

}  // namespace

std::u16string Toast::CutText(const std::u16string& content) {
  if (content.size() <= kMaxToastChars)
    return content;
  // One place is kept for the ellipsis: 1001 characters become 999 plus the ellipsis, or 998 plus
  // it when the 999th is a high surrogate.
  size_t cut = kMaxToastChars - 1;
  if (cut > 0 && content[cut - 1] >= 0xD800 && content[cut - 1] <= 0xDBFF)
    --cut;  // keep a surrogate pair whole
  return content.substr(0, cut) + u"\u2026";
}

Toast* Toast::ShowToast(const std::u16string& content, int duration_ms, ui::WindowHandle parent) {
  // The boss key keeps everything of the client off the screen.
  if (ui::WindowHider::AnyHidden())
    return nullptr;
  auto& shown = ShownToasts();
  for (auto it = shown.begin(); it != shown.end();) {
    it = it->second.alive.expired() ? shown.erase(it) : std::next(it);
  }
  // Without a parent there is no key to share, so each such call makes a new toast.
  if (auto it = shown.find(parent); parent && it != shown.end()) {
    Toast* toast = it->second.toast;
    toast->SetContent(CutText(content));
    toast->CenterWindow();
    toast->SetDuration(duration_ms);
    return toast;
  }
  auto* toast = new Toast;
  toast->parent_ = parent;
  if (!toast->Create(parent, u"Toast", 0, 0, true)) return nullptr;  // kept, as the kit keeps failed windows
  toast->SetContent(CutText(content));
  if (parent)
    shown[parent] = ShownToast{toast, toast->GetWeakFlag()};
  if (GtkWidget* w = toast->GetGtkWindow(); w && GTK_IS_WINDOW(w)) {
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

ui::LRESULT Toast::HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) {
  if (msg == ui::WM_MOUSEWHEEL) {
    if (ui::WindowImplBase* parent = FromHandle(parent_)) return parent->SendMessage(msg, wparam, lparam);
  }
  return WindowImplBase::HandleMessage(msg, wparam, lparam);
}

void Toast::SetContent(const std::u16string& content) {
  if (ui::Control* edit = FindControl(u"content")) edit->SetText(content);
}

void Toast::SetDuration(int duration_ms) {
  // Counted up even when no timer follows, which disarms the earlier ones. A text set for 3000 ms
  // and replaced at 2000 ms by another of 3000 ms closes at 5000 ms: the first timer fires but
  // finds a newer generation.
  const unsigned generation = ++timer_generation_;
  if (duration_ms <= 0) return;
  // The timer holds a weak token: a toast closed earlier is not touched.
  auto* task = new std::function<void()>(ToWeakCallback([this, generation] {
    if (generation == timer_generation_) Close(0);
  }));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(duration_ms),
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // The timer runs once; removing the source calls the destroy notify below, which frees the
        // task.
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace comp
