/*
 * Grabs one key for the whole desktop through keybinder and runs a callback when it is pressed. A
 * non-empty accelerator_ marks a live grab: Bind sets it last, and Unbind, which the destructor
 * also calls, relies on it.
 */
#include "ui/gtk/global_shortcut.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <gtk/gtk.h>
#include <keybinder.h>

namespace ui {
namespace {

bool DisplayCanGrabKeys() {
#ifdef GDK_WINDOWING_X11
  // There is no default display until GDK has opened one, so a Bind before that is refused.
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display);
#else
  return false;
#endif
}

}  // namespace

GlobalShortcut::~GlobalShortcut() { Unbind(); }

bool GlobalShortcut::Bind(const std::string& accelerator, std::function<void()> on_press, std::string* why) {
  // The old grab goes first, so a failed Bind leaves the object unbound.
  Unbind();
  if (accelerator.empty()) {
    if (why)
      *why = "no shortcut";
    return false;
  }
  if (!DisplayCanGrabKeys()) {
    if (why)
      *why = "this display cannot grab keys for the whole desktop (only X11 can)";
    return false;
  }
  // Runs once per process, at the first Bind that gets past the checks.
  static const bool initialised = [] {
    keybinder_init();
    return true;
  }();
  (void)initialised;
  on_press_ = std::move(on_press);
  if (!keybinder_bind(accelerator.c_str(), &GlobalShortcut::OnKey, this)) {
    on_press_ = nullptr;
    if (why)
      *why = "the key " + accelerator + " cannot be grabbed (another program holds it, or it is no key)";
    return false;
  }
  accelerator_ = accelerator;
  return true;
}

void GlobalShortcut::Unbind() {
  if (accelerator_.empty())
    return;
  // keybinder finds the grab by its key string, so accelerator_ is cleared after this call.
  keybinder_unbind(accelerator_.c_str(), &GlobalShortcut::OnKey);
  accelerator_.clear();
  on_press_ = nullptr;
}

void GlobalShortcut::OnKey(const char*, void* self) {
  auto* shortcut = static_cast<GlobalShortcut*>(self);
  // A copy: the handler may unbind.
  if (std::function<void()> on_press = shortcut->on_press_)
    on_press();
}

}  // namespace ui
