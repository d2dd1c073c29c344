#pragma once
// ui::Box, the container: it owns its children and arranges them with its
// layout. HBox, VBox and TileBox are boxes with a row, column or grid layout.
//
//   auto* row = new ui::HBox;
//   row->Add(new ui::Control);       // the box owns it from now on
//   row->SetPos({0, 0, 400, 30});    // arranges the children

#include <memory>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/layout.h"

namespace ui {

class Box : public Control {
 public:
  explicit Box(std::unique_ptr<Layout> layout = nullptr);
  ~Box() override;

  std::u16string GetType() const override { return u"Box"; }
  bool IsContainer() const override { return true; }

  // Takes ownership when it returns true; a refused control stays the caller's.
  virtual bool Add(Control* control);
  virtual bool AddAt(Control* control, size_t index);
  // Removes and deletes the control.
  virtual bool Remove(Control* control);
  virtual void RemoveAll();
  size_t GetCount() const { return items_.size(); }
  Control* GetItemAt(size_t index) const { return index < items_.size() ? items_[index] : nullptr; }
  int GetItemIndex(const Control* control) const;
  const std::vector<Control*>& GetItems() const { return items_; }

  Layout* GetLayout() const { return layout_.get(); }
  bool IsMouseChildEnabled() const { return mouse_child_; }
  void SetMouseChildEnabled(bool enabled) { mouse_child_ = enabled; }

  void SetWindow(Window* window) override;
  Control* FindControl(const std::u16string& name, bool ignore_case) override;
  void SetAttribute(const std::u16string& name, const std::u16string& value) override;
  void WriteAttributes(AttributeSink& sink) const override;
  static std::span<const AttributeRow<Box>> AttributeTable();
  UiSize EstimateContentSize(UiSize available) override;
  void SetPos(const UiRect& rc) override;
  void Paint(RenderContext& ctx, const UiRect& paint) override;
  void SetVisible(bool visible) override;
  void SetInternVisible(bool visible) override;
  void SetEnabled(bool enabled) override;

 protected:
  void InitChildren() override;
  std::unique_ptr<Layout> layout_;
  std::vector<Control*> items_;

 private:
  bool mouse_child_ = true;
};

class HBox : public Box {
 public:
  HBox() : Box(std::make_unique<HLayout>()) {}
  std::u16string GetType() const override { return u"HBox"; }
};

class VBox : public Box {
 public:
  VBox() : Box(std::make_unique<VLayout>()) {}
  std::u16string GetType() const override { return u"VBox"; }
};

class TileBox : public Box {
 public:
  TileBox() : Box(std::make_unique<TileLayout>()) {}
  std::u16string GetType() const override { return u"TileBox"; }
};

}  // namespace ui
