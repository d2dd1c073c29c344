#pragma once
// Short spellings of the UTF-8 <-> UTF-16 conversions for tests' literals and
// failure messages.

#include <string>
#include <string_view>

#include "base/string_util.h"

namespace test_util {

inline std::string U8(std::u16string_view s) { return base::UTF16ToUTF8(s); }
inline std::u16string U16(std::string_view s) { return base::UTF8ToUTF16(s); }

}  // namespace test_util
