#pragma once
// The application's UI thread object. It runs on the process's first thread:
// its start hook registers the thread as the kit's UI thread, starts the skin
// system and opens the launcher; its end hook shuts the kit down again.
//
//   MainThread thread;   // named "MainThread"
//   thread.RunOnCurrentThreadWithLoop(base::MessageLoop::Type::kUI);

#include "base/framework_thread.h"

namespace app {

class MainThread : public base::FrameworkThread {
 public:
  MainThread() : base::FrameworkThread("MainThread") {}
  ~MainThread() override = default;

 private:
  void Init() override;
  void Cleanup() override;
};

}  // namespace app
