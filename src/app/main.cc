// The client's entry. Every process started from this executable passes
// here: the player's browser process and the engine's sub-processes. Only the
// browser process runs the user interface; the exit code is always 0.

#include "app/main_thread.h"
#include "app/settings.h"
#include "app/user_folders.h"
#include "base/file_util.h"
#include "base/start_environment.h"
#include "browser/runtime/cef_manager.h"
#include "engine/app.h"

namespace {

// Kept as steps of the entry for the order of start-up and shut-down; there is
// nothing to initialise on this platform.
long OleInitialize(void*) { return 0; }
void OleUninitialize() {}

// The engine's folders are named without the trailing separator.
std::u16string StripTrailingSlash(std::u16string path) {
  if (path.size() > 1 && path.back() == u'/')
    path.pop_back();
  return path;
}

}  // namespace

int main() {
  // Before anything changes it: programs started for the player get it back.
  base::KeepStartEnvironment();
  comp::CefManager* manager = comp::CefManager::Instance();
  manager->PrepareRuntimePath();

  if (OleInitialize(nullptr) < 0)
    return 0;

  engine::Settings settings;
  app::SetCurrentUserFolders(app::ResolveUserFolders(base::GetExecutableDirectory(), u""));
  const app::UserFolders& folders = app::CurrentUserFolders();
  // The cache directory holds the state files; in a writable tree it is
  // cef_temp/ beside the executable, with the cache and the log inside it.
  const std::u16string cache_dir = folders.state_dir;
  manager->SetEngineFolders(comp::CefManager::EngineFolders{
      StripTrailingSlash(folders.cache_dir), StripTrailingSlash(folders.data_dir), folders.log_file});
  // Off-screen rendering is the player's choice ([client] offscreen=1), off by default.
  const bool offscreen = app::CurrentSettings().offscreen;
  // Hours of play: the web processes keep to the player's memory limit.
  settings.memory_limit_mb = app::SettingNumber(app::CurrentSettings().memory_limit_mb);
  settings.memory_check_seconds = app::SettingNumber(app::CurrentSettings().memory_check_seconds);
  if (!manager->StartEngine(cache_dir, settings, offscreen))
    return 0;  // an engine sub-process has done its work, or the engine failed to start
  for (const std::u16string& line : app::DescribeUserFolders(folders))
    base::PrintMessageLine(u"Morvane uses", line);

  {
    app::MainThread thread;
    thread.RunOnCurrentThreadWithLoop(base::MessageLoop::Type::kUI);
    manager->StopEngine();
    OleUninitialize();
  }
  return 0;
}
