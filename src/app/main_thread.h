#pragma once
// The application's UI thread object. It runs on the process's first thread:
// its start hook registers the thread as the kit's UI thread, starts the skin
// system and opens the launcher; its end hook shuts the kit down again.
//
//   MainThread thread(&instance);   // named "MainThread"
//   thread.RunOnCurrentThreadWithLoop(base::MessageLoop::Type::kUI);
//
// With a SingleInstance, later starts of the profile bring the launcher's
// front window forward (MSG_BRING_FORWARD).

#include "base/framework_thread.h"

namespace app {

class SingleInstance;

class MainThread : public base::FrameworkThread {
 public:
  explicit MainThread(SingleInstance* instance = nullptr)
      : base::FrameworkThread("MainThread"), instance_(instance) {}
  ~MainThread() override = default;

 private:
  void Init() override;
  void Cleanup() override;

  SingleInstance* instance_;
};

}  // namespace app
