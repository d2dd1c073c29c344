#include "engine/webkit/webkit_tuning.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <glib.h>

#include <dlfcn.h>

#include <cstdlib>

#include "base/session_bus.h"

namespace engine::webkit {

namespace {

bool IsSet(const char* name) {
  const char* value = g_getenv(name);
  return value && *value;
}

// Whether the X root window carries AT_SPI_BUS, where the accessibility bus
// launcher announces its address to every client of the display.
bool RootWindowHasAccessibilityBus(GdkDisplay* display) {
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(display)) {
    GdkAtom type = GDK_NONE;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    const gboolean found = gdk_property_get(gdk_screen_get_root_window(gdk_display_get_default_screen(display)),
                                            gdk_atom_intern_static_string("AT_SPI_BUS"), GDK_NONE, 0, 1024, FALSE,
                                            &type, &format, &length, &data);
    g_free(data);
    return found && type != GDK_NONE;
  }
#endif
  (void)display;
  return true;  // other windowing systems: a listener may exist
}

// Where GLib finds the session bus without starting one: the address in the
// environment, or the user's bus socket in the runtime directory.
bool SessionBusKnown() {
  if (IsSet("DBUS_SESSION_BUS_ADDRESS"))
    return true;
  const char* runtime_dir = g_getenv("XDG_RUNTIME_DIR");
  if (!runtime_dir || !*runtime_dir)
    return false;
  gchar* socket = g_build_filename(runtime_dir, "bus", nullptr);
  const bool exists = g_file_test(socket, G_FILE_TEST_EXISTS);
  g_free(socket);
  return exists;
}

// The accessibility bus can only have listeners when a session bus exists or
// an accessibility bus was announced on the display. With neither, looking it
// up autolaunches a D-Bus daemon and the accessibility bus launcher in every
// process for nobody.
bool AccessibilityCanBeListenedTo(GdkDisplay* display, bool session_bus_known) {
  if (session_bus_known || IsSet("AT_SPI_BUS_ADDRESS"))
    return true;
  return RootWindowHasAccessibilityBus(display);
}

// Without a GPU this process never draws with GL (GDK's GL is off, views
// paint in software), yet WebKit's UI side opens an EGL display anyway, and
// Mesa's software driver behind it brings LLVM: about 25 MB and a few tens of
// milliseconds. GLVND reads its vendor list once, at the first EGL call; that
// call is made here with an empty list, so this process has no EGL vendor.
// The variable is gone again before any web process starts: those need an EGL
// display and get the usual one.
void KeepEglVendorsOutOfThisProcess() {
  if (HasGpuDevice() || g_getenv("__EGL_VENDOR_LIBRARY_FILENAMES") || g_getenv("__EGL_VENDOR_LIBRARY_DIRS"))
    return;
  void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (!egl)
    return;
  using QueryString = const char* (*)(void* display, int name);
  if (auto query = reinterpret_cast<QueryString>(dlsym(egl, "eglQueryString"))) {
    constexpr int kEglExtensions = 0x3055;
    g_setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/dev/null/no-egl-vendor.json", TRUE);
    query(nullptr, kEglExtensions);
    g_unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
  }
  dlclose(egl);
}

}  // namespace

bool HasGpuDevice() {
  static const bool has_gpu = [] {
    const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (software && *software && g_strcmp0(software, "0") != 0)
      return false;
    // DRM render or card nodes (Mesa, recent NVIDIA), or NVIDIA's own nodes.
    bool found = g_file_test("/dev/nvidia0", G_FILE_TEST_EXISTS);
    if (GDir* dir = g_dir_open("/dev/dri", 0, nullptr)) {
      for (const char* name = g_dir_read_name(dir); name && !found; name = g_dir_read_name(dir))
        found = g_str_has_prefix(name, "renderD") || g_str_has_prefix(name, "card");
      g_dir_close(dir);
    }
    return found;
  }();
  return has_gpu;
}

bool PrepareDisplayEnvironment() {
  KeepEglVendorsOutOfThisProcess();
  const bool session_bus_known = SessionBusKnown();
  // Without a session bus, the first library to ask for one (GTK, WebKit's
  // accessibility and portal look-ups, each web process) would have
  // dbus-launch start a private daemon, which outlives the client, and then
  // D-Bus-activate the accessibility bus launcher on it: a quarter of a
  // second of the start, spent before the first web process can start. No
  // desktop service is reachable there anyway.
  if (!session_bus_known)
    g_setenv("DBUS_SESSION_BUS_ADDRESS", base::kNoSessionBusAddress, TRUE);
  // GDK picks GL visuals when it opens an X display, which loads the GL stack
  // (in software without a GPU: about a quarter of a second). Views here never
  // composite through GL without a GPU (ApplyTuning), so nothing needs it. The
  // web processes inherit it: their GDK opens the display too, and without
  // the probe a web process is ready about 20 ms sooner (WebGL does not go
  // through GDK). The desktop's browser gets the environment the client
  // started with (ui/gtk/default_browser.cc), so it keeps its own choice.
  if (!HasGpuDevice() && !g_getenv("GDK_GL"))
    g_setenv("GDK_GL", "disable", TRUE);
  if (!gdk_init_check(nullptr, nullptr))
    return false;

  if (!AccessibilityCanBeListenedTo(gdk_display_get_default(), session_bus_known)) {
    // GTK's bridge in this process, and WebKit's own bus in its web processes
    // (an empty address: none).
    if (!g_getenv("NO_AT_BRIDGE"))
      g_setenv("NO_AT_BRIDGE", "1", TRUE);
    if (!g_getenv("WEBKIT_A11Y_BUS_ADDRESS"))
      g_setenv("WEBKIT_A11Y_BUS_ADDRESS", "", TRUE);
  }
  return true;
}

void ApplyTuning(WebKitSettings* settings) {
  // Compositing through software GL loads the GL stack into the UI and web
  // processes and paints slower than WebKit's own non-composited painting;
  // WebGL keeps working either way.
  if (!HasGpuDevice())
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

std::string DescribeRenderer() {
  const char* compositing_off = g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE");
  if (compositing_off && *compositing_off && g_strcmp0(compositing_off, "0") != 0)
    return "software (WEBKIT_DISABLE_COMPOSITING_MODE is set: pages paint without GL)";
  if (!HasGpuDevice()) {
    return IsSet("LIBGL_ALWAYS_SOFTWARE") ? "software (LIBGL_ALWAYS_SOFTWARE is set; hardware acceleration off)"
                                          : "software (no GPU device; hardware acceleration off)";
  }
  // The DRM nodes and the kernel driver behind each.
  std::string devices;
  if (GDir* dir = g_dir_open("/dev/dri", 0, nullptr)) {
    for (const char* name = g_dir_read_name(dir); name; name = g_dir_read_name(dir)) {
      if (!g_str_has_prefix(name, "renderD"))
        continue;
      std::string entry = std::string("/dev/dri/") + name;
      const std::string link = std::string("/sys/class/drm/") + name + "/device/driver";
      if (gchar* target = g_file_read_link(link.c_str(), nullptr)) {
        gchar* driver = g_path_get_basename(target);
        entry += std::string(" (") + driver + ")";
        g_free(driver);
        g_free(target);
      }
      devices += (devices.empty() ? "" : ", ") + entry;
    }
    g_dir_close(dir);
  }
  if (devices.empty() && g_file_test("/dev/nvidia0", G_FILE_TEST_EXISTS))
    devices = "/dev/nvidia0";
  return "GPU (" + devices + "; hardware acceleration as WebKit decides)";
}

}  // namespace engine::webkit
