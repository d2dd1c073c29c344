#include "skin/xml_document.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "skin/global_manager.h"
#include "base/string_util.h"

namespace ui {

namespace {

// Character classes of the reader. White space is every code up to 32; NUL is
// white space too, but the scanning loops stop on it because the text ends
// with a NUL sentinel, and then check whether the end was reached.
enum : uint8_t { kSpace = 1, kNameChar = 2 };

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> t{};
  for (int c = 1; c <= 32; ++c) t[c] |= kSpace;
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= kNameChar;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kNameChar;
  for (int c = '0'; c <= '9'; ++c) t[c] |= kNameChar;
  t['_'] |= kNameChar;
  t[':'] |= kNameChar;
  return t;
}
constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

inline uint8_t ClassOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }

#if defined(__SSE2__)
// Offset of the first byte of the 16 at p equal to a, b or NUL, or 16. The
// text is followed by kTextPadding readable bytes, so a block that starts at
// or before the sentinel never reads past the buffer.
inline unsigned FindInBlock(const char* p, __m128i a, __m128i b) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b)),
                                   _mm_cmpeq_epi8(v, _mm_setzero_si128()));
  const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
  return mask ? static_cast<unsigned>(__builtin_ctz(mask)) : 16;
}
#endif

// The first a, b or NUL at or after p. Stops at the latest at the sentinel.
inline char* FindAny(char* p, char a, char b) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  for (;;) {
    const unsigned at = FindInBlock(p, va, vb);
    if (at < 16) return p + at;
    p += 16;
  }
#else
  while (*p != a && *p != b && *p != '\0') ++p;
  return p;
#endif
}

// Scalar on purpose, as is SkipName: the runs are short, and a branch per byte
// lets the processor run ahead of the scan, where a 16-byte block step makes
// every next position wait for the previous load (measured twice as slow on
// names and white space; attribute values are long enough to gain from it).
inline char* SkipSpace(char* p, const char* end) {
  for (;;) {
    while (ClassOf(*p) & kSpace) ++p;
    if (*p == '\0' && p < end) {  // a NUL inside the text is white space
      ++p;
      continue;
    }
    return p;
  }
}

// An identifier character outside ASCII is a letter or digit of the Basic
// Multilingual Plane (characters beyond it take two UTF-16 units, neither of
// which is a letter).
inline char* SkipName(char* p, const char* end) {
  for (;;) {
    // Four bytes per step: one pointer update per four tests (names in skin
    // documents are 4 to 16 characters).
    for (;;) {
      if (!(ClassOf(p[0]) & kNameChar)) break;
      if (!(ClassOf(p[1]) & kNameChar)) {
        p += 1;
        break;
      }
      if (!(ClassOf(p[2]) & kNameChar)) {
        p += 2;
        break;
      }
      if (!(ClassOf(p[3]) & kNameChar)) {
        p += 3;
        break;
      }
      p += 4;
    }
    if (static_cast<unsigned char>(*p) < 0x80) return p;
    size_t length;
    const char32_t cp = base::DecodeUTF8Char(p, end, &length);
    if (cp > 0xFFFF || cp == base::kReplacementCharacter || !g_unichar_isalnum(cp)) return p;
    p += length;
  }
}

// Position just past the first pair (first, '>') at or after p, or end.
inline char* SkipPast(char* p, char* end, char first) {
  char* s = p;
  while (s < end) {
    auto* gt = static_cast<char*>(memchr(s, '>', static_cast<size_t>(end - s)));
    if (gt == nullptr) return end;
    if (gt > p && gt[-1] == first) return gt + 1;
    s = gt + 1;
  }
  return end;
}

// Decodes the entity at r (which holds '&') if it is one of the five; returns
// the number of characters it spans (0 when it is not an entity) and its
// character in *c.
inline size_t MatchEntity(const char* r, const char* end, char* c) {
  const size_t left = static_cast<size_t>(end - r);
  if (left >= 4 && r[2] == 't' && r[3] == ';' && (r[1] == 'l' || r[1] == 'g')) {
    *c = r[1] == 'l' ? '<' : '>';
    return 4;
  }
  if (left >= 5 && memcmp(r, "&amp;", 5) == 0) {
    *c = '&';
    return 5;
  }
  if (left >= 6 && memcmp(r, "&quot;", 6) == 0) {
    *c = '"';
    return 6;
  }
  if (left >= 6 && memcmp(r, "&apos;", 6) == 0) {
    *c = '\'';
    return 6;
  }
  return 0;
}

