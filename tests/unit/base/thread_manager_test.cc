/*
 * Checks how closures are posted to threads by number. A thread with a message loop registers an
 * id, any thread may post to that id, and the tasks wait until the owner runs its loop. The
 * fixture registers the test's thread, which the tests then reach as id 0, and a quit posted from
 * a task ends the run. Tests with a worker thread use promises, so that nothing is posted before
 * the worker has registered. Tasks that are refused or dropped have to release what they captured,
 * which counters and a destructor probe verify.
 */
#include "base/thread_manager.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/message_loop.h"
#include "loop_test_util.h"

namespace {

using base::MessageLoop;
using base::ThreadManager;
using base_test::LifetimeCounter;
using base_test::LoopTimeout;

// A loop on the test's thread registered as the UI thread, with a time-out.
class ThreadManagerTest : public ::testing::Test {
 protected:
  // Registration needs a loop on the thread; loop_ is a member and already exists when SetUp runs.
  void SetUp() override { ASSERT_TRUE(ThreadManager::RegisterThread(base::kThreadUI)); }
  // The result is ignored because a test may have unregistered the thread itself, in which case
  // this returns false.
  void TearDown() override { ThreadManager::UnregisterThread(); }

  MessageLoop loop_;
  LoopTimeout timeout_;
};

TEST(ThreadManager, RegistrationRules) {
  EXPECT_FALSE(ThreadManager::RegisterThread(0));  // no loop on this thread
  EXPECT_EQ(ThreadManager::QueryThreadId(), -1);
  EXPECT_FALSE(ThreadManager::UnregisterThread());

  MessageLoop loop;
  EXPECT_FALSE(ThreadManager::RegisterThread(-3));
  EXPECT_TRUE(ThreadManager::RegisterThread(0));
  EXPECT_EQ(ThreadManager::QueryThreadId(), 0);
  EXPECT_TRUE(ThreadManager::RegisterThread(0));   // again, same id: fine
  EXPECT_FALSE(ThreadManager::RegisterThread(5));  // one id per thread

  // Both start at values the checks below reject, so a thread that stops early can't pass.
  bool other_took_0 = true;
  int other_id = 0;
  std::thread other([&] {
    MessageLoop other_loop;
    other_took_0 = ThreadManager::RegisterThread(0);
    ASSERT_TRUE(ThreadManager::RegisterThread(1));
    other_id = ThreadManager::QueryThreadId();
    EXPECT_TRUE(ThreadManager::UnregisterThread());
  });
  other.join();
  EXPECT_FALSE(other_took_0);
  EXPECT_EQ(other_id, 1);

  EXPECT_TRUE(ThreadManager::UnregisterThread());
  EXPECT_EQ(ThreadManager::QueryThreadId(), -1);
  EXPECT_FALSE(ThreadManager::UnregisterThread());
  EXPECT_FALSE(ThreadManager::PostTask(0, [] {}));
}

TEST(ThreadManager, DestroyingTheLoopUnregistersTheThread) {
  {
    MessageLoop loop;
    ASSERT_TRUE(ThreadManager::RegisterThread(0));
  }
  EXPECT_EQ(ThreadManager::QueryThreadId(), -1);
  EXPECT_FALSE(ThreadManager::PostTask(0, [] {}));
}

TEST_F(ThreadManagerTest, PostingNeverRunsTheTaskSynchronously) {
  int runs = 0;
  ASSERT_TRUE(ThreadManager::PostTask(0, [&] {
    // Posted from inside a running task: it has to wait until the outer task returns, and then the
    // same Run picks it up and quits.
    ThreadManager::PostTask(0, [&] { ++runs; base::PostQuitMessage(0); });
    EXPECT_EQ(runs, 0);  // even when posted from the target thread itself
  }));
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(loop_.Run(), 0);
  EXPECT_EQ(runs, 1);
}

TEST_F(ThreadManagerTest, TasksRunInPostingOrderAndDelayedOnesByDueTime) {
  std::vector<std::string> order;
  const size_t expected_count = 7;
  auto record = [&order, expected_count](const char* name) {
    // Whichever task comes last ends the run, so Run returns once seven names are recorded,
    // whatever their order.
    return [&order, expected_count, name] {
      order.push_back(name);
      if (order.size() == expected_count)
        base::PostQuitMessage(0);
    };
  };
  ThreadManager::PostDelayedTask(0, record("delay 60"), 60);
  ThreadManager::PostDelayedTask(0, record("delay 20 first"), 20);
  ThreadManager::PostTask(0, record("now 1"));
  ThreadManager::PostDelayedTask(0, record("delay 20 second"), 20);
  ThreadManager::PostDelayedTask(0, record("delay 0"), 0);
  ThreadManager::PostDelayedTask(0, record("delay -5"), -5);  // negative counts as none
  ThreadManager::PostTask(0, record("now 2"));
  EXPECT_EQ(loop_.Run(), 0);
  // Delays of 0 and -5 keep their posting place among the immediate tasks. The two 20 ms tasks
  // stay in posting order, and both come before the 60 ms one although that was posted first.
  const std::vector<std::string> expected = {"now 1",          "delay 0",         "delay -5", "now 2",
                                             "delay 20 first", "delay 20 second", "delay 60"};
  EXPECT_EQ(order, expected);
}

TEST_F(ThreadManagerTest, PostingFromAnotherThreadWhileTheLoopRuns) {
  constexpr int kTasks = 2000;
  std::vector<int> order;
  std::atomic<bool> all_on_ui = true;
  std::atomic<int> poster_id = 0;
  const std::thread::id ui = std::this_thread::get_id();
  // Declared out here so that it outlives the task that starts it and can be joined after Run;
  // destroying a thread object that is still joinable would end the program.
  std::thread poster;
  ThreadManager::PostTask(0, [&] {
    // Start posting only once the loop is running.
    poster = std::thread([&] {
      // This thread has no loop and no id, which gives -1, yet it may post to others.
      poster_id = ThreadManager::QueryThreadId();
      for (int i = 0; i < kTasks; ++i) {
        ThreadManager::PostTask(0, [&, i] {
          // Needs no lock: the tasks run one after another on the loop's thread, and the test
          // reads order after Run has returned.
          order.push_back(i);
          if (std::this_thread::get_id() != ui)
            all_on_ui = false;
        });
      }
      // Posted last, so with tasks run in posting order the quit can't overtake the 2000 before
      // it.
      ThreadManager::PostTask(0, [] { base::PostQuitMessage(9); });
    });
  });
  EXPECT_EQ(loop_.Run(), 9);
  poster.join();
  EXPECT_EQ(poster_id, -1);
  EXPECT_TRUE(all_on_ui);
  ASSERT_EQ(order.size(), static_cast<size_t>(kTasks));
  for (int i = 0; i < kTasks; ++i)
    ASSERT_EQ(order[i], i);
}

TEST_F(ThreadManagerTest, RefusedTasksAreReleased) {
  std::atomic<int> alive = 0;
  {
    LifetimeCounter counter(&alive);
    // The closure holds a copy of counter. If a refused post kept the closure, alive would still
    // be above 0 after the scope.
    EXPECT_FALSE(ThreadManager::PostTask(42, [counter] {}));  // nobody has id 42
    EXPECT_FALSE(ThreadManager::PostDelayedTask(-1, [counter] {}, 10));
  }
  EXPECT_EQ(alive, 0);
  EXPECT_FALSE(ThreadManager::PostTask(0, base::Closure()));
}

TEST_F(ThreadManagerTest, HugeDelayNeitherOverflowsNorRuns) {
  bool ran = false;
  // GLib counts time in microseconds. INT64_MAX milliseconds would overflow when multiplied by
  // 1000; INT64_MAX / 1000 survives that but would overflow once the current time is added. The 10
  // ms quit shows that ordinary delays still work beside them.
  EXPECT_TRUE(ThreadManager::PostDelayedTask(0, [&ran] { ran = true; }, INT64_MAX));
  EXPECT_TRUE(ThreadManager::PostDelayedTask(0, [&ran] { ran = true; }, INT64_MAX / 1000));
  ThreadManager::PostDelayedTask(0, [] { base::PostQuitMessage(0); }, 10);
  EXPECT_EQ(loop_.Run(), 0);
  EXPECT_FALSE(ran);
}

TEST(ThreadManager, TasksForAThreadThatUnregistersAreDroppedThere) {
  std::promise<void> registered, posted;
  std::atomic<int> alive = 0;
  std::atomic<int> runs = 0;
  std::atomic<bool> destroyed_elsewhere = false;
  std::thread::id worker_id;

  // Records whether its destructor ran on a thread other than its owner, so the test can tell
  // where a dropped task was destroyed.
  struct Probe {
    std::atomic<bool>* destroyed_elsewhere;
    std::thread::id owner;
    ~Probe() {
      if (std::this_thread::get_id() != owner)
        *destroyed_elsewhere = true;
    }
  };

  std::thread worker([&] {
    MessageLoop loop;
    worker_id = std::this_thread::get_id();
    ASSERT_TRUE(ThreadManager::RegisterThread(7));
    registered.set_value();
    posted.get_future().wait();
    EXPECT_TRUE(ThreadManager::UnregisterThread());  // without ever running the loop
  });
  registered.get_future().wait();
  for (int i = 0; i < 3; ++i) {
    LifetimeCounter counter(&alive);
    // Shared so that the destructor runs once, with the last copy. The worker is still waiting at
    // this point, so the queued closure outlives this local pointer. worker_id can be read because
    // it was set before the registered promise.
    auto probe = std::make_shared<Probe>(&destroyed_elsewhere, worker_id);
    EXPECT_TRUE(ThreadManager::PostDelayedTask(7, [counter, probe, &runs] { ++runs; }, i * 10));
  }
  // Lets the worker unregister only after the three tasks are queued, so there is something to
  // drop.
  posted.set_value();
  worker.join();
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(alive, 0);
  EXPECT_FALSE(destroyed_elsewhere);
  EXPECT_FALSE(ThreadManager::PostTask(7, [] {}));
}

TEST_F(ThreadManagerTest, TaskMayUnregisterItsOwnThread) {
  std::atomic<int> alive = 0;
  bool later_ran = false;
  ThreadManager::PostTask(0, [] {
    // The queue is dropped while one of its own tasks is running. The quit that follows still
    // works, as it goes to the thread's current loop and needs no registration.
    ThreadManager::UnregisterThread();
    base::PostQuitMessage(2);
  });
  {
    // The scope ends the local counter before Run, so afterwards alive reflects just the copy in
    // the queued task.
    LifetimeCounter counter(&alive);
    ThreadManager::PostTask(0, [counter, &later_ran] { later_ran = true; });
  }
  EXPECT_EQ(loop_.Run(), 2);
  EXPECT_FALSE(later_ran);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(ThreadManager::QueryThreadId(), -1);
}

TEST_F(ThreadManagerTest, NestedLoopKeepsRunningPostedTasks) {
  std::string order;
  ThreadManager::PostTask(0, [&] {
    order += "modal(";
    // What a modal dialog does: run a nested loop on the same context.
    GMainLoop* modal = g_main_loop_new(loop_.context(), FALSE);
    // Queued while the outer task is still running. The nested loop has to dispatch it, or nothing
    // would quit modal and its own time-out would report the failure.
    ThreadManager::PostTask(0, [&order, modal] {
      order += "inner";
      g_main_loop_quit(modal);
    });
    // The fixture's time-out cannot end a loop it does not know; this one can.
    GSource* modal_timeout = g_timeout_source_new_seconds(5);
    g_source_set_callback(modal_timeout, [](gpointer data) -> gboolean {
      ADD_FAILURE() << "posted tasks did not run in the nested loop";
      g_main_loop_quit(static_cast<GMainLoop*>(data));
      return G_SOURCE_REMOVE;
    }, modal, nullptr);
    g_source_attach(modal_timeout, loop_.context());
    g_main_loop_run(modal);
    // Destroying detaches the source from the context, so it can't fire later with a freed loop;
    // the unref then gives up the reference held since creation.
    g_source_destroy(modal_timeout);
    g_source_unref(modal_timeout);
    g_main_loop_unref(modal);
    order += ")";
    base::PostQuitMessage(0);
  });
  EXPECT_EQ(loop_.Run(), 0);
  EXPECT_EQ(order, "modal(inner)");
}

TEST_F(ThreadManagerTest, WeakTaskPostedFromAnotherThreadIsDroppedWhenItsOwnerIsGone) {
  int calls = 0;
  auto kept = std::make_unique<base::SupportWeakCallback>();
  auto deleted = std::make_unique<base::SupportWeakCallback>();
  std::thread engine([&] {
    ThreadManager::PostTask(0, deleted->ToWeakCallback([&calls] { calls += 100; }));
    ThreadManager::PostTask(0, kept->ToWeakCallback([&calls] { calls += 1; }));
    ThreadManager::PostTask(0, [] { base::PostQuitMessage(0); });
  });
  engine.join();
  // The owner goes after its task is queued but before the loop runs, so the check for a living
  // owner must happen when the task is called. Otherwise calls would be 101.
  deleted.reset();
  EXPECT_EQ(loop_.Run(), 0);
  EXPECT_EQ(calls, 1);
}

TEST_F(ThreadManagerTest, ThreadsRunTheirOwnTasks) {
  std::promise<void> ready;
  std::thread::id ran_on, worker_id;
  std::thread worker([&] {
    worker_id = std::this_thread::get_id();
    MessageLoop loop;
    LoopTimeout timeout;
    ASSERT_TRUE(ThreadManager::RegisterThread(1));
    ready.set_value();
    EXPECT_EQ(loop.Run(), 4);
  });
  ready.get_future().wait();
  ThreadManager::PostTask(1, [&ran_on] {
    ran_on = std::this_thread::get_id();
    ThreadManager::PostTask(0, [] { base::PostQuitMessage(6); });
    // The quit acts on the loop of the calling thread: 4 ends the worker's run here, while the 6
    // posted to id 0 ends the test's own.
    base::PostQuitMessage(4);
  });
  EXPECT_EQ(loop_.Run(), 6);
  worker.join();
  EXPECT_EQ(ran_on, worker_id);
}

}  // namespace
