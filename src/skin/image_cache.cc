#include "skin/image_cache.h"

#include <string_view>

#include "base/file_util.h"
#include "base/string_util.h"

namespace ui {

namespace {

// Decoded frames of one animation are capped so that a hostile GIF cannot
// exhaust memory; the frames beyond the cap are not shown.
constexpr size_t kMaxAnimationBytes = 256u << 20;

void SkipSubBlocks(std::string_view data, size_t* p) {
  while (*p < data.size()) {
    const auto n = static_cast<unsigned char>(data[(*p)++]);
    if (n == 0) return;
    *p += n;
  }
}

size_t ColorTableSize(unsigned char flags) { return (flags & 0x80) ? 3u * (1u << ((flags & 7) + 1)) : 0; }

// gdk-pixbuf does not tell how many frames an animation has, so count the
// image descriptors of the GIF stream; 0 when it is not a GIF.
size_t CountGifFrames(std::string_view data) {
  if (data.size() < 13 || (data.substr(0, 6) != "GIF87a" && data.substr(0, 6) != "GIF89a")) return 0;
  size_t p = 13 + ColorTableSize(static_cast<unsigned char>(data[10]));
  size_t frames = 0;
  while (p < data.size()) {
    const auto block = static_cast<unsigned char>(data[p++]);
    if (block == 0x21) {  // extension: label, then sub-blocks
      ++p;
      SkipSubBlocks(data, &p);
    } else if (block == 0x2C) {  // image descriptor, local colour table, LZW code size, data
      if (p + 9 > data.size()) break;
      p += 9 + ColorTableSize(static_cast<unsigned char>(data[p + 8]));
      ++p;
      SkipSubBlocks(data, &p);
      ++frames;
    } else {
      break;  // trailer or a damaged stream
    }
  }
  return frames;
}

PixbufPtr CopyPixbuf(GdkPixbuf* pixbuf) { return PixbufPtr(gdk_pixbuf_copy(pixbuf)); }

std::vector<ImageFrame> AnimationFrames(GdkPixbufAnimation* animation, size_t frame_count) {
  std::vector<ImageFrame> frames;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GTimeVal time = {0, 0};
  GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &time);
  size_t bytes = 0;
  for (size_t i = 0; i < frame_count; ++i) {
    GdkPixbuf* pixbuf = gdk_pixbuf_animation_iter_get_pixbuf(iter);
    if (pixbuf == nullptr) break;
    bytes += gdk_pixbuf_get_byte_length(pixbuf);
    if (bytes > kMaxAnimationBytes && !frames.empty()) break;
    const int delay = gdk_pixbuf_animation_iter_get_delay_time(iter);
    PixbufPtr copy = CopyPixbuf(pixbuf);
    if (!copy) break;
    frames.push_back(ImageFrame{std::move(copy), delay < 0 ? 0 : delay});
    if (delay < 0) break;  // the animation stops on this frame
    g_time_val_add(&time, static_cast<glong>(delay) * 1000);
    gdk_pixbuf_animation_iter_advance(iter, &time);
  }
  g_object_unref(iter);
  G_GNUC_END_IGNORE_DEPRECATIONS
  return frames;
}

}  // namespace

ImageInfo::ImageInfo(std::u16string path, std::vector<ImageFrame> frames)
    : path_(std::move(path)), frames_(std::move(frames)) {
  if (!frames_.empty()) {
    width_ = gdk_pixbuf_get_width(frames_[0].pixbuf.get());
    height_ = gdk_pixbuf_get_height(frames_[0].pixbuf.get());
  }
}

std::u16string DoubleResolutionPath(const std::u16string& path) {
  const size_t slash = path.find_last_of(u'/');
  const size_t dot = path.find_last_of(u'.');
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash) || dot == slash + 1) return {};
  return path.substr(0, dot) + u"@2x" + path.substr(dot);
}

const ImageInfo* ImageInfo::GetDoubleResolution() {
  if (!double_looked_up_) {
    double_looked_up_ = true;
    const std::u16string twin = DoubleResolutionPath(path_);
    if (!twin.empty() && base::PathExists(twin)) {
      std::shared_ptr<ImageInfo> image = ImageCache::GetInstance().GetImage(twin);
      // Its pixels stand for the same places: sources, corners and frames carry over.
      if (image && image->GetWidth() == 2 * width_ && image->GetHeight() == 2 * height_ &&
          image->GetFrameCount() == GetFrameCount())
        double_ = std::move(image);
      else
        base::PrintMessageLine(u"Morvane skin", twin + u" is not an image of twice the size (and frames) of " +
                                                    path_ + u"; the image is painted without it.");
    }
  }
  return double_.get();
}

ImageCache& ImageCache::GetInstance() {
  // Never destroyed: images may outlive static destruction order.
  static ImageCache* instance = new ImageCache;
  return *instance;
}

bool ImageCache::IsCached(const std::u16string& path) const {
  auto it = images_.find(path);
  return it != images_.end() && !it->second.expired();
}

std::shared_ptr<ImageInfo> ImageCache::GetImage(const std::u16string& path) {
  auto it = images_.find(path);
  if (it != images_.end()) {
    if (auto image = it->second.lock()) return image;
  }
  std::unique_ptr<ImageInfo> decoded = Decode(path);
  if (!decoded) return nullptr;
  // The deleter removes the entry when the last holder lets go (unless the
  // path was decoded again in the meantime).
  std::shared_ptr<ImageInfo> image(decoded.release(), [this](ImageInfo* info) {
    auto entry = images_.find(info->GetPath());
    if (entry != images_.end() && entry->second.expired()) images_.erase(entry);
    delete info;
  });
  images_[path] = image;
  return image;
}

std::unique_ptr<ImageInfo> ImageCache::Decode(const std::u16string& path) {
  const std::optional<std::string> contents = base::ReadFileToString(path);
  if (!contents) return nullptr;
  const std::string_view data(*contents);

  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  // A failed write closes the loader itself.
  const bool decoded = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(data.data()), data.size(), nullptr) &&
                       gdk_pixbuf_loader_close(loader, nullptr);
  std::vector<ImageFrame> frames;
  if (decoded) {
    GdkPixbufAnimation* animation = gdk_pixbuf_loader_get_animation(loader);
    if (animation != nullptr && !gdk_pixbuf_animation_is_static_image(animation)) {
      const size_t count = CountGifFrames(data);
      frames = AnimationFrames(animation, count == 0 ? 1 : count);
    } else if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
      frames.push_back(ImageFrame{PixbufPtr(GDK_PIXBUF(g_object_ref(pixbuf))), 0});
    }
  }
  g_object_unref(loader);
  if (frames.empty()) return nullptr;
  return std::make_unique<ImageInfo>(path, std::move(frames));
}

}  // namespace ui
