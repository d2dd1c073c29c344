#pragma once
// Text conversions. Inside the application text is UTF-16; UTF-8 only at the
// GTK/WebKit/GLib boundaries and for bridge payloads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

inline constexpr char16_t kReplacementCharacter = 0xFFFD;

enum class InvalidUtf8 {
  kEmpty,        // any invalid sequence makes the whole result empty
  kReplacement,  // each invalid sequence becomes U+FFFD
};

std::u16string UTF8ToUTF16(std::string_view utf8, InvalidUtf8 mode = InvalidUtf8::kReplacement);
// The same in replacement mode, into out, which has room for utf8.size()
// units (never fewer are needed); returns the units written.
size_t UTF8ToUTF16(std::string_view utf8, char16_t* out);
// Appends the UTF-16 form of utf8 (replacement mode) to out, stopping once
// max_units units have been appended; a pair that would not fit is left out.
// Skin documents cut long values this way.
void AppendUTF8AsUTF16(std::string_view utf8, std::u16string* out, size_t max_units = std::u16string::npos);
// Decodes the character at p (p < end) while scanning markup: its code point,
// or kReplacementCharacter for an ill-formed sequence, with *length the bytes
// it takes (the maximal ill-formed subpart, at least 1, where decoding resumes).
char32_t DecodeUTF8Char(const char* p, const char* end, size_t* length);
// True when utf8 is well-formed UTF-8 (the texts UTF8ToUTF16 converts without
// a U+FFFD of its own, and that UTF16ToUTF8 gives back byte for byte). NUL
// bytes count as valid.
bool IsValidUTF8(std::string_view utf8);
// The same with no NUL byte: GLib's rule for the text of a string value.
bool IsValidUTF8WithoutNul(std::string_view utf8);
// True when text is a JSON string literal without escapes: a quote, then no
// quote, backslash or control character (below 0x20), then a quote.
// JSON.parse of such a text gives the text between the quotes.
bool IsPlainJsonString(std::string_view text);
// One well-formed sequence at p[0..n) whose lead is not ASCII, by the table
// of Unicode (3-7): the allowed range of the second byte depends on the lead,
// which rules out overlong forms, encoded surrogates and code points above
// U+10FFFF. Returns its length with the code point in *cp, or 0 when the
// bytes are ill-formed, with *subpart the length of the maximal ill-formed
// subpart (at least 1), where decoding resumes.
size_t DecodeUTF8Sequence(const uint8_t* p, size_t n, uint32_t* cp, size_t* subpart);
// Unpaired surrogates become U+FFFD.
std::string UTF16ToUTF8(std::u16string_view utf16);
// The JSON string literal of a text, in UTF-8, exactly as JSON.stringify
// writes it: quoted; quote, backslash and characters below 0x20 escaped (the
// short escapes where there are, else \u00xx); an unpaired surrogate as its
// \uxxxx escape; everything else as it is.
std::string UTF16ToJsonStringUTF8(std::u16string_view utf16);
// ASCII letters compare without regard to case; other characters exactly.
bool EqualsIgnoreASCIICase(std::u16string_view a, std::u16string_view b);
// Replaces every occurrence of from (not empty) in text, left to right; the
// replacement text is not searched again.
void ReplaceAll(std::u16string* text, std::u16string_view from, std::u16string_view to);
void ReplaceAll(std::string* text, std::string_view from, std::string_view to);
// Short spellings of the two conversions, for the GTK, GLib and WebKit
// boundaries and for tests. A null C string (GLib's "none") is empty.
inline std::string U8(std::u16string_view utf16) { return UTF16ToUTF8(utf16); }
inline std::u16string U16(std::string_view utf8) { return UTF8ToUTF16(utf8); }
inline std::u16string U16(const char* utf8) { return utf8 ? UTF8ToUTF16(utf8) : std::u16string(); }
// Converts bytes in the named code page ("GBK", "UTF-8", ...) through iconv.
// An unknown code page or invalid input gives an empty text.
std::u16string CodePageToUTF16(std::string_view bytes, const char* code_page);

}  // namespace base
