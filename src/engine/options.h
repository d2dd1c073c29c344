#pragma once
// What the engine layer makes of the browser process's command-line switches.
// WebKit has no command line of its own, so the switches it has an equivalent
// for become settings; the others are recorded and change nothing.
//
//   engine::CommandLine cl;  app->OnBeforeCommandLineProcessing(u"", &cl);
//   engine::EngineOptions options = engine::OptionsFromCommandLine(cl, exe_dir);
//   // options.plugins_allowed, options.flash_path ... reach the view settings.

#include "engine/command_line.h"
#include "engine/types.h"

namespace engine {

struct EngineOptions {
  bool enable_webgl = true;             // "enable-webgl" ("0" turns it off)
  bool ignore_gpu_blocklist = false;    // "ignore-gpu-blacklist": GPU use even where WebKit would not
  bool process_per_site = false;        // recorded: WebKit's process model is its own
  bool high_dpi_support = false;        // recorded
  double device_scale_factor = 0;       // "force-device-scale-factor"; 0: the screen's
  // Plug-in content allowed ("--plugin-policy=allow", "--enable-npapi" or
  // "--enable-system-flash"): the page may get the SWF runtime.
  bool plugins_allowed = false;
  // "ppapi-flash-path" made absolute against the executable's folder, with
  // '\' turned into '/'; where the SWF runtime is looked for.
  String flash_path;
  String flash_version;                 // "ppapi-flash-version"
  bool disable_surfaces = false;        // recorded
  bool begin_frame_scheduling = false;  // recorded
};

// exe_dir ends with '/'.
EngineOptions OptionsFromCommandLine(const CommandLine& command_line, const String& exe_dir);

}  // namespace engine
