#pragma once
// Reading INI ("profile") files with the rules players' config files were
// written for: missing file, section or key give the default; section and key
// names compare without regard to case; white space around the value and one
// pair of surrounding quotes are removed; the result is cut to the caller's
// buffer, whose size counts the terminator.
//
// The file is UTF-8 (a leading byte-order mark is skipped; invalid bytes read
// as U+FFFD), lines end with LF or CRLF, lines starting with ';' are comments.
// Only the first section with the name is searched, and its first line with
// the key wins. Names compare without regard to ASCII case; other characters
// compare exactly. The default loses its trailing blanks and is cut like a
// value; a cut never leaves half of a surrogate pair.

#include <cstddef>
#include <string>

namespace base {

constexpr size_t kDefaultProfileBufferSize = 256;

std::u16string GetPrivateProfileString(const std::u16string& section, const std::u16string& key,
                                       const std::u16string& default_value, const std::u16string& file_path,
                                       size_t buffer_size = kDefaultProfileBufferSize);

}  // namespace base
