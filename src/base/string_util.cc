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
inline __m128i JsonSpecialMask(__m128i v) {
  // A byte below 0x20 is its own unsigned minimum with 0x1F.
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
  return _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))), control);
}
inline int JsonSpecialBytes(__m128i v) { return _mm_movemask_epi8(JsonSpecialMask(v)); }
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

namespace {

// Blocks of ASCII without a NUL byte, for texts that may hold no NUL.
#if defined(__SSE2__)
inline bool AsciiNoNulBlock(const char* p) {
  const __m128i v = Load(p);
  return _mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, _mm_setzero_si128()))) == 0;
}
inline bool AsciiNoNulBlock64(const char* p) {
  const __m128i a = Load(p), b = Load(p + 16), c = Load(p + 32), d = Load(p + 48);
  const __m128i high = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
  const __m128i least = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
  return _mm_movemask_epi8(_mm_or_si128(high, _mm_cmpeq_epi8(least, _mm_setzero_si128()))) == 0;
}
#else
inline bool AsciiNoNulBlock(const char* p) {
  for (int k = 0; k < 16; ++k) {
    if (p[k] == '\0')
      return false;
  }
  return AsciiBlock(p);
}
inline bool AsciiNoNulBlock64(const char* p) {
  return AsciiNoNulBlock(p) && AsciiNoNulBlock(p + 16) && AsciiNoNulBlock(p + 32) && AsciiNoNulBlock(p + 48);
}
#endif

template <bool kNoNul>
bool CheckUTF8(std::string_view utf8) {
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    while (i + 64 <= n && (kNoNul ? AsciiNoNulBlock64(utf8.data() + i) : AsciiBlock64(utf8.data() + i)))
      i += 64;
    if (i + 16 <= n && (kNoNul ? AsciiNoNulBlock(utf8.data() + i) : AsciiBlock(utf8.data() + i))) {
      i += 16;
      continue;
    }
    if (i >= n)
      break;
    if (p[i] < 0x80) {
      if (kNoNul && p[i] == 0)
        return false;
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

}  // namespace

bool IsValidUTF8(std::string_view utf8) { return CheckUTF8<false>(utf8); }

bool IsValidUTF8WithoutNul(std::string_view utf8) { return CheckUTF8<true>(utf8); }

bool IsPlainJsonString(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"')
    return false;
  const auto* p = reinterpret_cast<const uint8_t*>(text.data()) + 1;
  const size_t n = text.size() - 2;
  size_t i = 0;
#if defined(__SSE2__)
  // 64 bytes a step, their marks joined before the one test.
  for (; i + 64 <= n; i += 64) {
    const __m128i a = Load(p + i), b = Load(p + i + 16), c = Load(p + i + 32), d = Load(p + i + 48);
    const __m128i marks = _mm_or_si128(_mm_or_si128(JsonSpecialMask(a), JsonSpecialMask(b)),
                                       _mm_or_si128(JsonSpecialMask(c), JsonSpecialMask(d)));
    if (_mm_movemask_epi8(marks) != 0)
      return false;
  }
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

// Widens the leading ASCII bytes of [p, p + n) into w and returns how many
// there were. w must have room for n units; units past the returned count may
// be overwritten with garbage (the caller writes or cuts them afterwards).
inline size_t WidenAsciiPrefix(const char* p, size_t n, char16_t* w) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; n - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i + 8), _mm_unpackhi_epi8(v, zero));
    const int high = _mm_movemask_epi8(v);
    if (high != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
  }
  if (i != 0 && i != n) {
    // The last partial block, as a full block ending at n (its first bytes
    // were already checked).
    const size_t at = n - 16;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w + at), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w + at + 8), _mm_unpackhi_epi8(v, zero));
    const int high = _mm_movemask_epi8(v);
    return high != 0 ? at + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high))) : n;
  }
  // Below 16 bytes (i is 0 here): two overlapping halves, so that the short
  // names and values of skin documents skip the byte loop.
  if (n - i >= 8) {
    // 8 to 15 bytes.
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + n - 8, 8);
    if (((a | b) & 0x8080808080808080ull) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w),
                       _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + n - 8),
                       _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 8)), zero));
      return n;
    }
  } else if (n - i >= 4) {
    // 4 to 7 bytes.
    uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    if (((a | b) & 0x80808080u) == 0) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(w),
                       _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(a)), zero));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(w + n - 4),
                       _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(b)), zero));
      return n;
    }
  } else if (n - i >= 1) {
    // 1 to 3 bytes: the first, the middle and the last.
    const auto c0 = static_cast<unsigned char>(p[0]);
    const auto c1 = static_cast<unsigned char>(p[n / 2]);
    const auto c2 = static_cast<unsigned char>(p[n - 1]);
    if (((c0 | c1 | c2) & 0x80) == 0) {
      w[0] = c0;
      w[n / 2] = c1;
      w[n - 1] = c2;
      return n;
    }
  }
