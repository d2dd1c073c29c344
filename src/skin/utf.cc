#include "skin/utf.h"

#include <cstdint>
#include <cstring>

namespace ui {

namespace {

inline bool IsContinuation(unsigned char c, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
  return c >= lo && c <= hi;
}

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
  const size_t avail = static_cast<size_t>(end - p);
  const unsigned char c = s[0];
  if (c < 0x80) {
    *length = 1;
    return c;
  }
  // Expected length and the allowed range of the second byte (excludes
  // overlong forms, surrogates and code points above U+10FFFF).
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 3;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 4;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    *length = 1;
    return kReplacementCharacter;
  }
  size_t i = 1;
  for (; i < need; ++i) {
    if (i >= avail || !IsContinuation(s[i], i == 1 ? lo : 0x80, i == 1 ? hi : 0xBF)) {
      *length = i;
      return kReplacementCharacter;
    }
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  *length = need;
  return cp;
}

namespace {

// Length of the ASCII prefix of [p, end).
size_t AsciiPrefix(const char* p, const char* end) {
  const char* s = p;
  while (end - s >= 8) {
    uint64_t chunk;
    memcpy(&chunk, s, 8);
    if (chunk & 0x8080808080808080ull) break;
    s += 8;
  }
  while (s < end && static_cast<unsigned char>(*s) < 0x80) ++s;
  return static_cast<size_t>(s - p);
}

}  // namespace

void AppendUtf8AsUtf16(std::string_view utf8, std::u16string* out, size_t max_units) {
  // Fast path for all-ASCII text, the usual case in skin documents: one
  // resize and a plain widening loop the compiler vectorises.
  if (utf8.size() <= max_units && AsciiPrefix(utf8.data(), utf8.data() + utf8.size()) == utf8.size()) {
    const size_t old_size = out->size();
    out->resize(old_size + utf8.size());
    char16_t* w = out->data() + old_size;
    const auto* r = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t i = 0; i < utf8.size(); ++i) w[i] = r[i];
    return;
  }
  // Never more UTF-16 units than bytes: size the output once, write through a
  // pointer, and cut it to what was written.
  const size_t old_size = out->size();
  const size_t room = utf8.size() < max_units ? utf8.size() : max_units;
  out->resize(old_size + room);
  char16_t* w = out->data() + old_size;
  char16_t* const w_end = w + room;
  const char* p = utf8.data();
  const char* end = p + utf8.size();
  while (p < end && w < w_end) {
    // ASCII fast path, eight bytes at a time.
    while (end - p >= 8 && w_end - w >= 8) {
      uint64_t chunk;
      memcpy(&chunk, p, 8);
      if (chunk & 0x8080808080808080ull) break;
      for (int k = 0; k < 8; ++k) w[k] = static_cast<unsigned char>(p[k]);
      p += 8;
      w += 8;
    }
    if (p >= end || w >= w_end) break;
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      *w++ = c;
      ++p;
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
