#include "app/reload_limiter.h"

#include <gtest/gtest.h>

namespace {

TEST(ReloadLimiter, AllowsAFewReloadsPerWindow) {
  app::ReloadLimiter limiter(3, 60'000);
  EXPECT_TRUE(limiter.Allow(0));
  EXPECT_TRUE(limiter.Allow(1'000));
  EXPECT_TRUE(limiter.Allow(2'000));
  EXPECT_FALSE(limiter.Allow(3'000));   // a page that keeps crashing is left alone
  EXPECT_FALSE(limiter.Allow(59'999));
  EXPECT_TRUE(limiter.Allow(60'000));   // the first reload has left the window
  EXPECT_FALSE(limiter.Allow(60'500));
}

}  // namespace
