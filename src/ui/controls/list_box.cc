/*
 * Scrolls a box's children behind optional bars, keeps a single selection over list items, shows
 * long data through a small set of reused elements and orders tree nodes in a flat list.
 * ScrollableBox::SetPos does the central work: it measures the children, sets ranges and position,
 * places the children and then the bars, and SetScrollPos reruns it. Selection runs both ways
 * between ListBox::SelectItem and ListContainerElement::Selected, and each stops when the value is
 * already set. A TreeView holds its nodes as ordinary list items, with parent links, depth and
 * margins forming the levels.
 */
#include "ui/controls/list_box.h"

#include <algorithm>

#include "ui/attr_read.h"
#include "ui/render_context.h"
#include "ui/window.h"

namespace ui {

// ---- ScrollableBox ------------------------------------------------------------------

ScrollableBox::ScrollableBox(std::unique_ptr<Layout> layout) : Box(std::move(layout)) {}

ScrollableBox::~ScrollableBox() = default;

// The bar is not put into items_, so this class itself passes it the window, position, painting
// and hit tests. It starts hidden with range 0 until SetPos finds something to scroll.
std::unique_ptr<ScrollBar> ScrollableBox::MakeScrollBar(bool horizontal) {
  auto bar = std::make_unique<ScrollBar>();
  bar->SetOwner(this);
  bar->SetParent(this);
  if (GetWindow()) bar->SetWindow(GetWindow());
  bar->SetScrollRange(0);
  bar->SetVisible(false);
  if (horizontal) bar->SetHorizontal(true);
  bar->SetClass(horizontal ? u"hscrollbar" : u"vscrollbar");
  return bar;
}

void ScrollableBox::EnableScrollBar(bool vertical, bool horizontal) {
  // A bar that already exists is kept with whatever its style list set. The attribute rows rely on
  // this when they change one bar and pass the present state of the other.
  if (vertical && !vbar_) vbar_ = MakeScrollBar(false);
  else if (!vertical) vbar_.reset();
  if (horizontal && !hbar_) hbar_ = MakeScrollBar(true);
  else if (!horizontal) hbar_.reset();
  Arrange();
}

void ScrollableBox::SetWindow(Window* window) {
  Box::SetWindow(window);
  if (vbar_) vbar_->SetWindow(window);
  if (hbar_) hbar_->SetWindow(window);
}

void ScrollableBox::SetScrollPos(UiSize pos) {
  // The limits come from the last SetPos. Without a bar the range is 0, so that direction stays at
  // 0.
  pos.cx = std::clamp(pos.cx, 0, scroll_range_.cx);
  pos.cy = std::clamp(pos.cy, 0, scroll_range_.cy);
  if (pos == scroll_pos_) return;
  // Stored before SetPos, which reads it to shift the children; the event goes out last, when the
  // new layout is in place.
  scroll_pos_ = pos;
  if (vbar_) vbar_->SetScrollPos(pos.cy);
  if (hbar_) hbar_->SetScrollPos(pos.cx);
  SetPos(GetPos());
  SendEvent(kEventScrollChange);
}

std::span<const AttributeRow<ScrollableBox>> ScrollableBox::AttributeTable() {
  using B = ScrollableBox;
  using S = AttributeSink;
  using V = const std::u16string&;
  using N = std::u16string_view;
  static constexpr AttributeRow<ScrollableBox> kRows[] = {
      {u"vscrollbar", u"bool", u"false", [](B& b, V v) { b.EnableScrollBar(attr::ReadBool(v), b.hbar_ != nullptr); },
       [](const B& b, N n, S& s) { s.Bool(n, b.vbar_ != nullptr); }, u"Has a vertical scroll bar."},
      {u"vscrollbarstyle", u"attribute list", u"",
       [](B& b, V v) {
         b.EnableScrollBar(true, b.hbar_ != nullptr);
         b.vbar_->ApplyAttributeList(v);
       },
       nullptr, u"Makes the vertical bar and applies the list to it (not written)."},
      {u"hscrollbar", u"bool", u"false", [](B& b, V v) { b.EnableScrollBar(b.vbar_ != nullptr, attr::ReadBool(v)); },
       [](const B& b, N n, S& s) { s.Bool(n, b.hbar_ != nullptr); }, u"Has a horizontal scroll bar."},
      {u"hscrollbarstyle", u"attribute list", u"",
       [](B& b, V v) {
         b.EnableScrollBar(b.vbar_ != nullptr, true);
         b.hbar_->ApplyAttributeList(v);
       },
       nullptr, u"Makes the horizontal bar and applies the list to it (not written)."},
      {u"scrollbarpadding", u"rect", u"0,0,0,0",
       [](B& b, V v) {
         b.scrollbar_padding_ = attr::ReadRect(v);
         b.Arrange();
       },
       [](const B& b, N n, S& s) { s.Rect(n, b.scrollbar_padding_); }, u"Space between the box's edges and its bars."},
      {u"vscrollunit", u"int", u"30", [](B& b, V v) { b.vscroll_unit_ = attr::ReadInt(v); },
       [](const B& b, N n, S& s) { s.Int(n, b.vscroll_unit_); }, u"Pixels one wheel step scrolls."},
      {u"hscrollunit", u"int", u"30", [](B& b, V v) { b.hscroll_unit_ = attr::ReadInt(v); },
       [](const B& b, N n, S& s) { s.Int(n, b.hscroll_unit_); }, u"Accepted and kept."},
      {u"scrollbarfloat", u"bool", u"true",
       [](B& b, V v) {
         b.scrollbar_float_ = attr::ReadBool(v);
         b.Arrange();
       },
       [](const B& b, N n, S& s) { s.Bool(n, b.scrollbar_float_); },
       u"The bars lie over the content; when false they take their room while there is something to scroll."},
      {u"holdend", u"bool", u"false", [](B& b, V v) { b.hold_end_ = attr::ReadBool(v); },
       [](const B& b, N n, S& s) { s.Bool(n, b.hold_end_); }, u"A view scrolled to the end stays there as content grows."},
      {u"defaultdisplayscrollbar", u"bool", u"true",
       [](B& b, V v) { b.default_display_scrollbar_ = attr::ReadBool(v); },
       [](const B& b, N n, S& s) { s.Bool(n, b.default_display_scrollbar_); }, u"Accepted and kept."},
  };
  return kRows;
}

void ScrollableBox::SetAttribute(const std::u16string& name, const std::u16string& value) {
  if (!ReadAttributeRow(AttributeTable(), *this, name, value)) Box::SetAttribute(name, value);
}

void ScrollableBox::WriteAttributes(AttributeSink& sink) const {
  Box::WriteAttributes(sink);
  WriteAttributeRows(u"ScrollableBox", AttributeTable(), *this, sink);
}

void ScrollableBox::SetPos(const UiRect& rc) {
  Control::SetPos(rc);
  // Judged with the range of the previous layout, before it is replaced. A range of 0 does not
  // count as being at the end, so a list that overflows for the first time stays at its top.
  bool was_at_end = scroll_range_.cy > 0 && scroll_pos_.cy >= scroll_range_.cy;
  UiRect view = GetPos();
  view.Deflate(layout_->GetPadding());
  // Pass 1: what the children need in the view.
  UiSize need = layout_->EstimateSizeByChild(items_, {view.Width(), view.Height()});
  // Pass 2: bars that do not float take their room while there is something to scroll.
  int vbar_w = vbar_ ? std::max(vbar_->GetFixedWidth(), 0) : 0;
  int hbar_h = hbar_ ? std::max(hbar_->GetFixedHeight(), 0) : 0;
  if (!scrollbar_float_) {
    if (vbar_ && need.cy > view.Height()) view.right = std::max(view.left, view.right - vbar_w);
    if (hbar_ && need.cx > view.Width()) view.bottom = std::max(view.top, view.bottom - hbar_h);
  }
  // Pass 3: ranges and position; a view held at the end stays there.
  scroll_range_.cy = vbar_ ? std::max(0, need.cy - view.Height()) : 0;
  scroll_range_.cx = hbar_ ? std::max(0, need.cx - view.Width()) : 0;
  // With a view 100 high and 250 needed the range is 150. If the view stood at 150 and the content
  // grows to 300, the range becomes 200 and the position follows to 200; without holdend it stays
  // at 150.
  if (hold_end_ && was_at_end) scroll_pos_.cy = scroll_range_.cy;
  scroll_pos_.cx = std::clamp(scroll_pos_.cx, 0, scroll_range_.cx);
  scroll_pos_.cy = std::clamp(scroll_pos_.cy, 0, scroll_range_.cy);
  // Pass 4: the children in the scrolled content area.
  UiRect area{view.left - scroll_pos_.cx, view.top - scroll_pos_.cy, 0, 0};
  area.right = area.left + std::max(view.Width(), hbar_ ? need.cx : 0);
  area.bottom = area.top + std::max(view.Height(), vbar_ ? need.cy : 0);
  layout_->ArrangeChild(items_, area);
  // Pass 5: the bars at the right and bottom edges, shown while they can scroll.
  UiRect edge = GetPos();
  edge.Deflate(scrollbar_padding_);
  if (vbar_) {
    vbar_->SetScrollRange(scroll_range_.cy);
    vbar_->SetScrollPos(scroll_pos_.cy);
    vbar_->SetVisible(scroll_range_.cy > 0);
    // The vertical bar stops where the horizontal one begins, and the other way round below, so
    // the corner stays free. With edge.bottom 200 and hbar_h 12 it ends at 188.
    int bottom = hbar_ && scroll_range_.cx > 0 ? edge.bottom - hbar_h : edge.bottom;
    vbar_->SetPos({edge.right - vbar_w, edge.top, edge.right, bottom});
  }
  if (hbar_) {
    hbar_->SetScrollRange(scroll_range_.cx);
    hbar_->SetScrollPos(scroll_pos_.cx);
    hbar_->SetVisible(scroll_range_.cx > 0);
    int right = vbar_ && scroll_range_.cy > 0 ? edge.right - vbar_w : edge.right;
    hbar_->SetPos({edge.left, edge.bottom - hbar_h, right, edge.bottom});
  }
}

void ScrollableBox::HandleMessage(const EventArgs& msg) {
  if (msg.type == kEventMouseScrollWheel && vbar_) {
    // The size of the wheel value does not matter: a positive one moves one unit up, any other one
    // unit down. From 90 with a unit of 30, up goes to 60. SetScrollPos clamps the result, and Box
    // still gets the message.
    int delta = static_cast<int>(static_cast<int64_t>(msg.wparam));
    SetScrollPos({scroll_pos_.cx, scroll_pos_.cy + (delta > 0 ? -vscroll_unit_ : vscroll_unit_)});
  }
  Box::HandleMessage(msg);
}

Control* ScrollableBox::FindPartAt(UiPoint p) {
  for (ScrollBar* bar : {vbar_.get(), hbar_.get()})
    if (bar && bar->IsVisible() && bar->IsMouseEnabled() && bar->GetPos().Contains(p)) return bar;
  return nullptr;
}

void ScrollableBox::Paint(RenderContext& ctx, const UiRect& paint) {
  if (!IsVisible()) return;
  Box::Paint(ctx, paint);
  if (vbar_ && vbar_->IsVisible()) vbar_->Paint(ctx, paint);
  if (hbar_ && hbar_->IsVisible()) hbar_->Paint(ctx, paint);
}

// ---- ListBox ------------------------------------------------------------------------

bool ListBox::SelectItem(int index) {
  // A negative index passes this test and clears the selection.
  if (index >= static_cast<int>(GetCount())) return false;
  if (index == cur_sel_) return true;
  int old = cur_sel_;
  // Set before the items are told, because Selected(true) on the item calls SelectItem again,
  // which then returns at the equality test. When a click on item 2 starts the change with 0
  // selected, item 2 is already selected, so only item 0 gets a call, Selected(false).
  cur_sel_ = index;
  if (old >= 0)
    if (auto* item = dynamic_cast<ListContainerElement*>(GetItemAt(static_cast<size_t>(old))))
      item->Selected(false, true);
  if (index >= 0)
    if (auto* item = dynamic_cast<ListContainerElement*>(GetItemAt(static_cast<size_t>(index))))
      if (!item->IsSelected()) item->Selected(true, true);
  return true;
}

bool ListBox::AddAt(Control* control, size_t index) {
  // An item inserted at or before the selection pushes it down: with 3 selected, adding at 1 makes
  // it 4. An item selected before it had this list as parent couldn't report to it, so that is
  // done at the end.
  int old_sel = cur_sel_;
  if (!ScrollableBox::AddAt(control, index)) return false;
  // The selection follows its item.
  if (old_sel >= 0 && GetItemIndex(control) <= old_sel) ++cur_sel_;
  // An item read as selected becomes the list's selection.
  if (auto* item = dynamic_cast<ListContainerElement*>(control); item && item->IsSelected())
    SelectItem(GetItemIndex(item));
  return true;
}

std::span<const AttributeRow<ListBox>> ListBox::AttributeTable() {
  static constexpr AttributeRow<ListBox> kRows[] = {
      {u"scrollselect", u"bool", u"false",
       [](ListBox& l, const std::u16string& v) { l.scroll_select_ = attr::ReadBool(v); },
       [](const ListBox& l, std::u16string_view n, AttributeSink& s) { s.Bool(n, l.scroll_select_); },
       u"The wheel moves the selection instead of the view."},
  };
  return kRows;
}

void ListBox::SetAttribute(const std::u16string& name, const std::u16string& value) {
  if (!ReadAttributeRow(AttributeTable(), *this, name, value)) ScrollableBox::SetAttribute(name, value);
}

void ListBox::WriteAttributes(AttributeSink& sink) const {
  ScrollableBox::WriteAttributes(sink);
  WriteAttributeRows(u"ListBox", AttributeTable(), *this, sink);
}

void ListBox::HandleMessage(const EventArgs& msg) {
  if (msg.type == kEventMouseScrollWheel && scroll_select_) {
    // The wheel moves the selection instead of the view.
    int delta = static_cast<int>(static_cast<int64_t>(msg.wparam));
    int next = std::clamp(cur_sel_ + (delta > 0 ? -1 : 1), 0, static_cast<int>(GetCount()) - 1);
    if (GetCount() > 0) SelectItem(next);
    // Returning here keeps the view from scrolling on the same wheel step.
    return;
  }
  ScrollableBox::HandleMessage(msg);
}

// ---- VirtualListBox -------------------------------------------------------------------

int VirtualListBox::GetTopIndex() const { return GetScrollPos().cy / element_height_; }

void VirtualListBox::Refresh() {
  if (!provider_) return;
  int total = std::max(0, provider_->GetElementCount());
  // Two extra elements cover rows cut at the top and bottom. A view 100 high with rows of 30 gives
  // 3 + 2 = 5, and scrolled by 29 it spans 1 + 30 + 30 + 30 + 9.
  int in_view = GetPos().Height() / element_height_ + 2;
  int wanted = std::min(total, in_view);
  while (static_cast<int>(GetCount()) > wanted) Remove(GetItemAt(GetCount() - 1));
  while (static_cast<int>(GetCount()) < wanted) {
    Control* element = provider_->CreateElement();
    if (!element) break;
    element->SetFixedHeight(element_height_);
    if (!Add(element)) {
      delete element;
      break;
    }
  }
  int top = GetTopIndex();
  for (size_t i = 0; i < GetCount(); ++i) {
    int index = top + static_cast<int>(i);
    // Element i shows data row top + i. With 10 rows, top 8 and 5 elements, rows 8 and 9 are
    // filled and the other three elements are hidden.
    if (index < total) provider_->FillElement(GetItemAt(i), index);
    GetItemAt(i)->SetVisible(index < total);
  }
}

// ---- ListContainerElement and TreeNode --------------------------------------------------

ListContainerElement::ListContainerElement() {
  text_style_ = kTextLeft | kTextVCenter | kTextEndEllipsis | kTextSingleLine;
  SetReceivePointerMsg(false);
}

ListBox* ListContainerElement::GetOwner() const { return dynamic_cast<ListBox*>(GetParent()); }

int ListContainerElement::GetIndex() const {
  ListBox* owner = GetOwner();
  return owner ? owner->GetItemIndex(this) : -1;
}

void ListContainerElement::Selected(bool selected, bool trigger_event) {
  if (selected_ == selected) return;
  // The event raised in the base call may destroy the item. After it, only a selection is passed
  // to the list; a deselection is not, so SelectItem can deselect the previous item without being
  // called back.
  auto alive = GetWeakFlag();
  OptionTemplate<Box>::Selected(selected, trigger_event);
  if (alive.expired()) return;
  if (ListBox* owner = GetOwner(); owner && selected) owner->SelectItem(GetIndex());
}

TreeNode::~TreeNode() {
  // The tree owns the nodes; forget the links when one goes.
  if (parent_node_) {
    auto& siblings = parent_node_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  // Children are not deleted; clearing the link keeps their own destructors from reaching into
  // this node.
  for (TreeNode* child : children_) child->parent_node_ = nullptr;
}

bool TreeNode::AddChildNode(TreeNode* node) {
  if (!node || node->parent_node_) return false;
  // Nodes live in the tree view's list; a node outside a tree takes none.
  auto* tree = dynamic_cast<TreeView*>(GetParent());
  if (!tree) return false;
  // The new node goes after this node's last descendant, indented by its level.
  TreeNode* last = this;
  while (!last->children_.empty()) last = last->children_.back();
  node->parent_node_ = this;
  node->depth_ = depth_ + 1;
  UiRect m = node->GetMargin();
  // Depth counts from this node: with an indent of 16 and this node at depth 1, the child gets
  // depth 2 and a left margin of 32. The other margins are kept.
  m.left = tree->GetIndent() * node->depth_;
  node->SetMargin(m);
  // With this node at 4, children at 5 and 6 and a grandchild at 7 under 6, last is at 7 and the
  // new node goes to 8. children_ is extended only on success, and on failure the parent link is
  // undone so the node can be offered again.
  if (!tree->AddAt(node, static_cast<size_t>(tree->GetItemIndex(last) + 1))) {
    node->parent_node_ = nullptr;
    return false;
  }
  children_.push_back(node);
  return true;
}

std::span<const AttributeRow<TreeView>> TreeView::AttributeTable() {
  static constexpr AttributeRow<TreeView> kRows[] = {
      {u"indent", u"int", u"0", [](TreeView& t, const std::u16string& v) { t.indent_ = attr::ReadInt(v); },
       [](const TreeView& t, std::u16string_view n, AttributeSink& s) { s.Int(n, t.indent_); },
       u"Left margin per level given to nodes added under a node."},
  };
  return kRows;
}

void TreeView::SetAttribute(const std::u16string& name, const std::u16string& value) {
  if (!ReadAttributeRow(AttributeTable(), *this, name, value)) ListBox::SetAttribute(name, value);
}

void TreeView::WriteAttributes(AttributeSink& sink) const {
  ListBox::WriteAttributes(sink);
  WriteAttributeRows(u"TreeView", AttributeTable(), *this, sink);
}

}  // namespace ui