#else
  // Portable form: eight bytes checked at a time, widened by a loop the
  // compiler vectorises.
  for (; n - i >= 8; i += 8) {
    uint64_t chunk;
    std::memcpy(&chunk, p + i, 8);
    if (chunk & 0x8080808080808080ull) break;
    for (size_t k = 0; k < 8; ++k) w[i + k] = static_cast<unsigned char>(p[i + k]);
  }
#endif
  for (; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c >= 0x80) break;
    w[i] = c;
  }
  return i;
}

// The conversion itself, into out, writing at most room units (room <=
// utf8.size(); a pair that would not fit is left out); the units written, or
// npos in kEmpty mode when the text is not well-formed. kEmpty goes with
// room == utf8.size() only: no unit count cuts the text short then, as a unit
// never takes less than a byte.
size_t ConvertUTF8(std::string_view utf8, char16_t* out, size_t room, InvalidUtf8 mode) {
  // All-ASCII text, the usual case, takes this one call.
  const size_t ascii = WidenAsciiPrefix(utf8.data(), room, out);
  if (ascii == room)
    return room;
  char16_t* w = out + ascii;
  char16_t* const w_end = out + room;
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data()) + ascii;
  const auto* const end = reinterpret_cast<const uint8_t*>(utf8.data()) + utf8.size();
  while (p < end && w < w_end) {
    if (*p < 0x80) {
      const size_t left = static_cast<size_t>(end - p);
      const size_t space = static_cast<size_t>(w_end - w);
      const size_t k = WidenAsciiPrefix(reinterpret_cast<const char*>(p), left < space ? left : space, w);
      p += k;
      w += k;
      continue;
    }
    uint32_t cp;
    size_t subpart;
    const size_t length = DecodeUTF8Sequence(p, static_cast<size_t>(end - p), &cp, &subpart);
    if (length == 0) {
      if (mode == InvalidUtf8::kEmpty)
        return std::string_view::npos;
      *w++ = kReplacementCharacter;
      p += subpart;  // skip the maximal subpart, at least the lead
      continue;
    }
    if (cp >= 0x10000) {
      if (w_end - w < 2)
        break;
      cp -= 0x10000;
      *w++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *w++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *w++ = static_cast<char16_t>(cp);
    }
    p += length;
  }
  return static_cast<size_t>(w - out);
}

}  // namespace

// In replacement mode each maximal ill-formed subpart becomes one U+FFFD, the
// practice the WHATWG decoder and ICU follow, and decoding resumes at the byte
// that broke it.
std::u16string UTF8ToUTF16(std::string_view utf8, InvalidUtf8 mode) {
  // Never more units than bytes: written in place, cut to size at the end.
  std::u16string out(utf8.size(), u'\0');
  const size_t units = ConvertUTF8(utf8, out.data(), utf8.size(), mode);
  if (units == std::string_view::npos)
    return std::u16string();
  out.resize(units);
  return out;
}

size_t UTF8ToUTF16(std::string_view utf8, char16_t* out) {
  return ConvertUTF8(utf8, out, utf8.size(), InvalidUtf8::kReplacement);
}

void AppendUTF8AsUTF16(std::string_view utf8, std::u16string* out, size_t max_units) {
  // Never more UTF-16 units than bytes: size the output once, write in place,
  // and cut it to what was written.
  const size_t old_size = out->size();
  const size_t room = utf8.size() < max_units ? utf8.size() : max_units;
  out->resize(old_size + room);
  const size_t units = ConvertUTF8(utf8, out->data() + old_size, room, InvalidUtf8::kReplacement);
  out->resize(old_size + units);
}

char32_t DecodeUTF8Char(const char* p, const char* end, size_t* length) {
  const auto* s = reinterpret_cast<const uint8_t*>(p);
  if (s[0] < 0x80) {
    *length = 1;
    return s[0];
  }
  uint32_t cp = 0;
  size_t subpart = 1;
  const size_t n = DecodeUTF8Sequence(s, static_cast<size_t>(end - p), &cp, &subpart);
  *length = n ? n : subpart;
  return n ? static_cast<char32_t>(cp) : kReplacementCharacter;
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

bool EqualsIgnoreASCIICase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size())
    return false;
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

namespace {
template <typename String, typename View>
void ReplaceAllIn(String* text, View from, View to) {
  if (from.empty())
    return;
  for (size_t at = text->find(from); at != String::npos; at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}
}  // namespace

void ReplaceAll(std::u16string* text, std::u16string_view from, std::u16string_view to) {
  ReplaceAllIn(text, from, to);
}

void ReplaceAll(std::string* text, std::string_view from, std::string_view to) { ReplaceAllIn(text, from, to); }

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
