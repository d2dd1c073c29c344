/*
 * Keeps a combo's items in a separate list box, so adding, removing and selecting go to that list
 * rather than to the combo's own children. Because the list is not reached as an ordinary child,
 * window attachment and name searches are passed to it explicitly beside the Box versions.
 * Attributes are read through one table that also serves writing, and a mouse release on the combo
 * toggles the drop state and places the list.
 */
#include "ui/controls/combo.h"

#include "ui/attr_read.h"

namespace ui {

Combo::Combo() : list_(std::make_unique<ListBox>(std::make_unique<VLayout>(), u"VListBox")) {
  list_->ApplyAttributeList(u"padding=\"1,1,1,1\" bordersize=\"1\" vscrollbar=\"true\"");
  // The drop box raises its events through the combo.
  list_->SetParent(this);
}

Combo::~Combo() = default;

// A combo at left 10, top 20, right 110, bottom 44 with the default size 0,150 gives width 100, so
// the box is 10,44,110,194 below or 10,-130,110,20 above.
UiRect Combo::GetDropBoxRect() const {
  const UiRect& r = GetPos();
  int w = drop_box_size_.cx > 0 ? drop_box_size_.cx : r.Width();
  int h = drop_box_size_.cy;
  return popup_top_ ? UiRect{r.left, r.top - h, r.left + w, r.top} : UiRect{r.left, r.bottom, r.left + w, r.bottom + h};
}

bool Combo::AddAt(Control* control, size_t index) { return list_->AddAt(control, index); }

bool Combo::Remove(Control* control) { return list_->Remove(control); }

void Combo::RemoveAll() { list_->RemoveAll(); }

Control* Combo::FindControl(const std::u16string& name, bool ignore_case) {
  if (Control* found = list_->FindControl(name, ignore_case)) return found;
  return Box::FindControl(name, ignore_case);
}

void Combo::SetWindow(Window* window) {
  Box::SetWindow(window);
  list_->SetWindow(window);
}

std::span<const AttributeRow<Combo>> Combo::AttributeTable() {
  using V = const std::u16string&;
  using N = std::u16string_view;
  static constexpr AttributeRow<Combo> kRows[] = {
      {u"dropbox", u"attribute list", u"",
       [](Combo& c, V v) {
         // The text is kept as well as applied, because writing returns this string instead of
         // reading the list back.
         c.drop_box_attributes_ = v;
         c.list_->ApplyAttributeList(v);
       },
       [](const Combo& c, N n, AttributeSink& s) { s.Text(n, c.drop_box_attributes_); },
       u"Attributes applied to the drop box (a VListBox)."},
      {u"dropboxsize", u"int,int", u"0,150", [](Combo& c, V v) { c.drop_box_size_ = attr::ReadPair(v); },
       [](const Combo& c, N n, AttributeSink& s) { s.Pair(n, c.drop_box_size_.cx, c.drop_box_size_.cy); },
       u"Size of the drop box; a width of 0 takes the combo's."},
      {u"popuptop", u"bool", u"false", [](Combo& c, V v) { c.popup_top_ = attr::ReadBool(v); },
       [](const Combo& c, N n, AttributeSink& s) { s.Bool(n, c.popup_top_); }, u"Opens the drop box above the combo."},
      {u"vscrollbar", u"bool", u"", [](Combo&, V) {}, nullptr,
       u"Accepted and ignored: the drop box always has its bar (not written)."},
  };
  return kRows;
}

void Combo::SetAttribute(const std::u16string& name, const std::u16string& value) {
  if (!ReadAttributeRow(AttributeTable(), *this, name, value)) Box::SetAttribute(name, value);
}

void Combo::WriteAttributes(AttributeSink& sink) const {
  Box::WriteAttributes(sink);
  WriteAttributeRows(u"Combo", AttributeTable(), *this, sink);
}

void Combo::HandleMessage(const EventArgs& msg) {
  if (msg.type == kEventMouseButtonUp && IsClickable() && GetPos().Contains(msg.mouse)) {
    dropped_ = !dropped_;
    // The rectangle is computed only on opening, so later size or direction changes count from the
    // next opening.
    if (dropped_) list_->SetPos(GetDropBoxRect());
  }
  Box::HandleMessage(msg);
}

}  // namespace ui
