/*
 * Copies the environ strings into a static on the first keep; reads return that copy, or a fresh
 * walk of environ when none was kept.
 */
#include "base/start_environment.h"

#include <cstring>
#include <optional>

extern char** environ;

namespace base {
namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Optional, so that an empty environment, once kept, still counts as kept.
std::optional<Environment>& Kept() {
  static std::optional<Environment> kept;
  return kept;
}

Environment CurrentEnvironment() {
  Environment result;
  for (char** entry = environ; entry && *entry; ++entry) {
    // An entry without '=' is not a variable any program could read.
    const char* equals = std::strchr(*entry, '=');
    if (!equals || equals == *entry)
      continue;
    // Splits at the first '=', so "A=b=c" gives ("A", "b=c").
    result.emplace_back(std::string(*entry, static_cast<size_t>(equals - *entry)), std::string(equals + 1));
  }
  return result;
}

}  // namespace

void KeepStartEnvironment() {
  if (!Kept())
    Kept() = CurrentEnvironment();
}

Environment StartEnvironment() { return Kept() ? *Kept() : CurrentEnvironment(); }

}  // namespace base
