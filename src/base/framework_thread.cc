#include "base/framework_thread.h"

namespace base {

namespace {
thread_local bool tls_thread_was_quit_properly = false;
}  // namespace

int FrameworkThread::RunOnCurrentThreadWithLoop(MessageLoop::Type type) {
  if (loop_ != nullptr)
    return -1;  // already running; a thread object runs one loop at a time
  MessageLoop loop(type);
  loop_ = &loop;
  Init();
  const int exit_code = loop.Run();
  Cleanup();
  loop_ = nullptr;
  return exit_code;
}

void FrameworkThread::SetThreadWasQuitProperly(bool value) { tls_thread_was_quit_properly = value; }

bool FrameworkThread::ThreadWasQuitProperly() { return tls_thread_was_quit_properly; }

}  // namespace base
