#pragma once
// The kit's thread object. A FrameworkThread can also run on the thread that
// already exists (RunOnCurrentThreadWithLoop): then Init runs after the loop
// exists and before it runs, and Cleanup after it has ended, both on that thread.
//
//   class MainThread : public base::FrameworkThread {
//     void Init() override { ... }      // open the first window
//     void Cleanup() override { ... }   // shut the kit down
//   };
//   MainThread t("MainThread");
//   t.RunOnCurrentThreadWithLoop(base::MessageLoop::Type::kUI);

#include <string>

#include "base/callback.h"
#include "base/message_loop.h"

namespace base {

class Thread {
 public:
  explicit Thread(const char* name) : name_(name ? name : "") {}
  virtual ~Thread() = default;
  const std::string& thread_name() const { return name_; }

 private:
  std::string name_;
};

class FrameworkThread : public Thread, public virtual SupportWeakCallback {
 public:
  explicit FrameworkThread(const char* name) : Thread(name) {}
  ~FrameworkThread() override = default;

  // Runs a loop of the given type on the calling thread; returns its exit code
  // when the loop has ended and Cleanup has run (-1 at once if this object's
  // loop already runs). A quit posted during Init ends the loop at once.
  int RunOnCurrentThreadWithLoop(MessageLoop::Type type);
  // The loop while RunOnCurrentThreadWithLoop runs, else null.
  MessageLoop* message_loop() const { return loop_; }

  // The per-thread flag that records an orderly end of the calling thread.
  static void SetThreadWasQuitProperly(bool value);
  static bool ThreadWasQuitProperly();

 protected:
  // Start hook: on the thread, after the loop exists, before it runs.
  virtual void Init() {}
  // End hook: on the thread, after the loop has ended, before it is destroyed.
  virtual void Cleanup() {}

 private:
  MessageLoop* loop_ = nullptr;
};

}  // namespace base
