#include "base/string_util.h"

#include <errno.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>

namespace base {

namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

void AppendCodePoint(std::u16string& out, uint32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Length of the ASCII prefix of p, in whole 8-byte blocks (eight UTF-8
// bytes or four UTF-16 units): no unit of a block has a bit above 0x7F.
template <typename Unit>
size_t AsciiRun(const Unit* p, size_t n) {
  constexpr size_t kUnits = 8 / sizeof(Unit);
  constexpr uint64_t kHighBits = sizeof(Unit) == 1 ? 0x8080808080808080ull : 0xFF80FF80FF80FF80ull;
  size_t run = 0;
  while (run + kUnits <= n) {
    uint64_t block;
    std::memcpy(&block, p + run, 8);
    if (block & kHighBits)
      break;
    run += kUnits;
  }
  return run;
}

}  // namespace

// Decodes by the well-formed byte sequences of Unicode (table 3-7): the allowed
// range of the second byte depends on the lead, which rules out overlong forms,
// encoded surrogates and code points above U+10FFFF. In replacement mode each
// maximal ill-formed subpart becomes one U+FFFD, the practice the WHATWG
// decoder and ICU follow, and decoding resumes at the byte that broke it.
std::u16string UTF8ToUTF16(std::string_view utf8, InvalidUtf8 mode) {
  std::u16string out;
  out.reserve(utf8.size());
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    // ASCII runs (most texts, and the bridge's JSON) go eight bytes a step.
    if (const size_t run = AsciiRun(utf8.data() + i, n - i); run > 0) {
      const size_t at = out.size();
      out.resize(at + run);
      for (size_t k = 0; k < run; ++k)
        out[at + k] = static_cast<uint8_t>(utf8[i + k]);
      i += run;
      continue;
    }
    const uint8_t lead = static_cast<uint8_t>(utf8[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    size_t needed = 0;  // continuation bytes after the lead
    uint8_t lower = 0x80, upper = 0xBF;  // allowed range of the second byte
    uint32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0) lower = 0xA0;   // overlong below U+0800
      if (lead == 0xED) upper = 0x9F;   // U+D800..U+DFFF
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      cp = lead & 0x07;
      if (lead == 0xF0) lower = 0x90;   // overlong below U+10000
      if (lead == 0xF4) upper = 0x8F;   // above U+10FFFF
    }
    bool valid = needed > 0;
    size_t j = i + 1;
    for (size_t k = 0; valid && k < needed; ++k, ++j) {
      if (j >= n) {
        valid = false;
        break;
      }
      const uint8_t b = static_cast<uint8_t>(utf8[j]);
      const uint8_t lo = k == 0 ? lower : 0x80;
      const uint8_t hi = k == 0 ? upper : 0xBF;
      if (b < lo || b > hi) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!valid) {
      if (mode == InvalidUtf8::kEmpty)
        return std::u16string();
      out.push_back(kReplacementCharacter);
      i = j > i + 1 ? j : i + 1;  // skip the maximal subpart, at least the lead
      continue;
    }
    AppendCodePoint(out, cp);
    i = j;
  }
  return out;
}

std::string UTF16ToUTF8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3 / 2 + 1);
  const size_t n = utf16.size();
  for (size_t i = 0; i < n; ++i) {
    // ASCII runs go four units a step.
    if (const size_t run = AsciiRun(utf16.data() + i, n - i); run > 0) {
      const size_t at = out.size();
      out.resize(at + run);
      for (size_t k = 0; k < run; ++k)
        out[at + k] = static_cast<char>(utf16[i + k]);
      i += run - 1;
      continue;
    }
    uint32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacementCharacter;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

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
