/*
 * Shows one child of a box at a time, and fills another kind of box from a document. TabBox keeps
 * cur_sel_ on the same child as children come and go: AddAt and Remove shift it, and SelectItem
 * sets the children's visibility from it. ChildBox stores its document text as an attribute and
 * reads it in DoInit, through a cache shared by the process, with the nesting and a control count
 * per window as bounds. Both classes try their own attribute rows first and pass other names on to
 * Box.
 */
#include "ui/controls/tab_box.h"

#include <map>

#include "skin/xml_document.h"
#include "ui/attr_read.h"
#include "ui/window.h"
#include "ui/window_builder.h"

namespace ui {

// ---- TabBox -----------------------------------------------------------------------

bool TabBox::SelectItem(int index) {
  // A refused index leaves the selection and the children's visibility as they were.
  if (index < 0 || index >= static_cast<int>(GetCount())) return false;
  cur_sel_ = index;
  for (size_t i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(static_cast<int>(i) == index);
  return true;
}

bool TabBox::AddAt(Control* control, size_t index) {
  if (!Box::AddAt(control, index)) return false;
  int at = GetItemIndex(control);
  // An insertion at or before the selection pushes the selected child up by one: with child 1
  // selected, inserting at 0 makes it 2. An append moves no child, so it is left out.
  if (cur_sel_ >= at && cur_sel_ != -1 && at < static_cast<int>(GetCount()) - 1) ++cur_sel_;
  // "selectedid" names the child to show; without it the first visible child added.
  if (init_sel_ >= 0 && at == init_sel_) {
    SelectItem(at);
  } else if (init_sel_ < 0 && cur_sel_ == -1 && control->IsVisible()) {
    // The child is visible already, so recording its index is enough.
    cur_sel_ = at;
  } else {
    control->SetVisible(false);
  }
  return true;
}

bool TabBox::Remove(Control* control) {
  // Taken before the removal, after which the control has no index here.
  int at = GetItemIndex(control);
  if (!Box::Remove(control)) return false;
  if (at == cur_sel_) {
    cur_sel_ = -1;
    // The next child slides into the freed index, and the clamp covers the last one: removing 2 of
    // three children leaves two and selects min(2, 1) = 1.
    if (GetCount() > 0) SelectItem(std::min(at, static_cast<int>(GetCount()) - 1));
  } else if (at < cur_sel_) {
    --cur_sel_;
  }
  return true;
}

std::span<const AttributeRow<TabBox>> TabBox::AttributeTable() {
  static constexpr AttributeRow<TabBox> kRows[] = {
      {u"selectedid", u"int", u"-1",
       [](TabBox& t, const std::u16string& v) {
         // Set before the children exist, the index waits in init_sel_ until AddAt puts a child at
         // that position.
         t.init_sel_ = attr::ReadInt(v);
         if (t.init_sel_ >= 0 && t.init_sel_ < static_cast<int>(t.GetCount())) t.SelectItem(t.init_sel_);
       },
       [](const TabBox& t, std::u16string_view n, AttributeSink& s) { s.Int(n, t.cur_sel_ >= 0 ? t.cur_sel_ : t.init_sel_); },
       u"Index of the child shown; without it the first visible child added."},
      {u"fadeswitch", u"bool", u"false", [](TabBox& t, const std::u16string& v) { t.fade_switch_ = attr::ReadBool(v); },
       [](const TabBox& t, std::u16string_view n, AttributeSink& s) { s.Bool(n, t.fade_switch_); },
       u"Accepted and kept."},
  };
  return kRows;
}

void TabBox::SetAttribute(const std::u16string& name, const std::u16string& value) {
  if (!ReadAttributeRow(AttributeTable(), *this, name, value)) Box::SetAttribute(name, value);
}

void TabBox::WriteAttributes(AttributeSink& sink) const {
  Box::WriteAttributes(sink);
  WriteAttributeRows(u"TabBox", AttributeTable(), *this, sink);
}

// ---- ChildBox ---------------------------------------------------------------------

namespace {

struct DocumentCache {
  std::map<std::u16string, std::shared_ptr<XmlDocument>> documents;
  size_t loads = 0;
};

DocumentCache& Cache() {
  static DocumentCache cache;
  return cache;
}

// The document of an "xmlfile", read on first use and kept for the process.
std::shared_ptr<XmlDocument> GetCachedDocument(const std::u16string& file) {
  DocumentCache& cache = Cache();
  auto it = cache.documents.find(file);
  if (it != cache.documents.end()) return it->second;
  auto document = std::make_shared<XmlDocument>();
  // Counted before the attempt, so failed loads count too. A failure is not stored, and the next
  // request for the same text tries again.
  ++cache.loads;
  bool loaded = !file.empty() && file[0] == u'<' ? document->LoadFromString(file) : document->LoadFromFile(file);
  if (!loaded) return nullptr;
  cache.documents[file] = document;
  return document;
}

}  // namespace

size_t ChildBox::GetDocumentLoadCount() { return Cache().loads; }

void ChildBox::ClearDocumentCache() {
  Cache().documents.clear();
  Cache().loads = 0;
}

std::span<const AttributeRow<ChildBox>> ChildBox::AttributeTable() {
  static constexpr AttributeRow<ChildBox> kRows[] = {
      {u"xmlfile", u"document", u"", [](ChildBox& b, const std::u16string& v) { b.SetChildXmlFile(v); },
       [](const ChildBox& b, std::u16string_view n, AttributeSink& s) { s.Text(n, b.xml_file_); },
       u"Document (a file of the skin folder, or markup) read into the box when it is first initialised."},
  };
  return kRows;
}

void ChildBox::SetAttribute(const std::u16string& name, const std::u16string& value) {
  if (!ReadAttributeRow(AttributeTable(), *this, name, value)) Box::SetAttribute(name, value);
}

void ChildBox::WriteAttributes(AttributeSink& sink) const {
  Box::WriteAttributes(sink);
  WriteAttributeRows(u"ChildBox", AttributeTable(), *this, sink);
}

void ChildBox::DoInit() {
  if (xml_file_.empty()) return;
  int nesting = 0;
  // The count includes this box: with the limit at 4, a fifth box with a document in one chain of
  // parents stays unfilled.
  for (Control* c = this; c; c = c->GetParent())
    if (auto* cb = dynamic_cast<ChildBox*>(c); cb && !cb->xml_file_.empty()) ++nesting;
  if (nesting > kMaxNesting) return;
  Window* window = GetWindow();
  // Tested before the build and raised after it, so a document goes in whole: at 19999 the next
  // one is still built.
  if (window && window->child_box_controls >= kMaxControlsPerWindow) return;

  Control* content = nullptr;
  if (std::shared_ptr<XmlDocument> document = GetCachedDocument(xml_file_)) {
    // Read without a window and without a parent, then added here.
    WindowBuilder builder;
    content = builder.Create(*document, nullptr, nullptr, nullptr);
    if (window) window->child_box_controls += builder.GetControlCount();
  }
  if (!content) {
    RemoveAll();
    return;
  }
  // When Add refuses the content it still belongs to this method.
  if (!Add(content)) delete content;
}

}  // namespace ui
