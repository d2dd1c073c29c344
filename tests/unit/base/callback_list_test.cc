/*
 * Checks base::UnregisteredCallbackList, whose entries run once in the order they were added and
 * are then dropped. Adding an entry returns a handle that takes it back, and that handle must stay
 * callable after the entry has run or the list is gone. Other tests change, clear or destroy the
 * list from inside a running callback. LifetimeCounter copies captured in the callbacks show when
 * entries are released.
 */
#include "base/callback_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "loop_test_util.h"

namespace {

using base::UnregisteredCallbackList;
using base_test::LifetimeCounter;

TEST(UnregisteredCallbackList, RunCallsEachEntryOnceInOrderThenIsEmpty) {
  UnregisteredCallbackList list;
  std::string order;
  list.AddCallback([&order] { order += 'a'; });
  list.AddCallback([&order] { order += 'b'; });
  list.AddCallback([&order] { order += 'c'; });
  EXPECT_EQ(list.Size(), 3u);
  list.Run();
  EXPECT_EQ(order, "abc");
  EXPECT_TRUE(list.IsEmpty());
  list.Run();
  EXPECT_EQ(order, "abc");
}

TEST(UnregisteredCallbackList, UnregisterBeforeRunTakesTheEntryBack) {
  UnregisteredCallbackList list;
  std::string order;
  list.AddCallback([&order] { order += 'a'; });
  auto unregister_b = list.AddCallback([&order] { order += 'b'; });
  auto unregister_c = list.AddCallback([&order] { order += 'c'; });
  unregister_b();
  unregister_b();  // twice is harmless
  EXPECT_EQ(list.Size(), 2u);
  list.Run();
  unregister_c();  // after it ran: harmless
  EXPECT_EQ(order, "ac");
}

TEST(UnregisteredCallbackList, HandleIsSafeAfterTheListIsDestroyed) {
  std::atomic<int> alive = 0;
  base::UnregisterCallback unregister;
  {
    UnregisteredCallbackList list;
    LifetimeCounter counter(&alive);
    unregister = list.AddCallback([counter] {});
  }
  // The local counter and the copy held by the entry both ended with the block, so anything above
  // 0 would mean the handle keeps the callback alive.
  EXPECT_EQ(alive, 0);  // the list released its entries
  unregister();
}

TEST(UnregisteredCallbackList, ChangesDuringRun) {
  UnregisteredCallbackList list;
  std::string order;
  // Declared before the first callback, which captures it by reference; it gets its value only
  // when c is added, still before Run.
  base::UnregisterCallback unregister_c;
  list.AddCallback([&] {
    order += 'a';
    list.AddCallback([&order] { order += 'x'; });  // waits for the next Run
    unregister_c();                                // not run yet: taken back
  });
  list.AddCallback([&order] { order += 'b'; });
  unregister_c = list.AddCallback([&order] { order += 'c'; });
  // This run goes a, then b: c was taken back by a, and x, added by a, is left as the single entry
  // for the second run.
  list.Run();
  EXPECT_EQ(order, "ab");
  EXPECT_EQ(list.Size(), 1u);
  list.Run();
  EXPECT_EQ(order, "abx");
}

TEST(UnregisteredCallbackList, ClearDuringRunStopsTheRest) {
  UnregisteredCallbackList list;
  std::string order;
  list.AddCallback([&] { order += 'a'; list.Clear(); });
  list.AddCallback([&order] { order += 'b'; });
  list.Run();
  EXPECT_EQ(order, "a");
  EXPECT_TRUE(list.IsEmpty());
}

TEST(UnregisteredCallbackList, CallbackMayDestroyTheList) {
  auto list = std::make_unique<UnregisteredCallbackList>();
  std::atomic<int> alive = 0;
  std::string order;
  // The reset destroys the list while its own Run is still on the stack, so Run must not touch the
  // list's members after this callback returns.
  list->AddCallback([&] { order += 'a'; list.reset(); });
  {
    LifetimeCounter counter(&alive);
    // This entry never runs, so its counter copy reaches zero only if destroying the list also
    // releases entries that were still pending.
    list->AddCallback([&order, counter] { order += 'b'; });
  }
  list->Run();
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(order, "a");  // a destroyed list runs nothing more
  EXPECT_EQ(alive, 0);
}

TEST(UnregisteredCallbackList, ClearReleasesEveryEntry) {
  UnregisteredCallbackList list;
  std::atomic<int> alive = 0;
  bool ran = false;
  {
    LifetimeCounter counter(&alive);
    list.AddCallback([counter, &ran] { ran = true; });
    list.AddCallback([counter, &ran] { ran = true; });
  }
  // The local counter is gone, so these two are the copies held by the entries.
  EXPECT_EQ(alive, 2);
  list.Clear();
  EXPECT_EQ(alive, 0);
  EXPECT_TRUE(list.IsEmpty());
  list.Run();
  EXPECT_FALSE(ran);
}

TEST(UnregisteredCallbackList, EmptyCallbackIsNotAdded) {
  UnregisteredCallbackList list;
  // Nothing is added, yet the returned handle must still be callable.
  auto unregister = list.AddCallback(base::Closure());
  EXPECT_TRUE(list.IsEmpty());
  unregister();
  list.Run();
}

}  // namespace
