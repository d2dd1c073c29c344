#include "base/string_util.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace base {

namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

// A character a JSON string literal cannot hold as it is: a quote, a
// backslash or a control character below 0x20.
constexpr bool IsJsonSpecial(uint32_t c) { return c < 0x20 || c == '"' || c == '\\'; }

// Blocks of 16 characters that are all ASCII are checked and widened or
// narrowed whole: ASCII is most texts, and all of the bridge's JSON framing.
#if defined(__SSE2__)
inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline bool AsciiBlock(const char* p) { return _mm_movemask_epi8(Load(p)) == 0; }
// Four blocks at once, for long runs of ASCII.
inline bool AsciiBlock64(const char* p) {
  const __m128i any = _mm_or_si128(_mm_or_si128(Load(p), Load(p + 16)), _mm_or_si128(Load(p + 32), Load(p + 48)));
  return _mm_movemask_epi8(any) == 0;
}
// Widens the block at in to 16 units at out when it is all ASCII.
inline bool WidenAscii(const char* in, char16_t* out) {
  const __m128i v = Load(in);
  if (_mm_movemask_epi8(v) != 0)
    return false;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, _mm_setzero_si128()));
  return true;
}
// True when the 16 units in a and b are all ASCII.
inline bool AsciiUnits(__m128i a, __m128i b) {
  const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF80)));
  return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
}
// Narrows the 16 units at in to 16 bytes at out when they are all ASCII.
inline bool NarrowAscii(const char16_t* in, char* out) {
  const __m128i a = Load(in);
  const __m128i b = Load(in + 8);
  if (!AsciiUnits(a, b))
    return false;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
  return true;
}
// The bytes of v a JSON string literal cannot hold as they are (a quote, a
// backslash, a control character below 0x20), one bit each.
inline int JsonSpecialBytes(__m128i v) {
  // A byte below 0x20 is its own unsigned minimum with 0x1F.
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
  return _mm_movemask_epi8(_mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))), control));
}
// Narrows the 16 units at in to out when a JSON string literal holds them as
// they are: printable ASCII other than a quote or a backslash.
inline bool NarrowJsonPlain(const char16_t* in, char* out) {
  const __m128i a = Load(in);
  const __m128i b = Load(in + 8);
  if (!AsciiUnits(a, b))
    return false;
  const __m128i v = _mm_packus_epi16(a, b);
  if (JsonSpecialBytes(v) != 0)
    return false;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
  return true;
}
#else
inline bool AsciiBlock(const char* p) {
  uint64_t a, b;
  std::memcpy(&a, p, 8);
  std::memcpy(&b, p + 8, 8);
  return ((a | b) & 0x8080808080808080ull) == 0;
}
inline bool AsciiBlock64(const char* p) {
  return AsciiBlock(p) && AsciiBlock(p + 16) && AsciiBlock(p + 32) && AsciiBlock(p + 48);
}
inline bool WidenAscii(const char* in, char16_t* out) {
  if (!AsciiBlock(in))
    return false;
  for (int k = 0; k < 16; ++k)
    out[k] = static_cast<uint8_t>(in[k]);
  return true;
}
inline bool NarrowAscii(const char16_t* in, char* out) {
  uint64_t w[4];
  std::memcpy(w, in, 32);
  if (((w[0] | w[1] | w[2] | w[3]) & 0xFF80FF80FF80FF80ull) != 0)
    return false;
  for (int k = 0; k < 16; ++k)
    out[k] = static_cast<char>(in[k]);
  return true;
}
inline bool NarrowJsonPlain(const char16_t* in, char* out) {
  for (int k = 0; k < 16; ++k) {
    if (IsJsonSpecial(in[k]))
      return false;
  }
  return NarrowAscii(in, out);
}
#endif

}  // namespace

