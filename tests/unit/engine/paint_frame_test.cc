/*
 * Tests the paint buffers and the pool that recycles them, comparing data pointers to tell whether
 * two acquisitions share memory. The pool tests steer reuse through shared_ptr lifetimes alone: a
 * result kept in a local stays in use, while one dropped at the end of its statement is free for
 * the next Acquire.
 */
#include "engine/paint_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using engine::PaintFrame;
using engine::PaintFramePool;

TEST(PaintFrame, HasTheFramesLayoutOrIsEmpty) {
  struct Case {
    int width, height;
    bool valid;
  };
  // 70000 x 70000 x 4 is 19,600,000,000 bytes, far beyond 32 bits, so a size computed in int would
  // overflow instead of being refused.
  for (const Case& c : {Case{1920, 1080, true}, Case{1, 1, true}, Case{0, 10, false}, Case{10, -1, false},
                        Case{70000, 70000, false}}) {
    PaintFrame frame(c.width, c.height);
    EXPECT_EQ(frame.IsValid(), c.valid) << c.width << "x" << c.height;
    if (c.valid) {
      EXPECT_EQ(frame.stride(), c.width * 4);
      EXPECT_EQ(frame.size(), static_cast<size_t>(c.width) * c.height * 4);
    } else {
      EXPECT_EQ(frame.data(), nullptr);
      EXPECT_EQ(frame.size(), 0u);
    }
  }
}

TEST(PaintFramePool, HandsOutOnlyFramesNobodyElseHolds) {
  PaintFramePool pool;
  const uint8_t* first = pool.Acquire(64, 32)->data();
  // Let go at once: the same memory again.
  EXPECT_EQ(pool.Acquire(64, 32)->data(), first);

  std::shared_ptr<const PaintFrame> shown = pool.Acquire(64, 32);
  std::shared_ptr<PaintFrame> next = pool.Acquire(64, 32);
  EXPECT_NE(next->data(), shown->data());
  // The marker byte shows later that the extra frame did not reuse this memory.
  next->data()[0] = 0x5a;
  std::shared_ptr<const PaintFrame> held = std::move(next);

  // Three held: a fourth is made but not pooled; the held pixels are untouched.
  std::shared_ptr<const PaintFrame> third = pool.Acquire(64, 32);
  std::shared_ptr<PaintFrame> extra = pool.Acquire(64, 32);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(pool.PooledCount(), 3u);
  for (const auto* other : {shown.get(), held.get(), third.get()})
    EXPECT_NE(extra->data(), other->data());
  EXPECT_EQ(held->data()[0], 0x5a);

  // Once a holder lets go its frame comes back.
  const uint8_t* released = held->data();
  held.reset();
  EXPECT_EQ(pool.Acquire(64, 32)->data(), released);
}

TEST(PaintFramePool, ANewSizeForgetsTheOldFramesButNotTheirHolders) {
  PaintFramePool pool;
  std::shared_ptr<const PaintFrame> old = pool.Acquire(64, 32);
  std::shared_ptr<PaintFrame> resized = pool.Acquire(128, 64);
  ASSERT_NE(resized, nullptr);
  EXPECT_EQ(resized->width(), 128);
  EXPECT_EQ(pool.PooledCount(), 1u);
  // The old frame outlives its place in the pool because this shared_ptr still owns it.
  EXPECT_EQ(old->width(), 64);
  EXPECT_EQ(pool.Acquire(0, 64), nullptr);
}

}  // namespace
