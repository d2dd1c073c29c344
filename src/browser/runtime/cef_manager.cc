#include "browser/runtime/cef_manager.h"

#include <cstdlib>

#include "base/file_util.h"
#include "base/message_loop.h"
#include "base/string_util.h"
#include "base/thread_manager.h"
#include "browser/runtime/client_app.h"
#include "engine/runtime.h"

#if MORVANE_WITH_UI
#include "ui/message_box.h"
#endif

namespace comp {

namespace {

constexpr int kQuitRecheckDelayMs = 500;

void ShowRuntimeMissingMessage() {
  const std::u16string text = u"请解压Cef.rar压缩包";
  const std::u16string caption = u"提示";
#if MORVANE_WITH_UI
  ui::MessageBox(nullptr, text, caption, 0);
#else
  // Headless builds have no window kit: the non-interactive form of the box.
  base::PrintMessageLine(caption, text);
#endif
}

}  // namespace

CefManager* CefManager::Instance() {
  static CefManager* instance = new CefManager();
  return instance;
}

void CefManager::PrepareRuntimePath() {
  // PATH is read whole; the new value still begins with the runtime folder.
  std::u16string path = base::GetEnvironmentVariable(u"PATH").value_or(u"");
  std::u16string runtime_dir = base::GetExecutableDirectory() + u"cef";
  if (!base::IsDirectory(runtime_dir)) {
    ShowRuntimeMissingMessage();
    std::fflush(nullptr);
    std::exit(0);
  }
  base::SetEnvironmentVariable(u"PATH", runtime_dir + u":" + path);
  base::SetEnvironmentVariable(u"ComSpec", runtime_dir + u"/dummy_cmd.exe");
}

bool CefManager::StartEngine(const std::u16string& cache_dir, engine::Settings& settings, bool offscreen) {
  offscreen_rendering = offscreen;
  engine::MainArgs args = engine::MainArgs::FromCurrentProcess();
  // One application object for both calls; ours is dropped on return.
  auto app = std::make_shared<ClientApp>(offscreen_rendering);
  if (engine::ExecuteProcess(args, app) >= 0)
    return false;
  FillSettings(cache_dir, settings);
  // Off-screen browsers need no helper windows here: the engine layer hosts
  // each windowless view in an off-screen GTK window of its own.
  return engine::Initialize(args, settings, app);
}

void CefManager::FillSettings(const std::u16string& cache_dir, engine::Settings& settings) {
  if (!base::IsDirectory(cache_dir))
    base::CreateDirectoryRecursive(cache_dir);
  // Web processes in the engine's sandbox wherever it can start there.
  settings.no_sandbox = 0;
  settings.cache_path = cache_dir + u"CefLocalStorage";
  settings.log_file = cache_dir + u"cef.log";
  if (engine_folders) {
    settings.cache_path = engine_folders->cache_path;
    settings.data_path = engine_folders->data_path;
    settings.log_file = engine_folders->log_file;
  }
  settings.multi_threaded_message_loop = 1;
  settings.windowless_rendering_enabled = offscreen_rendering ? 1 : 0;
}

void CefManager::StopEngine() { engine::Shutdown(); }

engine::EngineDescription CefManager::DescribeEngine() {
  engine::CommandLine switches;
  ClientApp(offscreen_rendering).OnBeforeCommandLineProcessing(engine::String(), &switches);
  return engine::DescribeEngine(switches);
}

void CefManager::QuitWhenBrowsersClosed(int exit_code) {
  if (open_browser_count != 0) {
    base::ThreadManager::PostDelayedTask(
        base::kThreadUI, ToWeakCallback([this, exit_code] { QuitWhenBrowsersClosed(exit_code); }),
        kQuitRecheckDelayMs);
    return;
  }
  base::ThreadManager::PostTask(base::kThreadUI, [exit_code] { base::PostQuitMessage(exit_code); });
}

}  // namespace comp
