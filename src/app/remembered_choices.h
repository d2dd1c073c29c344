#pragma once
// The player's remembered choices, kept across starts in the per-user state
// folder (never in config.ini): whether the game's sound is muted, and the
// page zoom of each game host. The file is small INI-like text:
//
//   [sound]
//   muted=1
//   [zoom]
//   game.example.com=1.25
//   127.0.0.1:18081=0.8
//
// Reading is forgiving: a missing or malformed file, or a malformed line,
// gives the defaults for what it would have said (unmuted, 100 %). Writing
// replaces the whole file atomically.
//
//   RememberedChoices choices = LoadRememberedChoices(RememberedChoicesPath());
//   choices.muted = true;
//   SaveRememberedChoices(RememberedChoicesPath(), choices);

#include <map>
#include <string>
#include <string_view>

namespace app {

struct RememberedChoices {
  bool muted = false;
  // Host as ZoomHostOfUrl gives it → zoom factor other than 1.
  std::map<std::u16string, double> zoom_by_host;
};

RememberedChoices ParseRememberedChoices(std::string_view text);
std::string FormatRememberedChoices(const RememberedChoices& choices);

// "choices.ini" in the current user folders' state folder.
std::u16string RememberedChoicesPath();
RememberedChoices LoadRememberedChoices(const std::u16string& path);
// Creates the folder when needed; false when the file cannot be written.
bool SaveRememberedChoices(const std::u16string& path, const RememberedChoices& choices);

// The host a zoom is remembered for: "host[:port]" of an http or https URL
// in its normal form (lower case, default port dropped); empty for others.
std::u16string ZoomHostOfUrl(const std::u16string& url);

// The zoom steps a player goes through, smallest to largest (1.0 among them).
inline constexpr double kZoomSteps[] = {0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// The next step from current: up (direction > 0) or down (< 0); 0 gives 1.0.
// A factor between steps moves to the neighbouring step; the ends hold.
double NextZoomStep(double current, int direction);
// A remembered or asked-for factor within the steps' range; 1.0 for a
// factor that is not a number.
double ClampZoom(double factor);

}  // namespace app
