#pragma once
// Reading INI ("profile") files with the rules players' config files were
// written for: missing file, section or key give the default; section and key
// names compare without regard to case; white space around the value and one
// pair of surrounding quotes are removed; the result is cut to the caller's
// buffer, whose size counts the terminator.

#include <cstddef>
#include <string>

namespace base {

constexpr size_t kDefaultProfileBufferSize = 256;

std::u16string GetPrivateProfileString(const std::u16string& section, const std::u16string& key,
                                       const std::u16string& default_value, const std::u16string& file_path,
                                       size_t buffer_size = kDefaultProfileBufferSize);

}  // namespace base
