#pragma once
// ui::TabBox shows one child at a time; ui::ChildBox is filled from another
// document when it is first initialised.

#include <memory>
#include <string>

#include "ui/box.h"

namespace ui {

class XmlDocument;

class TabBox : public Box {
 public:
  std::u16string GetType() const override { return u"TabBox"; }
  int GetCurSel() const { return cur_sel_; }
  // Shows the child at index and hides the others; false for an index out of range.
  bool SelectItem(int index);

  bool AddAt(Control* control, size_t index) override;
  bool Remove(Control* control) override;
  void SetAttribute(const std::u16string& name, const std::u16string& value) override;
  void WriteAttributes(AttributeSink& sink) const override;
  static std::span<const AttributeRow<TabBox>> AttributeTable();

 private:
  int init_sel_ = -1;
  int cur_sel_ = -1;
  bool fade_switch_ = false;
};

class ChildBox : public Box {
 public:
  // Child boxes filled from inside child boxes stop at this nesting, so a
  // document that names itself (or a cycle of them) ends.
  static constexpr int kMaxNesting = 4;
  // Controls that child boxes of one window may make in all.
  static constexpr size_t kMaxControlsPerWindow = 20000;

  std::u16string GetType() const override { return u"ChildBox"; }
  void SetChildXmlFile(const std::u16string& file) { xml_file_ = file; }

  void SetAttribute(const std::u16string& name, const std::u16string& value) override;
  void WriteAttributes(AttributeSink& sink) const override;
  static std::span<const AttributeRow<ChildBox>> AttributeTable();

  // The per-process cache of child-box documents, keyed by the "xmlfile" text.
  static size_t GetDocumentLoadCount();
  static void ClearDocumentCache();

 protected:
  void DoInit() override;

 private:
  std::u16string xml_file_;
};

}  // namespace ui