// Decodes the five named entities of [s, e) in place; returns the new end.
// Any other '&' stays as written.
char* DecodeEntities(char* s, char* e) {
  auto* w = static_cast<char*>(memchr(s, '&', static_cast<size_t>(e - s)));
  if (w == nullptr) return e;
  char* r = w;
  while (r < e) {
    if (*r != '&') {
      auto* next = static_cast<char*>(memchr(r, '&', static_cast<size_t>(e - r)));
      const size_t run = static_cast<size_t>((next ? next : e) - r);
      memmove(w, r, run);
      w += run;
      r += run;
      continue;
    }
    char c;
    const size_t n = MatchEntity(r, e, &c);
    *w++ = n ? c : '&';
    r += n ? n : 1;
  }
  return w;
}

// Scans an attribute value from p to its closing double quote, decoding
// entities in place. Returns the quote, or nullptr when the text ends first;
// *value_end receives the end of the decoded value.
inline char* ScanValue(char* p, const char* end, char** value_end) {
  for (;;) {
    p = FindAny(p, '"', '&');
    if (*p == '"') {
      *value_end = p;
      return p;
    }
    if (*p == '&') break;
    if (p >= end) return nullptr;
    ++p;  // a NUL inside the value
  }
  char* w = p;
  for (;;) {
    if (*p == '"') {
      *value_end = w;
      return p;
    }
    if (*p == '&') {
      char c;
      const size_t n = MatchEntity(p, end, &c);
      *w++ = n ? c : '&';
      p += n ? n : 1;
    } else if (p >= end) {
      return nullptr;
    } else {
      *w++ = *p++;  // a NUL inside the value
    }
    char* const run = FindAny(p, '"', '&');
    memmove(w, p, static_cast<size_t>(run - p));
    w += run - p;
    p = run;
  }
}

std::string ToFileSystemPath(const std::u16string& path) {
  std::u16string full;
  const bool absolute = !path.empty() && (path[0] == u'/' || path[0] == u'\\');
  if (!absolute) full = GlobalManager::GetResourcePath();
  full += path;
  for (char16_t& c : full) {
    if (c == u'\\') c = u'/';
  }
  return base::UTF16ToUTF8(full);
}

}  // namespace

// ---------------------------------------------------------------------------
// XmlNode

std::u16string XmlNode::GetName() const { return base::UTF8ToUTF16(GetNameUtf8()); }
std::u16string XmlNode::GetValue() const { return base::UTF8ToUTF16(GetValueUtf8()); }

std::u16string XmlNode::GetAttributeName(int index) const { return base::UTF8ToUTF16(GetAttributeNameUtf8(index)); }
std::u16string XmlNode::GetAttributeValue(int index) const { return base::UTF8ToUTF16(GetAttributeValueUtf8(index)); }

bool XmlNode::HasAttribute(std::u16string_view name) const {
  std::u16string ignored;
  return GetAttributeValue(name, &ignored);
}

