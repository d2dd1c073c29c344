/*
 * Checks that a weak callback runs while its owner lives and returns false without running
 * afterwards.
 */
#include <gtest/gtest.h>

#include "base/callback.h"

TEST(WeakCallback, DroppedOnceOwnerIsGone) {
  int calls = 0;
  auto owner = std::make_unique<base::SupportWeakCallback>();
  auto cb = owner->ToWeakCallback([&calls] { ++calls; return true; });
  EXPECT_TRUE(cb());
  owner.reset();
  EXPECT_FALSE(cb());
  EXPECT_EQ(calls, 1);
}
