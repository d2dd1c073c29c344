/*
 * Runs message loops on the test's own thread and on a second one, and checks exit codes, task
 * order and the GLib context a loop uses. A loop takes the place of the thread's current loop
 * while it lives and gives it back when destroyed, so several tests put loops in inner scopes and
 * compare the state before, inside and after. Work reaches a loop through posted tasks, a plain
 * GLib idle source or a direct Quit.
 */
#include "base/message_loop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/thread_manager.h"
#include "loop_test_util.h"

namespace {

using base::MessageLoop;
using base::ThreadManager;
using base_test::LoopTimeout;

TEST(MessageLoop, QuitBeforeRunMakesRunReturnAtOnce) {
  MessageLoop loop;
  loop.Quit(7);
  EXPECT_EQ(loop.Run(), 7);
  EXPECT_FALSE(loop.IsRunning());
}

TEST(MessageLoop, PostQuitMessageEndsRunAfterTheCurrentTask) {
  MessageLoop loop;
  LoopTimeout timeout;
  ASSERT_TRUE(ThreadManager::RegisterThread(0));
  std::string order;
  ThreadManager::PostTask(0, [&] {
    order += 'q';
    EXPECT_TRUE(MessageLoop::Current()->IsRunning());
    base::PostQuitMessage(3);
    base::PostQuitMessage(4);  // the first quit of a run sets the code
    order += 'r';              // the current task finishes
  });
  // Queued behind the quitting task, so it is still pending when the first Run returns: order is
  // "qr" then, and "qrn" after the second.
  ThreadManager::PostTask(0, [&] { order += 'n'; });
  EXPECT_EQ(loop.Run(), 3);
  EXPECT_EQ(order, "qr");

  // The loop runs again; the task left over runs then.
  ThreadManager::PostTask(0, [&] { base::PostQuitMessage(5); });
  EXPECT_EQ(loop.Run(), 5);
  EXPECT_EQ(order, "qrn");
}

TEST(MessageLoop, PostQuitMessageWithoutLoopDoesNothing) {
  ASSERT_EQ(MessageLoop::Current(), nullptr);
  base::PostQuitMessage(1);
}

TEST(MessageLoop, UiLoopRunsTheDefaultContext) {
  GMainContext* thread_default_before = g_main_context_get_thread_default();
  {
    MessageLoop loop(MessageLoop::Type::kUI);
    EXPECT_EQ(loop.context(), g_main_context_default());
    EXPECT_EQ(g_main_context_get_thread_default(), thread_default_before);
    EXPECT_EQ(MessageLoop::Current(), &loop);

    // A plain GLib source on the default context (as GTK's are) is served.
    LoopTimeout timeout;
    // The lambda captures nothing so that it converts to a GLib callback; the loop therefore
    // travels as the data pointer.
    g_idle_add([](gpointer data) -> gboolean {
      static_cast<MessageLoop*>(data)->Quit(11);
      return G_SOURCE_REMOVE;
    }, &loop);
    EXPECT_EQ(loop.Run(), 11);
  }
  EXPECT_EQ(MessageLoop::Current(), nullptr);
}

TEST(MessageLoop, DefaultLoopPushesItsOwnContextForItsLifetime) {
  GMainContext* before = g_main_context_get_thread_default();
  {
    MessageLoop outer;
    EXPECT_NE(outer.context(), g_main_context_default());
    EXPECT_EQ(g_main_context_get_thread_default(), outer.context());
    {
      MessageLoop inner;
      EXPECT_EQ(MessageLoop::Current(), &inner);
      EXPECT_EQ(g_main_context_get_thread_default(), inner.context());
      EXPECT_EQ(outer.Run(), -1);  // not the thread's current loop
    }
    EXPECT_EQ(MessageLoop::Current(), &outer);
    EXPECT_EQ(g_main_context_get_thread_default(), outer.context());
  }
  EXPECT_EQ(g_main_context_get_thread_default(), before);
  EXPECT_EQ(MessageLoop::Current(), nullptr);
}

TEST(MessageLoop, EachThreadHasItsOwnCurrentLoop) {
  MessageLoop loop;
  // Starts non-null, and run_elsewhere starts at 0, so the checks pass only if the other thread
  // wrote its results.
  MessageLoop* seen_on_thread = &loop;
  int run_elsewhere = 0;
  std::thread other([&] {
    seen_on_thread = MessageLoop::Current();
    run_elsewhere = loop.Run();  // a loop runs only on its own thread
  });
  other.join();
  EXPECT_EQ(seen_on_thread, nullptr);
  EXPECT_EQ(run_elsewhere, -1);
}

TEST(MessageLoop, NowMsIsMonotonic) {
  const int64_t first = MessageLoop::NowMs();
  // Equality is allowed because both readings can fall in the same millisecond.
  EXPECT_LE(first, MessageLoop::NowMs());
}

}  // namespace
