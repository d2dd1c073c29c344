/*
 * Builds EngineOptions by walking the switches in order and assigning a field for each recognized
 * name. A later switch overwrites an earlier one, whereas CommandLine::GetSwitchValue returns the
 * first match. Unknown names are skipped, and fields that no switch touches keep their defaults.
 */
#include "engine/options.h"

#include <cstdlib>

#include "base/string_util.h"

namespace engine {

namespace {

// A switch given without a value counts as on; just the exact texts "0" and "false" turn it off.
bool IsOn(const String& value) { return value.empty() || (value != u"0" && value != u"false"); }

}  // namespace

EngineOptions OptionsFromCommandLine(const CommandLine& command_line, const String& exe_dir) {
  EngineOptions options;
  for (const CommandLine::Switch& given : command_line.GetSwitches()) {
    const CommandLine::Switch parsed = ParseSwitch(given.name);
    const String value = given.has_value ? given.value : parsed.value;
    const String& name = parsed.name;
    if (name == u"enable-webgl") {
      options.enable_webgl = IsOn(value);
    } else if (name == u"ignore-gpu-blacklist" || name == u"ignore-gpu-blocklist") {
      options.ignore_gpu_blocklist = IsOn(value);
    } else if (name == u"process-per-site") {
      options.process_per_site = true;
    } else if (name == u"high-dpi-support") {
      options.high_dpi_support = IsOn(value);
    } else if (name == u"force-device-scale-factor") {
      // atof yields 0 for empty or non-numeric text.
      options.device_scale_factor = std::atof(base::UTF16ToUTF8(value).c_str());
    } else if (name == u"plugin-policy") {
      options.plugins_allowed = value == u"allow";
    } else if (name == u"enable-npapi" || name == u"enable-system-flash") {
      options.plugins_allowed = true;
    } else if (name == u"ppapi-flash-path") {
      String path = value;
      // Converted before the test below, which recognizes an absolute path by its leading '/'.
      for (char16_t& c : path) {
        if (c == u'\\')
          c = u'/';
      }
      // No separator is inserted, so exe_dir must end in one: "/opt/app/" and "lib\x.so" give
      // "/opt/app/lib/x.so".
      options.flash_path = (!path.empty() && path[0] == u'/') ? path : exe_dir + path;
    } else if (name == u"ppapi-flash-version") {
      options.flash_version = value;
    } else if (name == u"disable-surfaces") {
      options.disable_surfaces = true;
    } else if (name == u"enable-begin-frame-scheduling") {
      options.begin_frame_scheduling = true;
    }
  }
  return options;
}

}  // namespace engine
