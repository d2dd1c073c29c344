#pragma once
// Each window uses its name both as its window class name and as its initial
// window text.

namespace app {

inline constexpr char16_t kLauncherWindowName[] = u"Game_start";
inline constexpr char16_t kLoginWindowName[] = u"Game_login";
inline constexpr char16_t kGameWindowName[] = u"Game_client";

}  // namespace app
