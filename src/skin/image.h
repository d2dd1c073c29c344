#pragma once
// Image attributes of skin documents. An image string is either a file name
// ("bk.png") or key='value' pairs ("file='bk.png' corner='4,4,4,4' fade='128'");
// ImageAttribute reads it, Image adds the decoded image, resolved against the
// theme directory and the window's skin folder and shared through ImageCache.
//
//   ui::Image image;
//   image.SetImageString(u"file='../public/bk/bk_shadow.png' corner='30,30,30,30'");
//   if (image.LoadImage(u"cef/")) Paint(image.GetImageInfo(), image.GetAttribute().corner);

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "skin/image_cache.h"
#include "skin/value_syntax.h"

namespace ui {

struct ImageAttribute {
  std::u16string image_string;  // the whole value as written
  std::u16string file_name;     // the whole value, or the "file"/"res" key
  bool dest_scale = true;       // without effect: lengths are never DPI-scaled
  IntRect dest{-1, -1, -1, -1};
  IntRect source{-1, -1, -1, -1};
  IntRect corner{0, 0, 0, 0};
  uint8_t fade = 255;
  bool xtiled = false;
  bool ytiled = false;
  int play_count = -1;

  // Resets to the defaults, then reads value.
  void SetImageString(std::u16string_view value);

  // "Unset" (any side -1) means the control's whole rectangle / the whole image.
  static bool IsUnset(const IntRect& rect) {
    return rect.left == -1 || rect.top == -1 || rect.right == -1 || rect.bottom == -1;
  }
};

// The path of an image file: a relative file name is taken inside the theme
// directory's skin folder; '\' becomes '/' and runs of separators fold into one.
std::u16string ResolveImagePath(std::u16string_view file_name, std::u16string_view theme_directory,
                                std::u16string_view skin_folder);

class Image {
 public:
  // Reads a new image string and drops the image loaded for the old one.
  void SetImageString(std::u16string_view value);
  const ImageAttribute& GetAttribute() const { return attribute_; }

  // Resolves the file name against the theme directory and skin_folder and
  // takes the image from the cache; an image already held for the same path is
  // kept. False when the file cannot be decoded.
  bool LoadImage(std::u16string_view skin_folder);
  const std::shared_ptr<ImageInfo>& GetImageInfo() const { return image_; }
  void ClearImage() { image_.reset(); }

 private:
  ImageAttribute attribute_;
  std::shared_ptr<ImageInfo> image_;
};

}  // namespace ui
