/*
 * Gathers the running profile's folders and the engine's description into a DiagnosticsInput, then
 * returns the path or failure of WriteDiagnosticsArchive as it is.
 */
#include "app/diagnostics_report.h"

#include <glib.h>

#include "app/diagnostics.h"
#include "app/user_folders.h"
#include "base/string_util.h"
#include "browser/runtime/cef_manager.h"

namespace app {

std::u16string WriteDiagnosticsReport(std::string* error) {
  const UserFolders& folders = CurrentUserFolders();
  const engine::EngineDescription engine = comp::CefManager::Instance()->DescribeEngine();
  DiagnosticsInput input;
  input.engine = engine.engine;
  input.swf_runtime = engine.swf_runtime;
  input.renderer = engine.renderer;
  input.profile = folders.profile;
  input.log_file = folders.log_file;
  input.shipped_config = folders.shipped_config;
  input.user_config = folders.user_config;
  // GLib's home folder: $HOME, else the account's.
  std::u16string home = base::UTF8ToUTF16(g_get_home_dir());
  // The archive's name is appended directly to the folder, so the slash is required; an empty home
  // folder becomes "/".
  if (home.empty() || home.back() != u'/')
    home += u'/';
  return WriteDiagnosticsArchive(input, home, error);
}

}  // namespace app
