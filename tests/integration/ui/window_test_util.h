#pragma once
// Helpers of the window tests: a theme folder of their own (the default
// theme's global.xml, shadow and toast plus the test's documents), a loop
// pump that fails instead of hanging, and synthesized GDK input.

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../private_display.h"
#include "base/string_util.h"
#include "skin/global_manager.h"
#include "ui/gtk/window_impl_base.h"

namespace ui::test {

// Runs the UI loop until done() or the time-out; false on time-out.
inline bool RunUntil(const std::function<bool()>& done, int timeout_ms = 5000) {
  gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeout_ms) * 1000;
  while (!done()) {
    if (g_get_monotonic_time() > end) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

// Lets pending work run for a while (for "nothing more arrives" checks).
inline void RunFor(int ms) {
  gint64 end = g_get_monotonic_time() + static_cast<gint64>(ms) * 1000;
  while (g_get_monotonic_time() < end)
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
}

// A theme folder under the build tree with the default theme's shared files.
class WindowTest : public ::testing::Test {
 protected:
  static std::filesystem::path ThemeDir() { return std::filesystem::path(MORVANE_BINARY_DIR) / "tests" / "ui_theme"; }

  static void SetUpTestSuite() {
    setenv("MORVANE_NONINTERACTIVE", "1", 1);
    // A display of the test program's own: tests beside it cannot click into its windows.
    if (!gdk_display_get_default())
      integration::UseOwnDisplay();
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display: run under xvfb-run";
    namespace fs = std::filesystem;
    fs::path src = fs::path(MORVANE_SOURCE_DIR) / "resources" / "themes" / "default";
    std::error_code ec;
    fs::create_directories(ThemeDir() / "test", ec);
    fs::copy(src, ThemeDir(), fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    GlobalManager::Startup(base::UTF8ToUTF16((fs::path(MORVANE_SOURCE_DIR) / "resources").string() + "/"),
                           u"themes/default", u"lang/zh_CN");
    GlobalManager::SetResourcePath(base::UTF8ToUTF16(ThemeDir().string() + "/"));
  }

  static void WriteDocument(const std::string& name, const std::string& xml) {
    std::ofstream(ThemeDir() / "test" / name) << xml;
  }
};

inline GdkDevice* Pointer() {
  return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
}

// Sends a GDK event of the pointer to the window at client point (x, y).
inline void SendPointer(WindowImplBase* w, GdkEventType type, int x, int y, guint button = 1, guint state = 0) {
  GdkWindow* gw = gtk_widget_get_window(w->GetGtkWindow());
  GdkEvent* e = gdk_event_new(type);
  UiRect r = w->GetWindowRect();
  // Motion and button events carry the same place, state and time fields.
  auto place = [&](auto& event) {
    event.window = GDK_WINDOW(g_object_ref(gw));
    event.x = x;
    event.y = y;
    event.x_root = r.left + x;
    event.y_root = r.top + y;
    event.state = state;
    event.time = GDK_CURRENT_TIME;
  };
  if (type == GDK_MOTION_NOTIFY) {
    place(e->motion);
  } else {
    place(e->button);
    e->button.button = button;
  }
  gdk_event_set_device(e, Pointer());
  gtk_main_do_event(e);
  gdk_event_free(e);
}

// A left click at a client point: press, release.
inline void Click(WindowImplBase* w, int x, int y) {
  SendPointer(w, GDK_BUTTON_PRESS, x, y);
  SendPointer(w, GDK_BUTTON_RELEASE, x, y, 1, GDK_BUTTON1_MASK);
}

inline void SendFocus(WindowImplBase* w, bool in) {
  GdkEvent* e = gdk_event_new(GDK_FOCUS_CHANGE);
  e->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w->GetGtkWindow())));
  e->focus_change.in = in;
  gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_send_focus_change(w->GetGtkWindow(), e);
  gdk_event_free(e);
}

inline void SendKey(WindowImplBase* w, guint keyval, bool press = true, guint state = 0) {
  GdkEvent* e = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
  e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w->GetGtkWindow())));
  e->key.keyval = keyval;
  e->key.state = state;
  e->key.time = GDK_CURRENT_TIME;
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n) &&
      n > 0)
    e->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(e);
  gdk_event_free(e);
}

// The window's real place on the X server.
inline UiRect ServerRect(WindowImplBase* w) {
  GdkWindow* gw = gtk_widget_get_window(w->GetGtkWindow());
  int x = 0, y = 0;
  gdk_window_get_origin(gw, &x, &y);
  return {x, y, x + gdk_window_get_width(gw), y + gdk_window_get_height(gw)};
}

}  // namespace ui::test
