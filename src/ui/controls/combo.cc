#include "ui/controls/combo.h"

#include "ui/attr_read.h"
#include "ui/attribute_sink.h"

namespace ui {

Combo::Combo() : list_(std::make_unique<ListBox>(std::make_unique<VLayout>(), u"VListBox")) {
  list_->ApplyAttributeList(u"padding=\"1,1,1,1\" bordersize=\"1\" vscrollbar=\"true\"");
  // The drop box raises its events through the combo.
  list_->SetParent(this);
}

Combo::~Combo() = default;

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

void Combo::SetAttribute(const std::u16string& name, const std::u16string& value) {
  if (name == u"dropbox") {
    drop_box_attributes_ = value;
    list_->ApplyAttributeList(value);
  } else if (name == u"dropboxsize") {
    drop_box_size_ = attr::ReadPair(value);
  } else if (name == u"popuptop") {
    popup_top_ = attr::ReadBool(value);
  } else if (name == u"vscrollbar") {
    // Accepted; the drop box always has its bar.
  } else {
    Box::SetAttribute(name, value);
  }
}

void Combo::WriteAttributes(AttributeSink& sink) const {
  Box::WriteAttributes(sink);
  sink.Text(u"dropbox", drop_box_attributes_);
  sink.Pair(u"dropboxsize", drop_box_size_.cx, drop_box_size_.cy);
  sink.Bool(u"popuptop", popup_top_);
}

void Combo::HandleMessage(const EventArgs& msg) {
  if (msg.type == kEventMouseButtonUp && IsClickable() && GetPos().Contains(msg.mouse)) {
    dropped_ = !dropped_;
    if (dropped_) list_->SetPos(GetDropBoxRect());
  }
  Box::HandleMessage(msg);
}

}  // namespace ui
