// The client's entry. Every process started from this executable passes
// here: the player's browser process and the engine's sub-processes. Only the
// browser process runs the user interface; the exit code is always 0.

#include "app/main_thread.h"
#include "app/settings.h"
#include "base/file_util.h"
#include "base/start_environment.h"
#include "browser/runtime/cef_manager.h"
#include "engine/app.h"

namespace {

// Kept as steps of the entry for the order of start-up and shut-down; there is
// nothing to initialise on this platform.
long OleInitialize(void*) { return 0; }
void OleUninitialize() {}

}  // namespace

int main() {
  // Before anything changes it: programs started for the player get it back.
  base::KeepStartEnvironment();
  comp::CefManager* manager = comp::CefManager::Instance();
  manager->PrepareRuntimePath();

  if (OleInitialize(nullptr) < 0)
    return 0;

  engine::Settings settings;
  const std::u16string dir = base::GetExecutableDirectory();
  const std::u16string cache_dir = dir + u"cef_temp/";
  // Off-screen rendering and the developer tools are the player's choice
  // ([client] offscreen=1, developer=1), both off by default.
  const app::ClientSettings client_settings = app::ReadClientSettings(dir + u"config.ini");
  settings.developer_tools_enabled = client_settings.developer ? 1 : 0;
  if (!manager->StartEngine(cache_dir, settings, client_settings.offscreen))
    return 0;  // an engine sub-process has done its work, or the engine failed to start

  {
    app::MainThread thread;
    thread.RunOnCurrentThreadWithLoop(base::MessageLoop::Type::kUI);
    manager->StopEngine();
    OleUninitialize();
  }
  return 0;
}
