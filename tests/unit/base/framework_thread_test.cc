/*
 * Checks that FrameworkThread::RunOnCurrentThreadWithLoop calls Init, runs the message loop and
 * then calls Cleanup, all on the calling thread, and returns the code given to PostQuitMessage.
 * RecordingThread logs the order and checks the loop's state in each hook. The loop exists only
 * during that call, so message_loop() is null before and after it.
 */
#include "base/framework_thread.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/thread_manager.h"
#include "loop_test_util.h"

namespace {

using base::FrameworkThread;
using base::MessageLoop;
using base::ThreadManager;

// Records what its hooks see, the way the application's UI thread object uses them.
class RecordingThread : public FrameworkThread {
 public:
  RecordingThread() : FrameworkThread("MainThread") {}
  std::vector<std::string> events;

 protected:
  void Init() override {
    events.push_back("init");
    EXPECT_NE(message_loop(), nullptr);
    EXPECT_EQ(MessageLoop::Current(), message_loop());
    EXPECT_FALSE(message_loop()->IsRunning());
    // The timeout attaches to the current loop, so it can't be made before Init, and Cleanup
    // resets it while that loop still exists.
    timeout_ = std::make_unique<base_test::LoopTimeout>();
    // The thread is registered under this id first, because the task below is posted to the id and
    // not to the loop.
    ASSERT_TRUE(ThreadManager::RegisterThread(base::kThreadUI));
    ThreadManager::PostTask(base::kThreadUI, ToWeakCallback([this] {
      events.push_back("task");
      EXPECT_TRUE(message_loop()->IsRunning());
      // The 5 ends the loop and comes back as the result of RunOnCurrentThreadWithLoop.
      base::PostQuitMessage(5);
    }));
  }
  void Cleanup() override {
    events.push_back("cleanup");
    EXPECT_NE(message_loop(), nullptr);  // the loop still exists, but has ended
    EXPECT_FALSE(message_loop()->IsRunning());
    timeout_.reset();
    SetThreadWasQuitProperly(true);
    EXPECT_TRUE(ThreadManager::UnregisterThread());
  }

 private:
  std::unique_ptr<base_test::LoopTimeout> timeout_;
};

TEST(FrameworkThread, HooksRunAroundTheLoopOnTheCallingThread) {
  RecordingThread thread;
  EXPECT_EQ(thread.thread_name(), "MainThread");
  EXPECT_EQ(thread.message_loop(), nullptr);
  EXPECT_EQ(thread.RunOnCurrentThreadWithLoop(MessageLoop::Type::kUI), 5);
  EXPECT_EQ(thread.events, (std::vector<std::string>{"init", "task", "cleanup"}));
  EXPECT_EQ(thread.message_loop(), nullptr);
  EXPECT_EQ(MessageLoop::Current(), nullptr);
  EXPECT_TRUE(FrameworkThread::ThreadWasQuitProperly());
  // The flag outlives the thread object, so it is put back here; the next test expects it to be
  // false on this thread.
  FrameworkThread::SetThreadWasQuitProperly(false);
}

TEST(FrameworkThread, RunsOnAnyThreadWithItsOwnContext) {
  RecordingThread thread;
  int code = 0;
  bool quit_properly_there = false;
  std::thread other([&] {
    code = thread.RunOnCurrentThreadWithLoop(MessageLoop::Type::kDefault);
    // Read inside the other thread, because after the join its flag can no longer be queried from
    // here.
    quit_properly_there = FrameworkThread::ThreadWasQuitProperly();
  });
  other.join();
  EXPECT_EQ(code, 5);
  EXPECT_EQ(thread.events, (std::vector<std::string>{"init", "task", "cleanup"}));
  EXPECT_TRUE(quit_properly_there);
  EXPECT_FALSE(FrameworkThread::ThreadWasQuitProperly());  // the flag is per thread
}

// The quit is posted before the loop starts and must not be lost: the run returns 8 instead of
// waiting.
TEST(FrameworkThread, QuitInInitEndsTheLoopAtOnceAndCleanupStillRuns) {
  class QuitsEarly : public FrameworkThread {
   public:
    // A null name is accepted and reads back as an empty string.
    QuitsEarly() : FrameworkThread(nullptr) {}
    bool cleaned_up = false;

   protected:
    void Init() override { base::PostQuitMessage(8); }
    void Cleanup() override { cleaned_up = true; }
  } thread;
  EXPECT_EQ(thread.thread_name(), "");
  EXPECT_EQ(thread.RunOnCurrentThreadWithLoop(MessageLoop::Type::kDefault), 8);
  EXPECT_TRUE(thread.cleaned_up);
}

}  // namespace
