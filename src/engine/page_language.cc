/*
 * Turns locale names into language tags for pages. Each name is cut down to its language and
 * region and checked; names that fail are dropped and the rest keep their order of preference,
 * without repeats. A fixed pair stands in when nothing is left, so the list is never empty.
 */
#include "engine/page_language.h"

#include <glib.h>

#include <algorithm>

namespace engine {

namespace {

bool AllOf(const std::string& text, int (*test)(int)) {
  // The test gets an unsigned char because the ctype functions are undefined for negative values.
  // Empty text passes, so callers check the size as well.
  return std::all_of(text.begin(), text.end(), [test](unsigned char c) { return test(c) != 0; });
}

// "zh_CN.UTF-8@modifier" -> "zh-CN"; "" when the name is no language
// ("C", "POSIX") or not of the form language[_REGION].
std::string TagFromLocaleName(const std::string& name) {
  std::string base = name.substr(0, name.find_first_of(".@"));
  const size_t separator = base.find_first_of("_-");
  std::string language = base.substr(0, separator);
  std::string region = separator == std::string::npos ? std::string() : base.substr(separator + 1);
  if (language.size() < 2 || language.size() > 3 || !AllOf(language, isalpha))
    return {};
  for (char& c : language)
    c = static_cast<char>(g_ascii_tolower(c));
  if (separator != std::string::npos) {
    // Two letters or three digits: "es_419" gives "es-419", while "zh_Hans_CN" leaves "Hans_CN"
    // here and the whole name is rejected.
    const bool letters = region.size() == 2 && AllOf(region, isalpha);
    const bool digits = region.size() == 3 && AllOf(region, isdigit);
    if (!letters && !digits)
      return {};
    for (char& c : region)
      c = static_cast<char>(g_ascii_toupper(c));
    return language + "-" + region;
  }
  return language;
}

}  // namespace

std::vector<std::string> PageLanguages(const std::vector<std::string>& locale_names) {
  std::vector<std::string> tags;
  for (const std::string& name : locale_names) {
    const std::string tag = TagFromLocaleName(name);
    // "zh_CN.UTF-8" and "zh_CN" both give "zh-CN"; the first keeps its place.
    if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end())
      tags.push_back(tag);
  }
  // The portal and the skin are Chinese; English after it.
  if (tags.empty())
    tags = {"zh-CN", "en-US"};
  return tags;
}

std::vector<std::string> PageLanguagesOfProcess() {
  std::vector<std::string> names;
  // GLib owns this null-terminated array, so it is not freed here.
  for (const gchar* const* name = g_get_language_names(); name && *name; ++name)
    names.emplace_back(*name);
  return PageLanguages(names);
}

}  // namespace engine
