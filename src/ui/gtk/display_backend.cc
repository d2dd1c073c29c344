#include "ui/gtk/display_backend.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <string>

#include "base/file_util.h"
#include "base/string_util.h"

namespace ui {
namespace {

bool IsSet(const char* name) {
  const char* value = g_getenv(name);
  return value && *value;
}

bool chose_xwayland = false;

}  // namespace

void ChooseDisplayBackend() {
  if (IsSet("GDK_BACKEND") || !IsSet("WAYLAND_DISPLAY") || !IsSet("DISPLAY")) return;
  // In the environment, not only in this process's GDK: the engine's web
  // processes open the same display server as the window they paint into.
  // Programs started for the player get the environment the client started with.
  // Wayland stays the fallback when XWayland does not answer.
  g_setenv("GDK_BACKEND", "x11,wayland", TRUE);
  chose_xwayland = true;
}

void ReportDisplayBackend() {
  if (!chose_xwayland) return;
  chose_xwayland = false;  // said once
  GdkDisplay* display = gdk_display_get_default();
#ifdef GDK_WINDOWING_X11
  if (display && GDK_IS_X11_DISPLAY(display)) {
    base::PrintMessageLine(
        u"Morvane", u"Wayland session: running on XWayland (DISPLAY=" + base::UTF8ToUTF16(g_getenv("DISPLAY")) +
                        u"); the compositor places the windows, so the login page is shown inside the launcher's "
                        u"window. GDK_BACKEND=wayland runs on Wayland itself.");
  }
#endif
  (void)display;
}

double DesktopFontResolution() {
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen) return 96;
  // GTK's settings put Xft.dpi and GDK_DPI_SCALE on the screen once they exist.
  gtk_settings_get_for_screen(screen);
  const double dpi = gdk_screen_get_resolution(screen);
  return dpi > 0 ? dpi : 96;
}

}  // namespace ui
