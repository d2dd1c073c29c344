#pragma once
// The process-wide cache of decoded skin images. Images are keyed by their
// normalised path (see ResolveImagePath in skin/image.h) and shared: every
// holder of the same path gets the same ImageInfo, and the entry leaves the
// cache when the last holder lets its pointer go. UI thread only.
//
//   std::shared_ptr<ui::ImageInfo> image = ui::ImageCache::GetInstance().GetImage(path);
//   if (image) Paint(image->GetFrame(0).pixbuf.get());
//   image.reset();  // the cache forgets the image once no one else holds it

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ui {

struct PixbufDeleter {
  void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};
using PixbufPtr = std::unique_ptr<GdkPixbuf, PixbufDeleter>;

struct ImageFrame {
  PixbufPtr pixbuf;
  int delay_ms = 0;  // how long the frame shows; 0 for a single-frame image
};

// A decoded image: one frame, or every frame of an animated GIF with its delay.
class ImageInfo {
 public:
  ImageInfo(std::u16string path, std::vector<ImageFrame> frames);

  const std::u16string& GetPath() const { return path_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  size_t GetFrameCount() const { return frames_.size(); }
  const ImageFrame& GetFrame(size_t index) const { return frames_[index]; }
  bool IsAnimated() const { return frames_.size() > 1; }
  // The image's high-resolution twin, NAME@2x.EXT beside NAME.EXT, painted in
  // its place on a screen of scale 2; nullptr when there is none, or when it
  // is not exactly twice the size or has other frames. Looked up once.
  const ImageInfo* GetDoubleResolution();

 private:
  std::u16string path_;
  std::vector<ImageFrame> frames_;
  int width_ = 0;
  int height_ = 0;
  bool double_looked_up_ = false;
  std::shared_ptr<ImageInfo> double_;
};

// "a/b.png" -> "a/b@2x.png" (the twin's path; "" when the name has no extension).
std::u16string DoubleResolutionPath(const std::u16string& path);

class ImageCache {
 public:
  static ImageCache& GetInstance();

  // The cached image of path, decoding the file when it is not cached;
  // nullptr when the file cannot be read or decoded (nothing is cached then).
  std::shared_ptr<ImageInfo> GetImage(const std::u16string& path);
  bool IsCached(const std::u16string& path) const;
  size_t GetCachedCount() const { return images_.size(); }

  // Decodes a file with gdk-pixbuf (PNG, JPEG, GIF, BMP and the other formats
  // it reads); animated GIFs keep all their frames.
  static std::unique_ptr<ImageInfo> Decode(const std::u16string& path);

 private:
  ImageCache() = default;
  std::unordered_map<std::u16string, std::weak_ptr<ImageInfo>> images_;
};

}  // namespace ui
