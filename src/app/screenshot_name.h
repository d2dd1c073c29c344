#pragma once
// Where a screenshot of the game page goes: "Morvane/" in the player's
// pictures folder, a file named by the local date and time, with "_2", "_3"
// ... when that name is already taken (two in one second).
//
//   std::u16string file = ScreenshotPath(pictures + u"Morvane/", local_time, exists);

#include <ctime>
#include <functional>
#include <string>

namespace app {

// "Morvane_2026-12-19_16-45-03.png"; number above 1 adds "_N" before ".png".
std::u16string ScreenshotFileName(const std::tm& local_time, int number = 1);
// dir ends with '/'; the first free name for local_time (after 999 tries, the last one).
std::u16string ScreenshotPath(const std::u16string& dir, const std::tm& local_time,
                              const std::function<bool(const std::u16string&)>& exists);

}  // namespace app
