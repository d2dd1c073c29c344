#include "engine/webkit/webkit_tuning.h"

#include <glib.h>

#include <cstdlib>

namespace engine::webkit {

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

void ApplyTuning(WebKitSettings* settings) {
  // Compositing through software GL loads the GL stack into the UI and web
  // processes and paints slower than WebKit's own non-composited painting;
  // WebGL keeps working either way.
  if (!HasGpuDevice())
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace engine::webkit
