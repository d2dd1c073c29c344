// Runs the client's start-up and shut-down order with no window of its own:
// runtime path, engine start with "cef_temp/" beside the executable, a short
// turn of the UI loop, engine stop. The exit code is always 0, as the client's.
#include "base/file_util.h"
#include "base/message_loop.h"
#include "base/thread_manager.h"
#include "browser/runtime/cef_manager.h"
#include "engine/app.h"

int main() {
  auto* manager = comp::CefManager::Instance();
  manager->PrepareRuntimePath();
  engine::Settings settings;
  if (!manager->StartEngine(base::GetExecutableDirectory() + u"cef_temp/", settings, false))
    return 0;
  {
    base::MessageLoop loop(base::MessageLoop::Type::kUI);
    base::ThreadManager::RegisterThread(base::kThreadUI);
    base::ThreadManager::PostDelayedTask(base::kThreadUI, [] { base::PostQuitMessage(0); }, 300);
    manager->QuitWhenBrowsersClosed(0);
    loop.Run();
    base::ThreadManager::UnregisterThread();
  }
  manager->StopEngine();
  return 0;
}
