/*
 * Drives the limiter with made-up millisecond times, so the test needs no clock and no waiting,
 * and then checks the toast wording for each cause of a lost page, both with and without a reload.
 */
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
  // The calls at 1'000, 2'000 and 60'000 fill the window again. The refused calls at 3'000 and
  // 59'999 take no place in it, or the call at 60'000 would have been refused as well.
  EXPECT_FALSE(limiter.Allow(60'500));
}

}  // namespace

namespace {

TEST(RecoveryToastText, NamesTheMemoryLimitApartFromACrash) {
  using engine::TerminationStatus;
  const std::u16string memory = app::RecoveryToastText(TerminationStatus::kOutOfMemory, true);
  EXPECT_NE(memory.find(u"内存"), std::u16string::npos);
  EXPECT_NE(memory.find(u"已重新加载"), std::u16string::npos);
  EXPECT_NE(app::RecoveryToastText(TerminationStatus::kOutOfMemory, false).find(u"稍后"), std::u16string::npos);
  for (TerminationStatus other : {TerminationStatus::kCrashed, TerminationStatus::kKilled, TerminationStatus::kAbnormal}) {
    EXPECT_EQ(app::RecoveryToastText(other, true), u"页面意外中断，已重新加载。");
    EXPECT_EQ(app::RecoveryToastText(other, false).find(u"内存"), std::u16string::npos);
  }
}

}  // namespace
