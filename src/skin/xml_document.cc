#include "skin/xml_document.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "skin/global_manager.h"
#include "skin/utf.h"

namespace ui {

namespace {

// Character classes of the reader. White space is every code up to 32; NUL is
// white space too, but the scanning loops stop on it because the text ends
// with a NUL sentinel, and then check whether the end was reached.
enum : uint8_t { kSpace = 1, kNameChar = 2, kValueStop = 4 };

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> t{};
  for (int c = 1; c <= 32; ++c) t[c] |= kSpace;
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= kNameChar;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kNameChar;
  for (int c = '0'; c <= '9'; ++c) t[c] |= kNameChar;
  t['_'] |= kNameChar;
  t[':'] |= kNameChar;
  t['"'] |= kValueStop;
  t['&'] |= kValueStop;
  t[0] |= kValueStop;
  return t;
}
constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

inline uint8_t ClassOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }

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
    while (ClassOf(*p) & kNameChar) ++p;
    if (static_cast<unsigned char>(*p) < 0x80) return p;
    size_t length;
    const char32_t cp = DecodeUtf8Char(p, end, &length);
    if (cp > 0xFFFF || cp == kReplacementCharacter || !g_unichar_isalnum(cp)) return p;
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
    while (!(ClassOf(*p) & kValueStop)) ++p;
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
    while (!(ClassOf(*p) & kValueStop)) *w++ = *p++;
    if (*p == '"') {
      *value_end = w;
      return p;
    }
    if (*p == '&') {
      char c;
      const size_t n = MatchEntity(p, end, &c);
      *w++ = n ? c : '&';
      p += n ? n : 1;
      continue;
    }
    if (p >= end) return nullptr;
    *w++ = *p++;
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
  return Utf16ToUtf8(full);
}

}  // namespace

// ---------------------------------------------------------------------------
// XmlNode

std::u16string XmlNode::GetName() const { return Utf8ToUtf16(GetNameUtf8()); }
std::u16string XmlNode::GetValue() const { return Utf8ToUtf16(GetValueUtf8()); }

std::u16string XmlNode::GetAttributeName(int index) const { return Utf8ToUtf16(GetAttributeNameUtf8(index)); }
std::u16string XmlNode::GetAttributeValue(int index) const { return Utf8ToUtf16(GetAttributeValueUtf8(index)); }

bool XmlNode::HasAttribute(std::u16string_view name) const {
  std::u16string ignored;
  return GetAttributeValue(name, &ignored);
}

bool XmlNode::GetAttributeValue(std::u16string_view name, std::u16string* value) const {
  if (!IsValid()) return false;
  // Stored names are identifier characters only, so comparing UTF-8 bytes is
  // the same as comparing UTF-16 text.
  const std::string wanted = Utf16ToUtf8(name);
  size_t count;
  const auto* attributes = doc_->GetAttributes(index_, &count);
  for (size_t i = 0; i < count; ++i) {
    if (doc_->Span(attributes[i].name, attributes[i].name_length) == wanted) {
      value->clear();
      AppendUtf8AsUtf16(doc_->Span(attributes[i].value, attributes[i].value_length), value,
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
  error_location_ = at < end ? Utf8ToUtf16(std::string_view(at, static_cast<size_t>(end - at)),
                                           kMaxErrorLocationLength)
                             : std::u16string();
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
  std::unique_ptr<char[]> bytes(new char[size + 1]);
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
  text_[text_size_] = '\0';
  return ParseText();
}

bool XmlDocument::LoadFromString(std::u16string_view text) {
  Release();
  error_message_.clear();
  error_location_.clear();
  return Parse(Utf16ToUtf8(text), /*skip_bom=*/false);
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
  text_.reset(new char[bytes.size() + 1]);
  if (!bytes.empty()) memcpy(text_.get(), bytes.data(), bytes.size());
  text_size_ = bytes.size();
  text_[text_size_] = '\0';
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
  // Rough guesses from skin documents (an element per ~100 bytes, an
  // attribute per ~30) save most regrowth without reserving much.
  elements_.reserve(text_size_ / 128 + 2);
  attributes_.reserve(text_size_ / 48);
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
    Element e{};
    e.parent = parent;
    e.name = static_cast<uint32_t>(p - begin);
    p = SkipName(p, end);
    e.name_length = static_cast<uint32_t>(p - begin) - e.name;
    if (previous != 0) {
      elements_[previous].sibling = index;
    } else {
      elements_[parent].child = index;
    }
    elements_.push_back(e);
    if (p >= end) return Fail(u"Error parsing element name", p);
    // Step 4: attributes, values decoded in place; the first 64 are recorded.
    const auto first_attribute = static_cast<uint32_t>(attributes_.size());
    uint32_t attribute_count = 0;
    p = SkipSpace(p, end);
    while (p < end && *p != '>' && *p != '/') {
      char* const name = p;
      p = SkipName(p, end);
      char* const name_end = p;
      p = SkipSpace(p, end);
      if (p >= end || *p != '=') return Fail(u"Error while parsing attributes", p);
      p = SkipSpace(p + 1, end);
      if (p >= end || *p != '"') return Fail(u"Expected attribute value", p);
      ++p;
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
    elements_[index].attributes = first_attribute;
    elements_[index].attribute_count = static_cast<uint16_t>(attribute_count);
    // Step 5: "/>" ends an empty element, '>' opens the content.
    p = SkipSpace(p, end);
    if (p + 1 < end && p[0] == '/' && p[1] == '>') {
      elements_[index].value = static_cast<uint32_t>(p - begin);
      p += 2;
      previous = index;
      continue;
    }
    if (p >= end || *p != '>') return Fail(u"Expected start-tag closing", p);
    ++p;
    // Step 6: the content text, up to the next '<', entities decoded in place.
    auto* lt = static_cast<char*>(memchr(p, '<', static_cast<size_t>(end - p)));
    if (lt == nullptr) lt = end;
    elements_[index].value = static_cast<uint32_t>(p - begin);
    elements_[index].value_length = static_cast<uint32_t>(DecodeEntities(p, lt) - p);
    p = lt;
    if (p >= end) {
      // A missing end tag is tolerated for the root and its direct children.
      if (elements_[index].parent <= 1) return true;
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
