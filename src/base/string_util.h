#pragma once
// Text conversions. Inside the application text is UTF-16; UTF-8 only at the
// GTK/WebKit/GLib boundaries and for bridge payloads.

#include <string>
#include <string_view>

namespace base {

enum class InvalidUtf8 {
  kEmpty,        // any invalid sequence makes the whole result empty
  kReplacement,  // each invalid sequence becomes U+FFFD
};

std::u16string UTF8ToUTF16(std::string_view utf8, InvalidUtf8 mode = InvalidUtf8::kReplacement);
// True when utf8 is well-formed UTF-8 (the texts UTF8ToUTF16 converts without
// a U+FFFD of its own, and that UTF16ToUTF8 gives back byte for byte). NUL
// bytes count as valid.
bool IsValidUTF8(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string UTF16ToUTF8(std::u16string_view utf16);
// Converts bytes in the named code page ("GBK", "UTF-8", ...) through iconv.
// An unknown code page or invalid input gives an empty text.
std::u16string CodePageToUTF16(std::string_view bytes, const char* code_page);

}  // namespace base
