#pragma once
// The process-wide owner of the browser engine: makes the engine's files
// findable, tells the browser process from engine sub-processes, fills the
// engine settings, starts and stops the engine, counts the open browsers and
// ends the UI loop only once every browser has closed.
//
//   auto* manager = comp::CefManager::Instance();
//   manager->PrepareRuntimePath();                  // may end the process
//   engine::Settings settings;
//   if (!manager->StartEngine(dir + u"cef_temp/", settings, false)) return 0;
//   ... run the UI loop ...
//   manager->StopEngine();

#include <optional>
#include <string>

#include "base/callback.h"
#include "engine/app.h"

namespace comp {

class CefManager : public base::SupportWeakCallback {
 public:
  static CefManager* Instance();

  // Puts the runtime folder "cef" beside the executable first on PATH and sets
  // "ComSpec"; when the folder is missing (or a file), tells the user and ends
  // the process with exit code 0.
  void PrepareRuntimePath();
  // False in an engine sub-process (its work is done) and when the engine
  // could not be initialised; true when the browser process may run its UI.
  bool StartEngine(const std::u16string& cache_dir, engine::Settings& settings, bool offscreen);
  void FillSettings(const std::u16string& cache_dir, engine::Settings& settings);

  // Where the engine keeps its cache, page data and log when they are not
  // inside the cache directory (an installed tree that cannot be written
  // uses the player's own folders). Set before StartEngine; nullopt goes
  // back to the folders inside the cache directory.
  struct EngineFolders {
    std::u16string cache_path;
    std::u16string data_path;
    std::u16string log_file;
  };
  void SetEngineFolders(std::optional<EngineFolders> folders) { engine_folders = std::move(folders); }
  void StopEngine();
  bool IsOffscreenRendering() const { return offscreen_rendering; }
  // Quits the UI loop with exit_code, from a posted task, once no browser is
  // open; looks again every 500 ms until then.
  void QuitWhenBrowsersClosed(int exit_code);

  // Browsers created and not yet closed, in every handler of the process.
  // Changed only on the UI thread, by the handlers' creation and close tasks.
  int open_browser_count = 0;

 private:
  bool offscreen_rendering = false;
  std::optional<EngineFolders> engine_folders;
};

}  // namespace comp
