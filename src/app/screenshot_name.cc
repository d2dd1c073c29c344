/*
 * Formats a local time as a PNG file name and tries numbered variants of it in one folder until
 * the caller's test finds one that is free.
 */
#include "app/screenshot_name.h"

#include <cstdio>

#include "base/string_util.h"

namespace app {

std::u16string ScreenshotFileName(const std::tm& t, int number) {
  char name[64];
  std::snprintf(name, sizeof(name), "Morvane_%04d-%02d-%02d_%02d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  std::string text = name;
  if (number > 1)
    text.append("_").append(std::to_string(number));
  return base::UTF8ToUTF16(text.append(".png"));
}

std::u16string ScreenshotPath(const std::u16string& dir, const std::tm& local_time,
                              const std::function<bool(const std::u16string&)>& exists) {
  constexpr int kMaxTries = 999;
  std::u16string path;
  // Number 1 adds no suffix, so the second try ends in "_2"; with an empty exists the first name
  // is taken untested.
  for (int n = 1; n <= kMaxTries; ++n) {
    path = dir + ScreenshotFileName(local_time, n);
    if (!exists || !exists(path))
      break;
  }
  return path;
}

}  // namespace app
