/*
 * Turns an image string into drawing attributes and a shared decoded image. Image keeps both:
 * SetImageString parses the text and drops the old image, then LoadImage joins the parsed file
 * name with the theme directory and skin folder and asks ImageCache for the result. The resolved
 * path is also the cache key, so it decides whether a held image can be kept.
 */
#include "skin/image.h"

#include "skin/global_manager.h"

namespace ui {

void ImageAttribute::SetImageString(std::u16string_view view) {
  const std::u16string copy(view);  // view may point into this attribute
  const std::u16string_view value = copy;
  *this = ImageAttribute();
  // Both fields start as the whole text, so a bare name such as bk.png, which has no '=', survives
  // the early return below; a non-empty file or res value replaces file_name.
  image_string = copy;
  file_name = copy;

  const size_t n = value.size();
  size_t i = 0;
  for (;;) {
    while (i < n && IsSkinSpace(value[i])) ++i;
    const size_t key_start = i;
    while (i < n && value[i] != u'=' && !IsSkinSpace(value[i])) ++i;
    const std::u16string_view key = value.substr(key_start, i - key_start);
    while (i < n && IsSkinSpace(value[i])) ++i;
    if (i >= n || value[i] != u'=') return;
    ++i;
    while (i < n && IsSkinSpace(value[i])) ++i;
    if (i >= n || value[i] != u'\'') return;
    ++i;
    const size_t close = value.find(u'\'', i);
    if (close == std::u16string_view::npos) return;
    const std::u16string_view v = value.substr(i, close - i);
    if (!v.empty()) {
      if (key == u"file" || key == u"res") {
        file_name = v;
      } else if (key == u"destscale") {
        dest_scale = ReadBool(v);
      } else if (key == u"dest") {
        dest = ReadRect(v);
      } else if (key == u"source") {
        source = ReadRect(v);
      } else if (key == u"corner") {
        corner = ReadRect(v);
      } else if (key == u"fade") {
        // Keeps the low eight bits: '300' gives 44, '-1' gives 255.
        fade = static_cast<uint8_t>(StringToUnsigned(v, 10) & 0xFF);
      } else if (key == u"xtiled") {
        xtiled = ReadBool(v);
      } else if (key == u"ytiled") {
        ytiled = ReadBool(v);
      } else if (key == u"playcount") {
        play_count = StringToInt(v);
      }
    }
    // Pairs are separated by a space; anything else ends the reading.
    if (close + 1 >= n || value[close + 1] != u' ') return;
    i = close + 2;
  }
}

std::u16string ResolveImagePath(std::u16string_view file_name, std::u16string_view theme_directory,
                                std::u16string_view skin_folder) {
  std::u16string joined;
  const bool absolute = !file_name.empty() && (file_name[0] == u'/' || file_name[0] == u'\\');
  if (!absolute) {
    // No separator is added between these two. With /t/, cef and ../a.png the path becomes
    // /t/cef/../a.png; dot segments stay.
    joined = theme_directory;
    joined += skin_folder;
    if (!skin_folder.empty() && skin_folder.back() != u'/' && skin_folder.back() != u'\\') joined += u'/';
  }
  joined += file_name;
  std::u16string path;
  path.reserve(joined.size());
  for (char16_t c : joined) {
    if (c == u'\\') c = u'/';
    if (c == u'/' && !path.empty() && path.back() == u'/') continue;
    path.push_back(c);
  }
  return path;
}

void Image::SetImageString(std::u16string_view value) {
  image_.reset();
  attribute_.SetImageString(value);
}

bool Image::LoadImage(std::u16string_view skin_folder) {
  const std::u16string path = ResolveImagePath(attribute_.file_name, GlobalManager::GetResourcePath(), skin_folder);
  if (image_ && image_->GetPath() == path) return true;
  // A failed load leaves image_ null instead of keeping the earlier picture.
  image_ = ImageCache::GetInstance().GetImage(path);
  return image_ != nullptr;
}

}  // namespace ui
