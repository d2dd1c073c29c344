#include "base/profile.h"

#include <optional>
#include <string_view>

#include "base/file_util.h"
#include "base/string_util.h"

namespace base {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f'; }

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// The value of 'key' in the first section named 'section', if there is one.
std::optional<std::u16string> FindValue(std::u16string_view text, std::u16string_view section,
                                        std::u16string_view key) {
  bool in_section = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos)
      end = text.size();
    std::u16string_view line = Trim(text.substr(start, end - start));
    start = end + 1;

    if (line.empty() || line.front() == u';')
      continue;
    if (line.front() == u'[') {
      // Only the first matching section is searched; leaving it ends the search.
      if (in_section)
        return std::nullopt;
      const size_t close = line.find(u']');
      // A header without ']' starts no section: keys below it belong to none.
      in_section = close != std::u16string_view::npos && EqualsIgnoreASCIICase(Trim(line.substr(1, close - 1)), section);
      continue;
    }
    if (!in_section)
      continue;
    const size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos || !EqualsIgnoreASCIICase(Trim(line.substr(0, equals)), key))
      continue;
    std::u16string_view value = Trim(line.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
      value.remove_prefix(1);
      value.remove_suffix(1);
    }
    return std::u16string(value);
  }
  return std::nullopt;
}

// Cuts to what a buffer of buffer_size characters holds beside its terminator,
// never leaving half of a surrogate pair at the end.
std::u16string CutToBuffer(std::u16string text, size_t buffer_size) {
  if (buffer_size == 0)
    return std::u16string();
  if (text.size() > buffer_size - 1) {
    text.resize(buffer_size - 1);
    if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF)
      text.pop_back();
  }
  return text;
}

}  // namespace

std::u16string GetPrivateProfileString(const std::u16string& section, const std::u16string& key,
                                       const std::u16string& default_value, const std::u16string& file_path,
                                       size_t buffer_size) {
  if (std::optional<std::string> content = ReadFileToString(file_path)) {
    std::string_view bytes = *content;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
      bytes.remove_prefix(3);
    const std::u16string text = UTF8ToUTF16(bytes, InvalidUtf8::kReplacement);
    if (std::optional<std::u16string> value = FindValue(text, section, key))
      return CutToBuffer(std::move(*value), buffer_size);
  }
  // Trailing blanks of the default are dropped, as the system call does.
  std::u16string_view fallback = default_value;
  while (!fallback.empty() && (fallback.back() == u' ' || fallback.back() == u'\t'))
    fallback.remove_suffix(1);
  return CutToBuffer(std::u16string(fallback), buffer_size);
}

}  // namespace base
