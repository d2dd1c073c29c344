/*
 * Keeps an ordered list of owned child controls and passes window, visibility, position and
 * painting on to them. A child comes in through AddAt, which links it, brings it in line with the
 * box's state and calls Arrange; SetPos later hands the list to the layout, which places the
 * children inside the padding. The list order is also the painting order, so later children are
 * drawn over earlier ones.
 */
#include "ui/box.h"

#include <algorithm>

#include "ui/attr_read.h"
#include "ui/window.h"

namespace ui {

Box::Box(std::unique_ptr<Layout> layout) : layout_(layout ? std::move(layout) : std::make_unique<Layout>()) {}

Box::~Box() {
  // Children go first, while the box can still be asked about.
  std::vector<Control*> items;
  // Emptying items_ before the first delete means that code reaching the box from a child's
  // destructor finds no half-deleted children.
  items.swap(items_);
  for (Control* c : items) delete c;
}

bool Box::Add(Control* control) { return AddAt(control, items_.size()); }

bool Box::AddAt(Control* control, size_t index) {
  // A refusal happens before anything is changed, so the caller still owns the control. A control
  // that already has a parent must leave it first.
  if (!control || control == this || control->GetParent()) return false;
  // A control cannot hold a container it sits in.
  for (Box* p = this; p; p = p->GetParent())
    if (p == control) return false;
  // An index past the end appends: with 3 children, 10 becomes 3.
  if (index > items_.size()) index = items_.size();
  items_.insert(items_.begin() + static_cast<long>(index), control);
  control->SetParent(this);
  // This only hides. Under a visible box the child's own flag is left as it was.
  if (!IsVisible() || !IsInternVisible()) control->SetInternVisible(false);
  // The window is handed over before Init, so the child's initialisation can already use it.
  if (GetWindow() && control->GetWindow() != GetWindow()) control->SetWindow(GetWindow());
  if (IsInited()) control->Init();
  Arrange();
  return true;
}

bool Box::Remove(Control* control) {
  auto it = std::find(items_.begin(), items_.end(), control);
  if (it == items_.end()) return false;
  items_.erase(it);
  delete control;
  Arrange();
  return true;
}

void Box::RemoveAll() {
  std::vector<Control*> items;
  items.swap(items_);
  for (Control* c : items) delete c;
  Arrange();
}

int Box::GetItemIndex(const Control* control) const {
  auto it = std::find(items_.begin(), items_.end(), control);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void Box::SetWindow(Window* window) {
  Control::SetWindow(window);
  for (Control* c : items_) c->SetWindow(window);
}

void Box::InitChildren() {
  // Children added while initialising are initialised by Add.
  for (size_t i = 0; i < items_.size(); ++i) items_[i]->Init();
}

Control* Box::FindControl(const std::u16string& name, bool ignore_case) {
  // Children are asked first, so a descendant wins over the box when both carry the name.
  for (Control* c : items_)
    if (Control* found = c->FindControl(name, ignore_case)) return found;
  return Control::FindControl(name, ignore_case);
}

std::span<const AttributeRow<Box>> Box::AttributeTable() {
  static constexpr AttributeRow<Box> kRows[] = {
      {u"mousechild", u"bool", u"true", [](Box& b, const std::u16string& v) { b.SetMouseChildEnabled(attr::ReadBool(v)); },
       [](const Box& b, std::u16string_view n, AttributeSink& s) { s.Bool(n, b.mouse_child_); },
       u"The children take the mouse; when false the box takes it over them."},
  };
  return kRows;
}

// The box's own attributes, then its layout's (which arrange again), then the
// common ones.
void Box::SetAttribute(const std::u16string& name, const std::u16string& value) {
  if (ReadAttributeRow(AttributeTable(), *this, name, value)) return;
  if (layout_->SetAttribute(name, value)) Arrange();
  else Control::SetAttribute(name, value);
}

void Box::WriteAttributes(AttributeSink& sink) const {
  Control::WriteAttributes(sink);
  layout_->WriteAttributes(sink);
  WriteAttributeRows(u"Box", AttributeTable(), *this, sink);
}

UiSize Box::EstimateContentSize(UiSize available) {
  const UiRect& pad = layout_->GetPadding();
  // With 100 available and 10 of padding on both sides the layout is offered 80; if it answers 50,
  // the box reports 70.
  UiSize inner{std::max(0, available.cx - pad.left - pad.right), std::max(0, available.cy - pad.top - pad.bottom)};
  UiSize s = layout_->EstimateSizeByChild(items_, inner);
  return {s.cx + pad.left + pad.right, s.cy + pad.top + pad.bottom};
}

void Box::SetPos(const UiRect& rc) {
  Control::SetPos(rc);
  UiRect inner = GetPos();
  inner.Deflate(layout_->GetPadding());
  layout_->ArrangeChild(items_, inner);
}

void Box::Paint(RenderContext& ctx, const UiRect& paint) {
  if (!IsVisible()) return;
  Control::Paint(ctx, paint);
  for (Control* c : items_) c->PaintAnimated(ctx, paint);
}

void Box::SetVisible(bool visible) {
  Control::SetVisible(visible);
  for (Control* c : items_) c->SetInternVisible(IsVisible() && IsInternVisible());
}

void Box::SetInternVisible(bool visible) {
  Control::SetInternVisible(visible);
  // Showing an ancestor must not reveal the children of a box that is itself hidden, hence the
  // second condition.
  for (Control* c : items_) c->SetInternVisible(visible && IsVisible());
}

void Box::SetEnabled(bool enabled) { Control::SetEnabled(enabled); }

}  // namespace ui
