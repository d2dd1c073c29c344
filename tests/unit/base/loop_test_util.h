#pragma once
// Helpers for tests that run a message loop.

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>

#include "base/message_loop.h"

namespace base_test {

constexpr int kTimedOut = -99;

// Fails the test instead of hanging: quits the calling thread's loop with
// kTimedOut once 'seconds' have passed. Arm it after the loop exists.
class LoopTimeout {
 public:
  explicit LoopTimeout(unsigned seconds = 5) : loop_(base::MessageLoop::Current()) {
    source_ = g_timeout_source_new_seconds(seconds);
    g_source_set_callback(source_, &LoopTimeout::Fire, loop_, nullptr);
    g_source_attach(source_, loop_->context());
  }
  ~LoopTimeout() {
    g_source_destroy(source_);
    g_source_unref(source_);
  }
  LoopTimeout(const LoopTimeout&) = delete;
  LoopTimeout& operator=(const LoopTimeout&) = delete;

 private:
  static gboolean Fire(gpointer data) {
    ADD_FAILURE() << "the loop did not end in time";
    static_cast<base::MessageLoop*>(data)->Quit(kTimedOut);
    return G_SOURCE_REMOVE;
  }

  base::MessageLoop* loop_;
  GSource* source_;
};

// Counts constructions and destructions of copies: captured in a task, it
// shows whether the task's state was released.
struct LifetimeCounter {
  explicit LifetimeCounter(std::atomic<int>* alive) : alive_(alive) { ++*alive_; }
  LifetimeCounter(const LifetimeCounter& other) : alive_(other.alive_) { ++*alive_; }
  LifetimeCounter& operator=(const LifetimeCounter&) = delete;
  ~LifetimeCounter() { --*alive_; }
  std::atomic<int>* alive_;
};

}  // namespace base_test
