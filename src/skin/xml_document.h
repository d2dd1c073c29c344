#pragma once
// The skin documents' markup reader: a small, non-validating reader of the XML
// subset skin files are written in (elements, double-quoted attributes, the five
// named entities, comments and processing instructions passed over; no DTD,
// CDATA, namespaces or character references).
//
// One pass over the document, in place: the bytes are kept as UTF-8 and every
// name and text is a span of them, turned into UTF-16 (invalid bytes as U+FFFD)
// only when a caller asks; entities are decoded in place during the pass. The
// pass records at most 64 attributes per element. A failed load leaves the document empty and
// sets an error message and the first 49 characters of the text where reading
// stopped.
//
//   ui::XmlDocument doc;
//   if (!doc.LoadFromFile(u"cef/basic.xml")) {   // relative to the theme directory
//     Report(doc.GetLastErrorMessage(), doc.GetLastErrorLocation());
//   }
//   for (ui::XmlNode n = doc.GetRoot().GetChild(); n.IsValid(); n = n.GetSibling()) {
//     for (int i = 0; i < n.GetAttributeCount(); ++i)
//       Apply(n.GetAttributeName(i), n.GetAttributeValue(i));
//   }
//
// A node is a handle into its document and is invalid once the document is
// reloaded or destroyed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class XmlDocument;

class XmlNode {
 public:
  XmlNode() = default;

  bool IsValid() const { return doc_ != nullptr && index_ != 0; }
  inline XmlNode GetParent() const;
  inline XmlNode GetChild() const;    // first child element
  inline XmlNode GetSibling() const;  // next sibling element
  bool HasChildren() const { return GetChild().IsValid(); }

  std::u16string GetName() const;
  // The content text: everything between the start tag and the first child or
  // end tag, entities decoded, white space kept.
  std::u16string GetValue() const;

  // Attributes in document order, at most 64. An index outside the table gives
  // an empty text.
  inline int GetAttributeCount() const;
  std::u16string GetAttributeName(int index) const;
  std::u16string GetAttributeValue(int index) const;
  bool HasAttribute(std::u16string_view name) const;
  // The first attribute named exactly name (case-sensitive); its value is cut
  // at kMaxAttributeValueLength UTF-16 units. False when there is none.
  bool GetAttributeValue(std::u16string_view name, std::u16string* value) const;

  // The raw UTF-8 spans, for callers that compare many names quickly. The bytes
  // are as the document holds them (invalid sequences not yet replaced).
  inline std::string_view GetNameUtf8() const;
  inline std::string_view GetValueUtf8() const;
  inline std::string_view GetAttributeNameUtf8(int index) const;
  inline std::string_view GetAttributeValueUtf8(int index) const;

  bool operator==(const XmlNode& other) const { return doc_ == other.doc_ && index_ == other.index_; }

  static constexpr size_t kMaxAttributeValueLength = 499;

 private:
  friend class XmlDocument;
  XmlNode(const XmlDocument* doc, uint32_t index) : doc_(doc), index_(index) {}

  const XmlDocument* doc_ = nullptr;
  uint32_t index_ = 0;
};

class XmlDocument {
 public:
  // Files larger than this fail with "File too large".
  static constexpr size_t kMaxFileSize = 4194304;
  static constexpr size_t kMaxAttributes = 64;
  static constexpr size_t kMaxErrorLocationLength = 49;

  XmlDocument();
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // A relative path is taken relative to the theme directory; '\' separators
  // are read as '/'. A UTF-8 byte-order mark at the start is skipped.
  bool LoadFromFile(const std::u16string& path);
  // Parses a copy of text (used for markup handed in instead of a file name).
  bool LoadFromString(std::u16string_view text);
  // Parses UTF-8 bytes as a file would hold them: the byte-order mark is
  // skipped, but no size limit applies.
  bool LoadFromFileData(std::string_view bytes);

  void Release();
  bool IsValid() const { return elements_.size() > 1; }
  // Entry 1; invalid when the document is empty.
  XmlNode GetRoot() const { return IsValid() ? XmlNode(this, 1) : XmlNode(); }

  const std::u16string& GetLastErrorMessage() const { return error_message_; }
  const std::u16string& GetLastErrorLocation() const { return error_location_; }

 private:
  friend class XmlNode;

  struct Element {
    uint32_t name;  // offsets into text_
    uint32_t name_length;
    uint32_t value;
    uint32_t value_length;
    uint32_t parent;
    uint32_t child;
    uint32_t sibling;
    uint32_t attributes;  // first entry in attributes_
    uint32_t attribute_count;
  };
  struct Attribute {
    uint32_t name;
    uint32_t name_length;
    uint32_t value;
    uint32_t value_length;
  };

  bool Parse(std::string_view bytes, bool skip_bom);
  bool ParseText();
  bool MatchEndTag(uint32_t index, const char** cursor);
  bool Fail(const char16_t* message, const char* at);
  // Returns the attributes of element index and their count.
  const Attribute* GetAttributes(uint32_t index, size_t* count) const {
    const Element& e = elements_[index];
    *count = e.attribute_count;
    return attributes_.data() + e.attributes;
  }
  std::string_view Span(uint32_t offset, uint32_t length) const {
    return std::string_view(text_.get() + offset, length);
  }

  // The document's UTF-8 text, followed by kTextPadding NUL bytes (the
  // sentinel, and room for the 16-byte scans to read past it); entities are
  // decoded in place, so spans may be shorter than the source they came from.
  static constexpr size_t kTextPadding = 16;
  std::unique_ptr<char[]> text_;
  size_t text_size_ = 0;
  // Entry 0 is reserved, entry 1 is the root.
  std::vector<Element> elements_;
  std::vector<Attribute> attributes_;
  std::u16string error_message_;
  std::u16string error_location_;
};

// The tree and span accessors are inline: walks over a whole document call
// them once per node and attribute.

inline XmlNode XmlNode::GetParent() const {
  if (!IsValid()) return {};
  return XmlNode(doc_, doc_->elements_[index_].parent);
}

inline XmlNode XmlNode::GetChild() const {
  if (!IsValid()) return {};
  return XmlNode(doc_, doc_->elements_[index_].child);
}

inline XmlNode XmlNode::GetSibling() const {
  if (!IsValid()) return {};
  return XmlNode(doc_, doc_->elements_[index_].sibling);
}

inline std::string_view XmlNode::GetNameUtf8() const {
  if (!IsValid()) return {};
  const auto& e = doc_->elements_[index_];
  return doc_->Span(e.name, e.name_length);
}

inline std::string_view XmlNode::GetValueUtf8() const {
  if (!IsValid()) return {};
  const auto& e = doc_->elements_[index_];
  return doc_->Span(e.value, e.value_length);
}

inline int XmlNode::GetAttributeCount() const {
  if (!IsValid()) return 0;
  return static_cast<int>(doc_->elements_[index_].attribute_count);
}

inline std::string_view XmlNode::GetAttributeNameUtf8(int index) const {
  if (!IsValid() || index < 0) return {};
  size_t count;
  const auto* attributes = doc_->GetAttributes(index_, &count);
  if (static_cast<size_t>(index) >= count) return {};
  return doc_->Span(attributes[index].name, attributes[index].name_length);
}

inline std::string_view XmlNode::GetAttributeValueUtf8(int index) const {
  if (!IsValid() || index < 0) return {};
  size_t count;
  const auto* attributes = doc_->GetAttributes(index_, &count);
  if (static_cast<size_t>(index) >= count) return {};
  return doc_->Span(attributes[index].value, attributes[index].value_length);
}

}  // namespace ui