size_t DecodeUTF8Sequence(const uint8_t* p, size_t n, uint32_t* cp, size_t* subpart) {
  const uint8_t lead = p[0];
  size_t needed = 0;  // continuation bytes after the lead
  uint8_t lower = 0x80, upper = 0xBF;  // allowed range of the second byte
  uint32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) lower = 0xA0;   // overlong below U+0800
    if (lead == 0xED) upper = 0x9F;   // U+D800..U+DFFF
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    value = lead & 0x07;
    if (lead == 0xF0) lower = 0x90;   // overlong below U+10000
    if (lead == 0xF4) upper = 0x8F;   // above U+10FFFF
  } else {
    *subpart = 1;
    return 0;
  }
  size_t j = 1;
  for (size_t k = 0; k < needed; ++k, ++j) {
    const uint8_t lo = k == 0 ? lower : 0x80;
    const uint8_t hi = k == 0 ? upper : 0xBF;
    if (j >= n || p[j] < lo || p[j] > hi) {
      *subpart = j;
      return 0;
    }
    value = (value << 6) | (p[j] & 0x3F);
  }
  *cp = value;
  return j;
}

bool IsValidUTF8(std::string_view utf8) {
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    while (i + 64 <= n && AsciiBlock64(utf8.data() + i))
      i += 64;
    if (i + 16 <= n && AsciiBlock(utf8.data() + i)) {
      i += 16;
      continue;
    }
    if (i >= n)
      break;
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    uint32_t cp;
    size_t subpart;
    const size_t length = DecodeUTF8Sequence(p + i, n - i, &cp, &subpart);
    if (length == 0)
      return false;
    i += length;
  }
  return true;
}

bool IsPlainJsonString(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"')
    return false;
  const auto* p = reinterpret_cast<const uint8_t*>(text.data()) + 1;
  const size_t n = text.size() - 2;
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    if (JsonSpecialBytes(Load(p + i)) != 0)
      return false;
  }
#endif
  for (; i < n; ++i) {
    if (IsJsonSpecial(p[i]))
      return false;
  }
  return true;
}

