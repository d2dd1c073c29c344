/*
 * Choices pass through a parser and a formatter that share one host rule: a key counts only if
 * ZoomHostOfUrl gives it back unchanged. Loading turns an unreadable file into defaults, and
 * saving formats everything before one atomic write. Factors are clamped to the ends of kZoomSteps
 * on reading and writing, so a hand-edited 9 becomes 3. These functions keep no state; the caller
 * holds the RememberedChoices between them.
 */
#include "app/remembered_choices.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>

#include "app/login_rules.h"
#include "app/user_folders.h"
#include "base/file_util.h"
#include "base/string_util.h"

namespace app {
namespace {

constexpr size_t kMaxFileBytes = 64 * 1024;
constexpr size_t kMaxHosts = 256;
constexpr double kSameZoom = 0.001;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// A plain decimal number and nothing else; nullopt otherwise (no "nan", "inf", hex).
bool ParseFactor(std::string_view text, double* out) {
  if (text.empty() || text.size() > 16)
    return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.'))
      return false;
  }
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // strtod stops at the first character it cannot use, so "1.2.3" ends early and is rejected; zero
  // is rejected too.
  if (end != copy.c_str() + copy.size() || !std::isfinite(value) || value <= 0)
    return false;
  *out = value;
  return true;
}

}  // namespace

RememberedChoices ParseRememberedChoices(std::string_view text) {
  RememberedChoices choices;
  if (text.size() > kMaxFileBytes)
    return choices;
  std::string_view section;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // The last line may lack a line break. Without the npos case, end + 1 would wrap to 0 and the
    // same text would be read forever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#')
      continue;
    if (line.front() == '[') {
      // A header without its closing bracket clears the section, so the lines below it are ignored
      // instead of joining the previous one.
      section = line.back() == ']' ? line.substr(1, line.size() - 2) : std::string_view();
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
      continue;
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    if (section == "sound" && key == "muted") {
      if (value == "1" || value == "0")
        choices.muted = value == "1";
    } else if (section == "zoom" && !key.empty() && choices.zoom_by_host.size() < kMaxHosts) {
      // Once 256 hosts are held, later zoom lines are skipped, even for a known host; before that,
      // a repeated host takes the last valid value. A key such as "GAME:80" is dropped because its
      // normal form is "game".
      const std::u16string host = base::UTF8ToUTF16(std::string(key));
      double factor = 0;
      // Only hosts in the form ZoomHostOfUrl writes them.
      if (ParseFactor(value, &factor) && ZoomHostOfUrl(u"http://" + host + u"/") == host)
        choices.zoom_by_host[host] = ClampZoom(factor);
    }
  }
  return choices;
}

std::string FormatRememberedChoices(const RememberedChoices& choices) {
  std::string text = "[sound]\nmuted=";
  text += choices.muted ? "1\n" : "0\n";
  text += "[zoom]\n";
  for (const auto& [host, factor] : choices.zoom_by_host) {
    if (std::fabs(factor - 1.0) < kSameZoom || ZoomHostOfUrl(u"http://" + host + u"/") != host)
      continue;
    char number[32];
    // Clamping to 0.5–3 keeps "%.3g" free of exponents, which ParseFactor would reject; 1.2345 is
    // stored as 1.23.
    std::snprintf(number, sizeof(number), "%.3g", ClampZoom(factor));
    text += base::UTF16ToUTF8(host) + "=" + number + "\n";
  }
  return text;
}

std::u16string RememberedChoicesPath() { return CurrentUserFolders().state_dir + u"choices.ini"; }

RememberedChoices LoadRememberedChoices(const std::u16string& path) {
  const std::optional<std::string> text = base::ReadFileToString(path);
  return text ? ParseRememberedChoices(*text) : RememberedChoices();
}

bool SaveRememberedChoices(const std::u16string& path, const RememberedChoices& choices) {
  const size_t slash = path.rfind(u'/');
  // A failure to create the folder is not checked here; it shows up as a failed write.
  if (slash != std::u16string::npos && slash > 0 && !base::IsDirectory(path.substr(0, slash)))
    base::CreateDirectoryRecursive(path.substr(0, slash));
  return base::WriteFileAtomically(path, FormatRememberedChoices(choices));
}

std::u16string ZoomHostOfUrl(const std::u16string& url) {
  const std::u16string normal = NormalizeRequestUrl(url);
  size_t start = 0;
  if (normal.rfind(u"http://", 0) == 0)
    start = 7;
  else if (normal.rfind(u"https://", 0) == 0)
    start = 8;
  else
    return u"";
  const size_t end = normal.find_first_of(u"/?#", start);
  std::u16string host = normal.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
  // Only names, addresses and ports: nothing that would break a line of the file.
  for (char16_t c : host) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'_' ||
                    c == u':' || c == u'[' || c == u']';
    if (!ok)
      return u"";
  }
  return host;
}

double ClampZoom(double factor) {
  // Tested before clamping because fmax ignores a NaN operand and would turn it into the smallest
  // zoom, 0.5. Infinity also gives 1.0, not 3.0.
  if (!std::isfinite(factor))
    return 1.0;
  return std::fmin(std::fmax(factor, kZoomSteps[0]), kZoomSteps[std::size(kZoomSteps) - 1]);
}

double NextZoomStep(double current, int direction) {
  if (direction == 0)
    return 1.0;
  current = ClampZoom(current);
  if (direction > 0) {
    for (double step : kZoomSteps) {
      // The tolerance makes a factor just below a step count as that step: 1.0999 goes up to 1.25,
      // not 1.1, while 1.2 goes up to 1.25.
      if (step > current + kSameZoom)
        return step;
    }
    return kZoomSteps[std::size(kZoomSteps) - 1];
  }
  for (size_t i = std::size(kZoomSteps); i-- > 0;) {
    if (kZoomSteps[i] < current - kSameZoom)
      return kZoomSteps[i];
  }
  return kZoomSteps[0];
}

}  // namespace app
