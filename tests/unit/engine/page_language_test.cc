#include "engine/page_language.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(PageLanguages, TagsFromLocaleNames) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"zh_CN.UTF-8", "zh_CN", "zh.UTF-8", "zh", "C"}, {"zh-CN", "zh"}},
      {{"en_US.utf8", "en_US", "en", "C"}, {"en-US", "en"}},
      {{"sr_RS@latin", "sr_RS", "sr", "C"}, {"sr-RS", "sr"}},
      {{"es_419.UTF-8"}, {"es-419"}},
      // No language in the locale: the client's own.
      {{"C.UTF-8", "C"}, {"zh-CN", "en-US"}},
      {{"POSIX"}, {"zh-CN", "en-US"}},
      {{}, {"zh-CN", "en-US"}},
      // Names that are not language[_REGION] are skipped.
      {{"x", "english_US", "de_DEU", "fr_CA"}, {"fr-CA"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PageLanguages(c.names), c.expected) << testing::PrintToString(c.names);
}

}  // namespace
}  // namespace engine