namespace {

// The conversion itself, into out (room for utf8.size() units); the units
// written, or npos in kEmpty mode when the text is not well-formed.
size_t ConvertUTF8(std::string_view utf8, char16_t* out, InvalidUtf8 mode) {
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  const size_t n = utf8.size();
  char16_t* o = out;
  size_t i = 0;
  while (i < n) {
    if (i + 16 <= n && WidenAscii(utf8.data() + i, o)) {
      o += 16;
      i += 16;
      continue;
    }
    if (p[i] < 0x80) {
      *o++ = p[i++];
      continue;
    }
    uint32_t cp;
    size_t subpart;
    const size_t length = DecodeUTF8Sequence(p + i, n - i, &cp, &subpart);
    if (length == 0) {
      if (mode == InvalidUtf8::kEmpty)
        return std::string_view::npos;
      *o++ = kReplacementCharacter;
      i += subpart;  // skip the maximal subpart, at least the lead
      continue;
    }
    if (cp < 0x10000) {
      *o++ = static_cast<char16_t>(cp);
    } else {
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
    i += length;
  }
  return static_cast<size_t>(o - out);
}

}  // namespace

// In replacement mode each maximal ill-formed subpart becomes one U+FFFD, the
// practice the WHATWG decoder and ICU follow, and decoding resumes at the byte
// that broke it.
std::u16string UTF8ToUTF16(std::string_view utf8, InvalidUtf8 mode) {
  // Never more units than bytes: written in place, cut to size at the end.
  std::u16string out(utf8.size(), u'\0');
  const size_t units = ConvertUTF8(utf8, out.data(), mode);
  if (units == std::string_view::npos)
    return std::u16string();
  out.resize(units);
  return out;
}

size_t UTF8ToUTF16(std::string_view utf8, char16_t* out) {
  return ConvertUTF8(utf8, out, InvalidUtf8::kReplacement);
}

namespace {

// The \uxxxx escape of a unit, into out (room for 7).
const char* HexEscape(uint32_t unit, char* out) {
  static const char kHex[] = "0123456789abcdef";
  out[0] = '\\';
  out[1] = 'u';
  for (int k = 0; k < 4; ++k)
    out[2 + k] = kHex[(unit >> (12 - 4 * k)) & 0xF];
  out[6] = '\0';
  return out;
}

// The escape JSON.stringify writes for an ASCII unit, or null when it writes
// the unit as it is. hex_form: room for a \uxxxx escape.
const char* JsonEscape(uint32_t unit, char* hex_form) {
  switch (unit) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return unit < 0x20 ? HexEscape(unit, hex_form) : nullptr;
  }
}

// UTF-16 to UTF-8. kJson: as the JSON string literal JSON.stringify writes
// (quotes, escapes, an unpaired surrogate as its \u escape); otherwise an
// unpaired surrogate becomes U+FFFD.
template <bool kJson>
std::string ConvertUTF16(std::u16string_view utf16) {
  const char16_t* in = utf16.data();
  const size_t n = utf16.size();
  const size_t quotes = kJson ? 2 : 0;
  // Sized for ASCII; grows when a unit takes more than one byte. Invariant:
  // the rest of the input fits if it is all ASCII.
  std::string out(n + quotes, '\0');
  size_t o = 0;
  if (kJson)
    out[o++] = '"';
  size_t i = 0;
  while (i < n) {
    if (i + 16 <= n && (kJson ? NarrowJsonPlain(in + i, out.data() + o) : NarrowAscii(in + i, out.data() + o))) {
      o += 16;
      i += 16;
      continue;
    }
    uint32_t cp = in[i];
    if (cp < 0x80 && !(kJson && IsJsonSpecial(cp))) {
      out[o++] = static_cast<char>(cp);
      ++i;
      continue;
    }
    size_t consumed = 1;
    char hex_form[7];
    const char* escape = nullptr;
    if (kJson && cp < 0x80) {
      escape = JsonEscape(cp, hex_form);
    } else if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      consumed = 2;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (kJson)
        escape = HexEscape(cp, hex_form);
      else
        cp = kReplacementCharacter;
    }
    // At most six bytes for what is consumed here, plus the rest as ASCII.
    const size_t need = o + 6 + (n - i - consumed) + (kJson ? 1 : 0);
    if (need > out.size())
      out.resize(std::max(need, out.size() + out.size() / 2));
    char* w = out.data() + o;
    if (escape) {
      const size_t length = std::strlen(escape);
      std::memcpy(w, escape, length);
      o += length;
    } else if (cp < 0x800) {
      w[0] = static_cast<char>(0xC0 | (cp >> 6));
      w[1] = static_cast<char>(0x80 | (cp & 0x3F));
      o += 2;
    } else if (cp < 0x10000) {
      w[0] = static_cast<char>(0xE0 | (cp >> 12));
      w[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      w[2] = static_cast<char>(0x80 | (cp & 0x3F));
      o += 3;
    } else {
      w[0] = static_cast<char>(0xF0 | (cp >> 18));
      w[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      w[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      w[3] = static_cast<char>(0x80 | (cp & 0x3F));
      o += 4;
    }
    i += consumed;
  }
  if (kJson)
    out[o++] = '"';
  out.resize(o);
  return out;
}

}  // namespace

std::string UTF16ToUTF8(std::u16string_view utf16) { return ConvertUTF16<false>(utf16); }

std::string UTF16ToJsonStringUTF8(std::u16string_view utf16) { return ConvertUTF16<true>(utf16); }

std::u16string CodePageToUTF16(std::string_view bytes, const char* code_page) {
  // iconv reads suffixes such as "//IGNORE" from the name; a code page comes
  // from settings, so such options must not be able to change the rules.
  if (code_page == nullptr || code_page[0] == '\0' || std::strchr(code_page, '/') != nullptr)
    return std::u16string();
  iconv_t cd = iconv_open("UTF-16LE", code_page);
  if (cd == reinterpret_cast<iconv_t>(-1))
    return std::u16string();

  std::string raw;
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char buffer[4096];
  bool ok = true;
  while (true) {
    char* out = buffer;
    size_t out_left = sizeof(buffer);
    // A null input flushes the converter's shift state at the end.
    size_t rc = in_left > 0 ? iconv(cd, &in, &in_left, &out, &out_left) : iconv(cd, nullptr, nullptr, &out, &out_left);
    raw.append(buffer, out - buffer);
    if (rc != static_cast<size_t>(-1)) {
      if (in_left == 0 && out == buffer)
        break;  // flushed everything
      continue;
    }
    if (errno == E2BIG)
      continue;
    ok = false;  // EILSEQ (invalid) or EINVAL (truncated sequence)
    break;
  }
  iconv_close(cd);
  if (!ok || raw.size() % 2 != 0)
    return std::u16string();

  std::u16string result;
  result.resize(raw.size() / 2);
  for (size_t k = 0; k < result.size(); ++k) {
    result[k] = static_cast<char16_t>(static_cast<uint8_t>(raw[2 * k]) | (static_cast<uint8_t>(raw[2 * k + 1]) << 8));
  }
  return result;
}

}  // namespace base
