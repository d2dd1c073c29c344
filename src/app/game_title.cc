/*
 * Makes a window title from the text after the first '|' of a game URL. Each part is reduced to
 * bytes, percent-decoded and then converted from the given code page, in that order, because the
 * escapes stand for bytes of that code page rather than for characters. The parts are decoded
 * separately, so a NUL in one does not cut off the other.
 */
#include "app/game_title.h"

#include <algorithm>

#include <cstdio>

#include "base/string_util.h"

namespace app {
namespace {

std::u16string DecodePart(std::u16string_view part, const char* code_page) {
  std::string bytes;
  bytes.reserve(part.size());
  for (char16_t c : part)
    bytes.push_back(static_cast<char>(c & 0xFF));
  std::string decoded = PercentDecodeTitlePart(bytes);
  // The text ends at a NUL byte, as a C string would.
  if (const size_t nul = decoded.find('\0'); nul != std::string::npos)
    decoded.resize(nul);
  if (decoded.empty())
    return std::u16string();
  return base::CodePageToUTF16(decoded, code_page);
}

}  // namespace

std::string PercentDecodeTitlePart(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '%') {
      out.push_back(bytes[i]);
      continue;
    }
    // Up to two characters after '%' are used up, whether they are digits or not: "%41" gives 'A',
    // while "%zz" and a '%' at the very end give '?'.
    char digits[3] = {};
    size_t taken = 0;
    while (taken < 2 && i + 1 + taken < bytes.size()) {
      digits[taken] = bytes[i + 1 + taken];
      ++taken;
    }
    unsigned value = 0;
    // "%x" reads the number from the start of the (up to) two characters.
    if (taken == 0 || std::sscanf(digits, "%x", &value) != 1)
      value = '?';
    out.push_back(static_cast<char>(value & 0xFF));
    i += taken;
  }
  return out;
}

std::optional<std::u16string> GameTitleFromUrl(const std::u16string& url, const char* code_page) {
  const size_t first = url.find(u'|');
  if (first == std::u16string::npos)
    return std::nullopt;
  const std::u16string_view rest = std::u16string_view(url).substr(first + 1);
  const size_t second = rest.find(u'|');
  // "x|A|B" gives "A-B", and a further '|' stays in the second part. With a single '|' both parts
  // are the same text, so "x|A" gives "A-A".
  const std::u16string_view a = second == std::u16string_view::npos ? rest : rest.substr(0, second);
  const std::u16string_view b = second == std::u16string_view::npos ? rest : rest.substr(second + 1);
  std::u16string title = DecodePart(a, code_page) + u"-" + DecodePart(b, code_page);
  // Line breaks, escapes and other control characters have no place in a title.
  title.erase(std::remove_if(title.begin(), title.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; }),
              title.end());
  return title;
}

std::u16string WithProfileName(const std::u16string& title, const std::u16string& profile) {
  return profile.empty() ? title : title + u" [" + profile + u"]";
}

}  // namespace app
