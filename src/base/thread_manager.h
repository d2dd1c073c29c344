#pragma once
// Threads known to the kit by an identifier (0 is the UI thread), and task
// posting to them from any thread.
//
// Posting never runs the task synchronously, even when the caller is the
// target thread: the task runs on a later turn of the target's loop, one task
// per turn, so a quit inside a task ends the loop before the next one; a
// ready task comes before the loop's default-priority sources. Tasks
// posted to one thread run in posting order; delayed tasks run by due time,
// ties in posting order (an undelayed task is due when posted). Nested loops
// on the thread's context (modal dialogs) keep running tasks, as modal loops
// keep dispatching posted messages.
//
// Posting is safe from any thread. Posting to an unknown identifier or an
// empty task returns false and drops the task. When a thread unregisters (or
// its MessageLoop is destroyed) its queued tasks are dropped on that thread,
// never run anywhere. Dropped tasks are destroyed outside every lock.
//
//   base::ThreadManager::RegisterThread(0);
//   base::ThreadManager::PostDelayedTask(0, owner->ToWeakCallback([] {...}), 500);

#include <cstdint>

#include "base/callback.h"

namespace base {

constexpr int kThreadUI = 0;

class ThreadManager {
 public:
  // Registers the calling thread (which must have a MessageLoop) under id, a
  // non-negative number; tasks then run on the thread's current loop. Returns
  // false when id is taken by another thread or this thread has another id.
  static bool RegisterThread(int id);
  // Unregisters the calling thread; tasks still queued for it are dropped.
  static bool UnregisterThread();
  // The identifier of the calling thread, or -1.
  static int QueryThreadId();
  static bool PostTask(int id, Closure task);
  // A negative delay counts as none; a huge one saturates (the task never runs).
  static bool PostDelayedTask(int id, Closure task, int64_t delay_ms);
};

}  // namespace base
