#include "skin/utf.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/string_util.h"

namespace ui {

namespace {

void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

char32_t DecodeUtf8Char(const char* p, const char* end, size_t* length) {
  const auto* s = reinterpret_cast<const unsigned char*>(p);
  if (s[0] < 0x80) {
    *length = 1;
    return s[0];
  }
  uint32_t cp = 0;
  size_t subpart = 1;
  const size_t n = base::DecodeUTF8Sequence(s, static_cast<size_t>(end - p), &cp, &subpart);
  *length = n ? n : subpart;
  return n ? static_cast<char32_t>(cp) : kReplacementCharacter;
}

namespace {

// Widens the leading ASCII bytes of [p, p + n) into w and returns how many
// there were. w must have room for n units; units past the returned count may
// be overwritten with garbage (the caller writes or cuts them afterwards).
inline size_t WidenAscii(const char* p, size_t n, char16_t* w) {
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
    memcpy(&a, p, 8);
    memcpy(&b, p + n - 8, 8);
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
    memcpy(&a, p, 4);
    memcpy(&b, p + n - 4, 4);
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
    memcpy(&chunk, p + i, 8);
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

}  // namespace

void AppendUtf8AsUtf16(std::string_view utf8, std::u16string* out, size_t max_units) {
  // Never more UTF-16 units than bytes: size the output once, write through a
  // pointer, and cut it to what was written.
  const size_t old_size = out->size();
  const size_t room = utf8.size() < max_units ? utf8.size() : max_units;
  out->resize(old_size + room);
  char16_t* w = out->data() + old_size;
  // All-ASCII text, the usual case in skin documents, takes this one call.
  const size_t ascii = WidenAscii(utf8.data(), room, w);
  if (ascii == room) return;
  char16_t* const w_end = w + room;
  w += ascii;
  const char* p = utf8.data() + ascii;
  const char* const end = utf8.data() + utf8.size();
  while (p < end && w < w_end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      const size_t left = static_cast<size_t>(end - p);
      const size_t space = static_cast<size_t>(w_end - w);
      const size_t k = WidenAscii(p, left < space ? left : space, w);
      p += k;
      w += k;
      continue;
    }
    size_t len;
    const char32_t cp = DecodeUtf8Char(p, end, &len);
    if (cp >= 0x10000) {
      if (w_end - w < 2) break;
      *w++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      *w++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      *w++ = static_cast<char16_t>(cp);
    }
    p += len;
  }
  out->resize(static_cast<size_t>(w - out->data()));
}

std::u16string Utf8ToUtf16(std::string_view utf8, size_t max_units) {
  std::u16string out;
  AppendUtf8AsUtf16(utf8, &out, max_units);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacementCharacter;
    }
    AppendUtf8(c, &out);
  }
  return out;
}

}  // namespace ui
