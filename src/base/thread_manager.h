#pragma once
// Threads known to the kit by an identifier (0 is the UI thread), and task
// posting to them from any thread.
//
// Posting never runs the task synchronously, even when the caller is the
// target thread: the task runs on a later turn of the target's loop. Tasks
// posted to one thread run in posting order; delayed tasks run by due time,
// ties in posting order. Posting to an unknown identifier returns false and
// drops the task.
//
//   base::ThreadManager::RegisterThread(0);
//   base::ThreadManager::PostDelayedTask(0, owner->ToWeakCallback([] {...}), 500);

#include <cstdint>

#include "base/callback.h"

namespace base {

constexpr int kThreadUI = 0;

class ThreadManager {
 public:
  // Registers the calling thread (which must have a MessageLoop) under id.
  // Returns false when id is taken by another thread.
  static bool RegisterThread(int id);
  // Unregisters the calling thread; tasks still queued for it are dropped.
  static bool UnregisterThread();
  // The identifier of the calling thread, or -1.
  static int QueryThreadId();
  static bool PostTask(int id, Closure task);
  static bool PostDelayedTask(int id, Closure task, int64_t delay_ms);
};

}  // namespace base
