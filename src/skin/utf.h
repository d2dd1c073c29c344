#pragma once
// UTF-8 <-> UTF-16 conversions used by the skin readers. They differ from the
// base library's in two ways the skin format needs: a conversion can stop
// after a number of UTF-16 units (without splitting a surrogate pair), and a
// single character can be decoded in place while scanning markup.
//
//   std::u16string name = ui::Utf8ToUtf16(bytes);          // invalid -> U+FFFD
//   std::u16string cut = ui::Utf8ToUtf16(bytes, 499);      // at most 499 units
//   std::string out = ui::Utf16ToUtf8(name);               // lone surrogate -> U+FFFD

#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the sequence at p (p < end). Returns the code point, or
// kReplacementCharacter for an invalid sequence; *length receives the bytes
// consumed (the maximal invalid subpart, at least 1), so decoding resumes at
// the first byte that cannot continue the sequence.
char32_t DecodeUtf8Char(const char* p, const char* end, size_t* length);

// Appends the UTF-16 form of utf8 to out, stopping once max_units UTF-16 units
// have been appended (a pair that would not fit is left out).
void AppendUtf8AsUtf16(std::string_view utf8, std::u16string* out, size_t max_units = std::u16string::npos);

std::u16string Utf8ToUtf16(std::string_view utf8, size_t max_units = std::u16string::npos);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace ui
