#include "app/main_thread.h"

#include "app/app_messages.h"
#include "app/basic_form.h"
#include "app/settings.h"
#include "app/single_instance.h"
#include "app/window_names.h"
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

  // Odd or missing settings were replaced by defaults; say which, once.
  for (const std::u16string& message : CurrentSettings().messages)
    base::PrintMessageLine(u"Morvane config.ini", message);

  // The kit deletes the launcher once its window is gone. A launcher whose
  // document cannot be read has no window: the failure was shown, and with no
  // window to close the run ends here instead of waiting forever.
  auto* launcher = new BasicForm();
  if (!launcher->Create(nullptr, kLauncherWindowName,
                        ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME | ui::WS_MINIMIZEBOX, 0, true)) {
    delete launcher;
    base::PostQuitMessage(0);
    return;
  }
  launcher->CenterWindow();
  launcher->ShowWindow(true, true);
  if (instance_) {
    const ui::WindowHandle handle = launcher->GetHWND();
    instance_->Listen([handle] { ui::PostMessage(handle, MSG_BRING_FORWARD, 0, 0); });
  }
}

void MainThread::Cleanup() {
  if (instance_)
    instance_->Listen(nullptr);
  ui::GlobalManager::Shutdown();
  base::FrameworkThread::SetThreadWasQuitProperly(true);
  base::ThreadManager::UnregisterThread();
}

}  // namespace app