bool XmlNode::GetAttributeValue(std::u16string_view name, std::u16string* value) const {
  if (!IsValid()) return false;
  // Stored names are identifier characters only, so comparing UTF-8 bytes is
  // the same as comparing UTF-16 text.
  const std::string wanted = base::UTF16ToUTF8(name);
  size_t count;
  const auto* attributes = doc_->GetAttributes(index_, &count);
  for (size_t i = 0; i < count; ++i) {
    if (doc_->Span(attributes[i].name, attributes[i].name_length) == wanted) {
      value->clear();
      base::AppendUTF8AsUTF16(doc_->Span(attributes[i].value, attributes[i].value_length), value,
                        kMaxAttributeValueLength);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// XmlDocument

XmlDocument::XmlDocument() = default;
XmlDocument::~XmlDocument() = default;

void XmlDocument::Release() {
  text_.reset();
  text_size_ = 0;
  elements_.clear();
  attributes_.clear();
}

bool XmlDocument::Fail(const char16_t* message, const char* at) {
  error_message_ = message;
  const char* end = text_.get() + text_size_;
  error_location_.clear();
  if (at < end)
    base::AppendUTF8AsUTF16(std::string_view(at, static_cast<size_t>(end - at)), &error_location_,
                            kMaxErrorLocationLength);
  Release();
  return false;
}

bool XmlDocument::LoadFromFile(const std::u16string& path) {
  Release();
  error_message_.clear();
  error_location_.clear();
  const std::string file = ToFileSystemPath(path);
  auto fail = [this](const char16_t* message) {
    error_message_ = message;
    return false;
  };
  // Non-blocking so that a FIFO cannot stall the reader; only regular files load.
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(u"Error opening file");
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return fail(u"Error opening file");
  }
  const size_t size = static_cast<size_t>(st.st_size);
  if (size == 0) {
    close(fd);
    return fail(u"File is empty");
  }
  if (size > kMaxFileSize) {
    close(fd);
    return fail(u"File too large");
  }
  std::unique_ptr<char[]> bytes(new char[size + kTextPadding]);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, bytes.get() + got, size - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got < size) return fail(u"Could not read file");

  // Parse the buffer in place: skip the byte-order mark by moving the start.
  size_t skip = 0;
  if (size >= 3 && memcmp(bytes.get(), "\xEF\xBB\xBF", 3) == 0) skip = 3;
  if (skip != 0) memmove(bytes.get(), bytes.get() + skip, size - skip);
  text_ = std::move(bytes);
  text_size_ = size - skip;
  memset(text_.get() + text_size_, 0, kTextPadding);
  return ParseText();
}

bool XmlDocument::LoadFromString(std::u16string_view text) {
  Release();
  error_message_.clear();
  error_location_.clear();
  return Parse(base::UTF16ToUTF8(text), /*skip_bom=*/false);
}

bool XmlDocument::LoadFromFileData(std::string_view bytes) {
  Release();
  error_message_.clear();
  error_location_.clear();
  return Parse(bytes, /*skip_bom=*/true);
}

bool XmlDocument::Parse(std::string_view bytes, bool skip_bom) {
  if (skip_bom && bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // Positions are 32-bit; text handed over in memory has no other limit.
  if (bytes.size() >= UINT32_MAX) {
    error_message_ = u"File too large";
    return false;
  }
  text_.reset(new char[bytes.size() + kTextPadding]);
  if (!bytes.empty()) memcpy(text_.get(), bytes.data(), bytes.size());
  text_size_ = bytes.size();
  memset(text_.get() + text_size_, 0, kTextPadding);
  return ParseText();
}

bool XmlDocument::MatchEndTag(uint32_t index, const char** cursor) {
  char* p = const_cast<char*>(*cursor) + 2;  // past "</"
  char* const end = text_.get() + text_size_;
  p = SkipSpace(p, end);
  const Element& e = elements_[index];
  if (static_cast<size_t>(end - p) < e.name_length || memcmp(p, text_.get() + e.name, e.name_length) != 0) {
    return Fail(u"Unmatched closing tag", p);
  }
  p = SkipSpace(p + e.name_length, end);
  if (p >= end || *p != '>') return Fail(u"Unmatched closing tag", p);
  *cursor = p + 1;
  return true;
}

// One pass over the text. The nesting is kept in the element table itself (the
// current level's parent and the previous sibling), so deep documents cannot
// exhaust the stack.
bool XmlDocument::ParseText() {
  char* const begin = text_.get();
  char* const end = begin + text_size_;
  elements_.clear();
  attributes_.clear();
  // Skin documents hold an element per 80 to 150 bytes and an attribute per
  // 24 to 45; reserving for the denser end avoids regrowth copies and keeps
  // the tables at about 1.1 times the text.
  elements_.reserve(text_size_ / 80 + 2);
  attributes_.reserve(text_size_ / 24);
  elements_.push_back(Element{});  // entry 0 is reserved
  uint32_t parent = 0;             // parent of the level being read
  uint32_t previous = 0;           // previous element of that level
  char* p = begin;
  for (;;) {
    // Step 1: white space, then the end of the text or the next tag.
    p = SkipSpace(p, end);
    if (p >= end) {
      if (parent <= 1) return true;  // the top level and the root may end here
      return Fail(u"Expected start tag", p);
    }
    if (*p != '<') return Fail(u"Expected start tag", p);
    if (p[1] == '/') {
      // This level is complete; its parent checks its end tag.
      if (parent == 0) return true;
      const char* cursor = p;
      if (!MatchEndTag(parent, &cursor)) return false;
      p = const_cast<char*>(cursor);
      previous = parent;
      parent = elements_[parent].parent;
      continue;
    }
    p = SkipSpace(p + 1, end);
    // Step 2: comments, processing instructions and other '!' constructs are
    // passed over.
    if (*p == '!') {
      p = SkipPast(p, end, '-');
      continue;
    }
    if (*p == '?') {
      p = SkipPast(p, end, '?');
      continue;
    }
    // Step 3: a new element, linked into the tree.
    const auto index = static_cast<uint32_t>(elements_.size());
    if (previous != 0) {
      elements_[previous].sibling = index;
    } else {
      elements_[parent].child = index;
    }
    // Filled in place: a copy from a temporary stalls on its narrow stores.
    Element& e = elements_.emplace_back();
    e.parent = parent;
    e.name = static_cast<uint32_t>(p - begin);
    p = SkipName(p, end);
    e.name_length = static_cast<uint32_t>(p - begin) - e.name;
    if (p >= end) return Fail(u"Error parsing element name", p);
    // Step 4: attributes, values decoded in place; the first 64 are recorded.
    const auto first_attribute = static_cast<uint32_t>(attributes_.size());
    uint32_t attribute_count = 0;
    p = SkipSpace(p, end);
    while (p < end && *p != '>' && *p != '/') {
      char* const name = p;
      p = SkipName(p, end);
      char* const name_end = p;
      if (p[0] == '=' && p[1] == '"') {  // the usual name="value"
        p += 2;
      } else {
        p = SkipSpace(p, end);
        if (p >= end || *p != '=') return Fail(u"Error while parsing attributes", p);
        p = SkipSpace(p + 1, end);
        if (p >= end || *p != '"') return Fail(u"Expected attribute value", p);
        ++p;
      }
      char* value_end;
      char* quote = ScanValue(p, end, &value_end);
      if (quote == nullptr) return Fail(u"Error while parsing attribute string", end);
      if (attribute_count < kMaxAttributes) {
        attributes_.push_back(Attribute{static_cast<uint32_t>(name - begin), static_cast<uint32_t>(name_end - name),
                                        static_cast<uint32_t>(p - begin), static_cast<uint32_t>(value_end - p)});
        ++attribute_count;
      }
      p = SkipSpace(quote + 1, end);
    }
    e.attributes = first_attribute;
    e.attribute_count = attribute_count;
    // Step 5: "/>" ends an empty element, '>' opens the content.
    p = SkipSpace(p, end);
    if (p + 1 < end && p[0] == '/' && p[1] == '>') {
      e.value = static_cast<uint32_t>(p - begin);
      p += 2;
      previous = index;
      continue;
    }
    if (p >= end || *p != '>') return Fail(u"Expected start-tag closing", p);
    ++p;
    // Step 6: the content text, up to the next '<', entities decoded in place.
    // Most content is the white space before the first child; otherwise look
    // for '<' and '&' together and only decode when an '&' comes first.
    char* lt = p;
    while (ClassOf(*lt) & kSpace) ++lt;
    if (*lt != '<') lt = FindAny(lt, '<', '&');
    while (*lt == '\0' && lt < end) lt = FindAny(lt + 1, '<', '&');
    char* content_end = lt;
    if (*lt == '&') {
      lt = static_cast<char*>(memchr(lt, '<', static_cast<size_t>(end - lt)));
      if (lt == nullptr) lt = end;
      content_end = DecodeEntities(p, lt);
    }
    e.value = static_cast<uint32_t>(p - begin);
    e.value_length = static_cast<uint32_t>(content_end - p);
    p = lt;
    if (p >= end) {
      // A missing end tag is tolerated for the root and its direct children.
      if (e.parent <= 1) return true;
      return Fail(u"Expected end-tag start", p);
    }
    // Step 7: children, or the end tag right away.
    if (p[1] != '/') {
      parent = index;
      previous = 0;
      continue;
    }
    const char* cursor = p;
    if (!MatchEndTag(index, &cursor)) return false;
    p = const_cast<char*>(cursor);
    previous = index;
  }
}

}  // namespace ui
