// Feeds arbitrary bytes to the skin readers: the markup reader (as file bytes),
// every value reader and the language-file reader. Besides the sanitizers'
// checks, it asserts the readers' invariants: a failed load reports one of the
// reader's error texts with a location of at most 49 characters, and every
// node and attribute of a loaded document can be read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "skin/global_manager.h"
#include "skin/image.h"
#include "skin/lang_manager.h"
#include "base/string_util.h"
#include "skin/value_syntax.h"
#include "skin/xml_document.h"

void FuzzWindowDocument(std::string_view bytes);  // ui_document_fuzz.cc

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

void WalkDocument(const ui::XmlDocument& doc) {
  // Iterative pre-order walk: documents can nest deeper than the stack allows.
  ui::XmlNode node = doc.GetRoot();
  while (node.IsValid()) {
    Check(!node.GetName().empty() || node.GetNameUtf8().empty());
    node.GetValue();
    const int count = node.GetAttributeCount();
    Check(count >= 0 && count <= 64);
    for (int i = 0; i <= count; ++i) {
      const std::u16string name = node.GetAttributeName(i);
      node.GetAttributeValue(i);
      std::u16string by_name;
      if (i < count) {
        Check(node.GetAttributeValue(name, &by_name));
        Check(by_name.size() <= ui::XmlNode::kMaxAttributeValueLength);
      }
    }
    if (node.GetChild().IsValid()) {
      node = node.GetChild();
      continue;
    }
    while (node.IsValid() && !node.GetSibling().IsValid()) node = node.GetParent();
    if (node.IsValid()) node = node.GetSibling();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::set<std::u16string> kErrors = {
      u"Expected start tag",       u"Error parsing element name",     u"Expected start-tag closing",
      u"Expected end-tag start",   u"Unmatched closing tag",          u"Error while parsing attributes",
      u"Expected attribute value", u"Error while parsing attribute string"};
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Markup reader.
  ui::XmlDocument doc;
  if (doc.LoadFromFileData(bytes)) {
    Check(doc.GetLastErrorMessage().empty());
    WalkDocument(doc);
    // Start from empty tables each time (fonts without an id would pile up).
    ui::GlobalManager::Startup(u"/nonexistent/", u"theme", u"lang");
    ui::GlobalManager::LoadGlobalResource(doc.GetRoot());
  } else {
    Check(kErrors.count(doc.GetLastErrorMessage()) == 1);
    Check(doc.GetLastErrorLocation().size() <= ui::XmlDocument::kMaxErrorLocationLength);
    Check(!doc.GetRoot().IsValid());
  }

  // Value readers, on the same bytes decoded as a value would be.
  const std::u16string value = base::UTF8ToUTF16(bytes);
  ui::StringToInt(value);
  ui::StringToUnsigned(value, 16);
  ui::StringToDouble(value);
  ui::ReadPair(value);
  ui::ReadRect(value);
  ui::ImageAttribute image;
  image.SetImageString(value);
  Check(image.image_string == value);
  ui::ParseAttributeList(value);
  ui::GlobalManager::ApplyClasses(value, nullptr, [](const std::u16string&, const std::u16string&) {});
  ui::ResolveImagePath(value, u"/theme/", u"cef/");
  ui::GlobalManager::ParseTextColorValue(value);

  // Window-document reader, layout and attribute setters of the kit.
  FuzzWindowDocument(bytes);

  // Language-file reader.
  auto& lang = ui::LangManager::GetInstance();
  lang.LoadStringTableFromBytes(bytes);
  for (const auto& entry : lang.GetStrings()) {
    Check(!entry.first.empty() && !entry.second.empty());
    lang.GetStringViaID(entry.first);
  }
  return 0;
}
