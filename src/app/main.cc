// The client's entry. Every process started from this executable passes
// here: the player's browser process and the engine's sub-processes. Only the
// browser process runs the user interface; the exit code is 0, except for a
// command line that is not understood (2), and a diagnostics archive that
// cannot be written or a profile held by a client that does not answer (1).

#include <cstdio>

#include "app/command_options.h"
#include "app/diagnostics.h"
#include "app/diagnostics_report.h"
#include "app/main_thread.h"
#include "app/settings.h"
#include "app/single_instance.h"
#include "app/user_folders.h"
#include "base/file_util.h"
#include "base/start_environment.h"
#include "base/string_util.h"
#include "browser/runtime/cef_manager.h"
#include "engine/app.h"
#include "ui/gtk/display_backend.h"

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

void PrintVersions() {
  const engine::EngineDescription engine = comp::CefManager::Instance()->DescribeEngine();
  std::printf("Morvane %s\nengine: %s\nSWF runtime: %s\n", app::ClientVersion(), engine.engine.c_str(),
              engine.swf_runtime.c_str());
}

}  // namespace

int main() {
  // Before anything changes it: programs started for the player get it back.
  base::KeepStartEnvironment();
  const app::CommandOptions options = app::ParseCommandOptions(engine::MainArgs::FromCurrentProcess().argv);
  switch (options.action) {
    case app::CommandAction::kError:
      std::fprintf(stderr, "morvane: %s\n", options.error.c_str());
      return 2;
    case app::CommandAction::kHelp:
      std::fputs(app::HelpText().c_str(), stdout);
      return 0;
    case app::CommandAction::kVersion:
      PrintVersions();
      return 0;
    default:
      break;
  }

  comp::CefManager* manager = comp::CefManager::Instance();
  manager->PrepareRuntimePath();

  if (OleInitialize(nullptr) < 0)
    return 0;

  app::SetCurrentUserFolders(app::ResolveUserFolders(base::GetExecutableDirectory(), options.profile));
  const app::UserFolders& folders = app::CurrentUserFolders();

  if (options.action == app::CommandAction::kDiagnostics) {
    std::string error;
    const std::u16string path = app::WriteDiagnosticsReport(&error);
    if (path.empty()) {
      std::fprintf(stderr, "morvane: no diagnostics archive: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s\n", base::UTF16ToUTF8(path).c_str());
    return 0;
  }

  // One client per profile: a second start brings the first one's window forward.
  app::SingleInstance instance;
  if (options.action == app::CommandAction::kRun) {
    std::string error;
    switch (instance.Acquire(folders.state_dir, &error)) {
      case app::SingleInstance::Result::kForwarded:
        return 0;
      case app::SingleInstance::Result::kBusy:
        base::PrintMessageLine(u"Morvane", u"this profile is in use by a client that does not answer (" +
                                               base::UTF8ToUTF16(error) + u"); not starting a second one.");
        return 1;
      case app::SingleInstance::Result::kFailed:
        base::PrintMessageLine(u"Morvane", u"starting without the one-client check: " + base::UTF8ToUTF16(error));
        break;
      case app::SingleInstance::Result::kFirst:
        if (!error.empty())
          base::PrintMessageLine(u"Morvane", base::UTF8ToUTF16(error) + u"; a second start cannot reach this one.");
        break;
    }
  }

  engine::Settings settings;
  // The cache directory holds the state files; in a writable tree it is
  // cef_temp/ beside the executable, with the cache and the log inside it.
  const std::u16string cache_dir = folders.state_dir;
  manager->SetEngineFolders(comp::CefManager::EngineFolders{
      StripTrailingSlash(folders.cache_dir), StripTrailingSlash(folders.data_dir), folders.log_file});
  // Off-screen rendering and the developer tools are the player's choice
  // ([client] offscreen=1, developer=1), both off by default.
  const app::ClientSettings& client_settings = app::CurrentSettings();
  settings.developer_tools_enabled = client_settings.developer ? 1 : 0;
  // Hours of play: the web processes keep to the player's memory limit.
  settings.memory_limit_mb = app::MemoryLimitMb(client_settings.memory_limit_mb, app::MachineMemoryMb());
  settings.memory_check_seconds = app::SettingNumber(client_settings.memory_check_seconds);
  ui::ChooseDisplayBackend();
  if (!manager->StartEngine(cache_dir, settings, client_settings.offscreen))
    return 0;  // an engine sub-process has done its work, or the engine failed to start
  ui::ReportDisplayBackend();
  for (const std::u16string& line : app::DescribeUserFolders(folders))
    base::PrintMessageLine(u"Morvane uses", line);

  {
    app::MainThread thread(&instance);
    thread.RunOnCurrentThreadWithLoop(base::MessageLoop::Type::kUI);
    manager->StopEngine();
    OleUninitialize();
  }
  return 0;
}
