#pragma once
// An off-screen frame handed over by reference: width * height pixels of 4
// bytes (B, G, R, A), rows of width * 4 bytes, top row first. A client may keep
// the reference as long as it likes: the engine never writes into a frame that
// anyone besides its pool still holds, so the pixels a holder sees stay the
// frame it was told of.
//
// The engine side draws each new frame into a pooled one:
//
//   engine::PaintFramePool pool;
//   std::shared_ptr<engine::PaintFrame> frame = pool.Acquire(w, h);   // nobody else holds it
//   Draw(frame->data(), frame->stride());
//   render_handler->OnPaintFrame(browser, PaintElementType::kView, dirty, frame);
//
// Frames and the pool belong to the engine's UI thread.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace engine {

class PaintFrame {
 public:
  // Empty (data() null) for a size of 0 or below, one too big to address, or
  // when the memory cannot be had. The pixels are not initialised.
  PaintFrame(int width, int height) {
    if (width <= 0 || height <= 0)
      return;
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    if (bytes > static_cast<uint64_t>(std::numeric_limits<int>::max()))
      return;
    // 64-byte rows start for the copy loops; 1080p rows (7680 bytes) stay aligned.
    pixels_.reset(static_cast<uint8_t*>(std::aligned_alloc(64, (static_cast<size_t>(bytes) + 63) & ~size_t{63})));
    if (pixels_) {
      width_ = width;
      height_ = height;
    }
  }
  PaintFrame(const PaintFrame&) = delete;
  PaintFrame& operator=(const PaintFrame&) = delete;

  bool IsValid() const { return pixels_ != nullptr; }
  const uint8_t* data() const { return pixels_.get(); }
  uint8_t* data() { return pixels_.get(); }
  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return width_ * 4; }
  size_t size() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4; }

 private:
  struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, FreeDeleter> pixels_;
  int width_ = 0;
  int height_ = 0;
};

// A few frames of one size, reused once nobody else holds them, so a steady
// animation allocates (and faults in) no new memory per frame.
class PaintFramePool {
 public:
  // A frame of the size that only the pool holds; null when none can be had.
  std::shared_ptr<PaintFrame> Acquire(int width, int height) {
    std::shared_ptr<PaintFrame> free_frame;
    for (auto it = frames_.begin(); it != frames_.end();) {
      if ((*it)->width() != width || (*it)->height() != height) {
        it = frames_.erase(it);  // a holder keeps its own reference
        continue;
      }
      if (!free_frame && it->use_count() == 1)
        free_frame = *it;
      ++it;
    }
    if (free_frame)
      return free_frame;
    auto frame = std::make_shared<PaintFrame>(width, height);
    if (!frame->IsValid())
      return nullptr;
    // Past the pool's size a slow holder gets frames the pool forgets.
    if (frames_.size() < kMaxFrames)
      frames_.push_back(frame);
    return frame;
  }
  size_t PooledCount() const { return frames_.size(); }

 private:
  // One shown by the client, one on its way, one being drawn.
  static constexpr size_t kMaxFrames = 3;
  std::vector<std::shared_ptr<PaintFrame>> frames_;
};

}  // namespace engine
