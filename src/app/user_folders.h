#pragma once
// Where the client reads its settings and writes its cache, page data, log
// and remembered choices. A writable tree (a developer's build, a portable
// copy) keeps everything in cef_temp/ beside the executable; an installed,
// read-only tree uses the player's XDG folders instead:
//
//   cache      $XDG_CACHE_HOME/morvane/      (default ~/.cache/morvane/)
//   page data  $XDG_DATA_HOME/morvane/       (default ~/.local/share/morvane/)
//   state, log the same folder as page data
//   settings   config.ini beside the executable, then
//              $XDG_CONFIG_HOME/morvane/config.ini (default ~/.config/morvane/)
//
// A tree under /usr/ or /opt/ (installed by a package) always uses the XDG
// folders, whoever runs it.
//
// A profile (a second account) gets its own cache, page data, state and log
// one level down, in profiles/NAME/; the settings files stay shared.
//
//   app::SetCurrentUserFolders(app::ResolveUserFolders(base::GetExecutableDirectory(), u""));
//   engine_settings.cache_path = app::CurrentUserFolders().cache_dir;

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

// Folder fields end with '/'.
struct UserFolders {
  std::u16string shipped_config;  // read first
  std::u16string user_config;     // read over it, key by key
  std::u16string cache_dir;       // the engine's HTTP cache
  std::u16string data_dir;        // the engine's page data: cookies, local storage, Flash saves
  std::u16string state_dir;       // the client's own remembered choices
  std::u16string log_file;        // the engine's log
  std::u16string profile;         // empty: the default profile
  bool beside_executable = false;  // the writable cef_temp/ beside the executable is used
};

// Looks up an environment variable; empty or nullopt both mean "not set".
using EnvironmentLookup = std::function<std::optional<std::u16string>(const std::u16string&)>;

// Resolves the folders for exe_dir (ending with '/') and profile (empty, or a
// name IsProfileName accepts). is_writable tells whether a directory may be
// written; the defaults read the process's environment and the file system.
UserFolders ResolveUserFolders(const std::u16string& exe_dir, const std::u16string& profile,
                               const EnvironmentLookup& environment,
                               const std::function<bool(const std::u16string&)>& is_writable);
UserFolders ResolveUserFolders(const std::u16string& exe_dir, const std::u16string& profile);

// A profile name is 1 to 32 of A-Z, a-z, 0-9, '_' and '-': it becomes a
// folder name, so nothing else (no '/', no "..") is accepted.
bool IsProfileName(const std::u16string& name);

// The lines the client prints at start to say which files and folders it uses.
std::vector<std::u16string> DescribeUserFolders(const UserFolders& folders);

// The process's folders: set once by the entry before the engine starts; the
// defaults for the running executable and no profile until then.
const UserFolders& CurrentUserFolders();
void SetCurrentUserFolders(UserFolders folders);

}  // namespace app
