#pragma once
// The language tags pages see (navigator.language, Intl's default locale,
// Accept-Language), made from the process locale. WebKit would hand pages the
// locale name itself, and "C" (LANG=C.UTF-8) is not a language tag: script
// that builds an Intl.Locale from it throws a RangeError.
//
//   PageLanguages({"zh_CN.UTF-8", "zh_CN", "zh", "C"})  // {"zh-CN", "zh"}
//   PageLanguages({"C.UTF-8", "C"})                    // {"zh-CN", "en-US"}

#include <string>
#include <vector>

namespace engine {

// Tags from locale names in order of preference (as GLib's
// g_get_language_names lists them); the client's own languages when no name
// gives a valid tag.
std::vector<std::string> PageLanguages(const std::vector<std::string>& locale_names);

// PageLanguages of this process's locale.
std::vector<std::string> PageLanguagesOfProcess();

}  // namespace engine
