#pragma once
// ui::Combo, a drop-down list: the combo shows the selected item; its items
// live in the drop box, a vertical list with padding 1,1,1,1, a one-pixel
// border and a vertical scroll bar, opened below (or above) the combo.

#include <memory>
#include <string>

#include "ui/box.h"
#include "ui/controls/list_box.h"

namespace ui {

class Combo : public Box {
 public:
  Combo();
  ~Combo() override;
  std::u16string GetType() const override { return u"Combo"; }

  ListBox* GetListBox() const { return list_.get(); }
  // Where the drop box opens, in window coordinates.
  UiRect GetDropBoxRect() const;
  int GetCurSel() const { return list_->GetCurSel(); }
  bool SelectItem(int index) { return list_->SelectItem(index); }

  // The combo's children are the drop box's items.
  bool Add(Control* control) override { return list_->Add(control); }
  bool AddAt(Control* control, size_t index) override;
  bool Remove(Control* control) override;
  void RemoveAll() override;
  Control* FindControl(const std::u16string& name, bool ignore_case) override;
  void SetWindow(Window* window) override;
  void SetAttribute(const std::u16string& name, const std::u16string& value) override;
  void WriteAttributes(AttributeSink& sink) const override;
  static std::span<const AttributeRow<Combo>> AttributeTable();
  void HandleMessage(const EventArgs& msg) override;

 private:
  std::unique_ptr<ListBox> list_;
  std::u16string drop_box_attributes_;
  UiSize drop_box_size_{0, 150};
  bool popup_top_ = false;
  bool dropped_ = false;
};

}  // namespace ui
