#include "app/main_thread.h"

#include <cstdio>

#include "base/file_util.h"
#include "base/message_loop.h"
#include "base/thread_manager.h"
#include "skin/global_manager.h"

namespace app {

void MainThread::Init() {
  base::ThreadManager::RegisterThread(base::kThreadUI);
  // Skin start-up: resource root, theme and language; no process-wide control
  // factory (each window brings its own) and no DPI adaptation.
  ui::GlobalManager::Startup(base::GetExecutableDirectory() + u"resources/", u"themes/default", u"lang/zh_CN");

  // The launcher is built on the kit's windows, which this build does not have
  // yet; say so and end the run in order instead of leaving a loop with no window.
  std::fprintf(stderr, "Morvane: the launcher window is not part of this build yet.\n");
  base::PostQuitMessage(0);
}

void MainThread::Cleanup() {
  ui::GlobalManager::Shutdown();
  base::FrameworkThread::SetThreadWasQuitProperly(true);
  base::ThreadManager::UnregisterThread();
}

}  // namespace app
