/*
 * Checks the callbacks made by base::SupportWeakCallback::ToWeakCallback, which run only while
 * their owner exists and hasn't cancelled them. A dropped call does nothing and returns a
 * value-initialised result. The tests also cover copied owners, state kept inside the lambda and
 * callbacks made on another thread.
 */
#include "base/callback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "loop_test_util.h"

namespace {

using base_test::LifetimeCounter;

TEST(WeakCallback, DroppedOnceOwnerIsGoneWithAValueInitialisedResult) {
  int calls = 0;
  auto owner = std::make_unique<base::SupportWeakCallback>();
  auto as_bool = owner->ToWeakCallback([&calls] { ++calls; return true; });
  auto as_int = owner->ToWeakCallback([&calls](int x) { ++calls; return x * 2; });
  auto as_string = owner->ToWeakCallback([&calls] { ++calls; return std::string("alive"); });
  auto as_void = owner->ToWeakCallback([&calls] { ++calls; });
  EXPECT_TRUE(as_bool());
  EXPECT_EQ(as_int(21), 42);
  EXPECT_EQ(as_string(), "alive");
  as_void();
  EXPECT_EQ(calls, 4);

  owner.reset();
  EXPECT_TRUE(as_bool.Expired());
  EXPECT_FALSE(as_bool());
  // Doubling 21 gave 42 while the owner lived; now the lambda isn't entered, the result is 0 and
  // calls stays at 4.
  EXPECT_EQ(as_int(21), 0);
  EXPECT_EQ(as_string(), "");
  as_void();
  EXPECT_EQ(calls, 4);
}

TEST(WeakCallback, DefaultConstructedIsDropped) {
  base::WeakCallback<bool (*)()> empty;
  EXPECT_TRUE(empty.Expired());
  EXPECT_FALSE(empty());
}

TEST(WeakCallback, CancelDropsOnlyCallbacksMadeBefore) {
  base::SupportWeakCallback owner;
  int calls = 0;
  auto before = owner.ToWeakCallback([&calls] { ++calls; });
  // Cancelling leaves the owner usable: before() adds nothing and after() adds 10, so a total of
  // 11 would mean the cancel had failed.
  owner.CancelWeakCallbacks();
  auto after = owner.ToWeakCallback([&calls] { calls += 10; });
  before();
  after();
  EXPECT_EQ(calls, 10);
}

TEST(WeakCallback, CopiedOwnerHasItsOwnToken) {
  auto original = std::make_unique<base::SupportWeakCallback>();
  base::SupportWeakCallback copy(*original);
  int calls = 0;
  auto of_original = original->ToWeakCallback([&calls] { ++calls; });
  auto of_copy = copy.ToWeakCallback([&calls] { calls += 10; });
  // Only the original's callback may expire; sharing one token would either drop of_copy or keep
  // of_original alive.
  original.reset();
  of_original();
  of_copy();
  EXPECT_EQ(calls, 10);
}

TEST(WeakCallback, WorksInsideClosureWithStateAndReleasesIt) {
  std::atomic<int> alive = 0;
  base::SupportWeakCallback owner;
  {
    LifetimeCounter counter(&alive);
    int runs = 0;
    base::Closure closure = owner.ToWeakCallback([counter, n = 0, &runs]() mutable { runs = ++n; });
    closure();
    closure();
    EXPECT_EQ(runs, 2);  // the lambda's own state persists between calls
    // One count is the local counter and the other the copy inside the closure, so no call has
    // left a further copy behind.
    EXPECT_EQ(alive, 2);
  }
  EXPECT_EQ(alive, 0);
}

TEST(WeakCallback, MadeOnAnotherThreadIsCheckedWhereItRuns) {
  auto owner = std::make_unique<base::SupportWeakCallback>();
  int calls = 0;
  base::Closure made_elsewhere;
  std::thread engine([&] { made_elsewhere = owner->ToWeakCallback([&calls] { ++calls; }); });
  // The join makes the other thread's write to made_elsewhere visible before it is called here.
  engine.join();
  made_elsewhere();
  owner.reset();
  made_elsewhere();
  EXPECT_EQ(calls, 1);
}

}  // namespace
