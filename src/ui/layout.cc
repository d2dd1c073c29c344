#include "ui/layout.h"

#include <algorithm>

#include "ui/attr_read.h"
#include "ui/attribute_table.h"
#include "ui/control.h"

namespace ui {
namespace {

bool InFlow(const Control* c) { return c->IsVisible() && !c->IsFloat(); }

// Horizontal and vertical space a margin takes.
int MarginX(const Control* c) { return c->GetMargin().left + c->GetMargin().right; }
int MarginY(const Control* c) { return c->GetMargin().top + c->GetMargin().bottom; }

int NonNegative(int v) { return v < 0 ? 0 : v; }

// Offset of a length inside a span by alignment: 0 start, 1 centre, 2 end.
int AlignOffset(int align, int span, int length) {
  if (align == 1) return (span - length) / 2;
  if (align == 2) return span - length;
  return 0;
}

// Size a control asks for where it would take stretch space: its minimum.
int StretchFallbackWidth(const Control* c) { return c->ClampWidth(0); }
int StretchFallbackHeight(const Control* c) { return c->ClampHeight(0); }

// A visible, non-floating child of a row or column and the size it takes.
struct FlowItem {
  Control* c;
  UiSize size;
  bool stretch;  // its length along the row or column is shared out in pass 3
};

// The length along a row (horizontal) or a column.
int& Along(UiSize& size, bool horizontal) { return horizontal ? size.cx : size.cy; }

// Pass 1 of a row or column: floating children are placed on their own; the
// others are returned in order.
std::vector<FlowItem> PlaceFloatingChildren(const std::vector<Control*>& items, const UiRect& rc) {
  std::vector<FlowItem> flow;
  for (Control* c : items) {
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      Layout::SetFloatPos(c, rc);
      continue;
    }
    flow.push_back({c, {}, false});
  }
  return flow;
}

// Pass 3 of a row or column: shares remaining among the "stretch" children;
// one held by its min or max takes that and leaves the others to share again,
// and the last one takes the odd pixels.
void ShareStretchSpace(std::vector<FlowItem>& flow, int remaining, bool horizontal) {
  auto clamp = [horizontal](const Control* c, int length) {
    return horizontal ? c->ClampWidth(length) : c->ClampHeight(length);
  };
  std::vector<FlowItem*> pool;
  for (FlowItem& it : flow)
    if (it.stretch) pool.push_back(&it);
  bool changed = true;
  while (changed && !pool.empty()) {
    changed = false;
    int share = NonNegative(remaining) / static_cast<int>(pool.size());
    for (size_t i = 0; i < pool.size(); ++i) {
      int clamped = clamp(pool[i]->c, share);
      if (clamped != share) {
        Along(pool[i]->size, horizontal) = clamped;
        remaining -= clamped;
        pool.erase(pool.begin() + static_cast<long>(i));
        changed = true;
        break;
      }
    }
  }
  if (!pool.empty()) {
    int n = static_cast<int>(pool.size());
    int share = NonNegative(remaining) / n;
    int extra = NonNegative(remaining) - share * n;
    for (int i = 0; i < n; ++i) Along(pool[static_cast<size_t>(i)]->size, horizontal) = share + (i == n - 1 ? extra : 0);
  }
}

}  // namespace

// ---- Layout (overlapping) -------------------------------------------------------

std::span<const AttributeRow<Layout>> Layout::AttributeTable() {
  static constexpr AttributeRow<Layout> kRows[] = {
      {u"padding", u"rect", u"0,0,0,0", [](Layout& l, const std::u16string& v) { l.padding_ = attr::ReadRect(v); },
       [](const Layout& l, std::u16string_view n, AttributeSink& s) { s.Rect(n, l.padding_); },
       u"Space between the container's edges and its children."},
      {u"childmargin", u"int", u"0",
       [](Layout& l, const std::u16string& v) { l.child_margin_ = attr::ReadInt(v); },
       [](const Layout& l, std::u16string_view n, AttributeSink& s) { s.Int(n, l.child_margin_); },
       u"Space between neighbouring children of a row, column or grid."},
  };
  return kRows;
}

bool Layout::SetAttribute(const std::u16string& name, const std::u16string& value) {
  return ReadAttributeRow(AttributeTable(), *this, name, value);
}

void Layout::WriteAttributes(AttributeSink& sink) const {
  WriteAttributeRows(u"Layout", AttributeTable(), *this, sink);
}

UiSize Layout::SetFloatPos(Control* c, const UiRect& cell) {
  const UiRect& m = c->GetMargin();
  UiSize avail{NonNegative(cell.Width() - m.left - m.right), NonNegative(cell.Height() - m.top - m.bottom)};
  UiSize sz = c->EstimateSize(avail);
  if (sz.cx == kLengthStretch) sz.cx = c->ClampWidth(avail.cx);
  if (sz.cy == kLengthStretch) sz.cy = c->ClampHeight(avail.cy);
  int x = cell.left + m.left + AlignOffset(c->GetHorAlignType(), avail.cx, sz.cx);
  int y = cell.top + m.top + AlignOffset(c->GetVerAlignType(), avail.cy, sz.cy);
  c->SetPos({x, y, x + sz.cx, y + sz.cy});
  return {sz.cx + m.left + m.right, sz.cy + m.top + m.bottom};
}

UiSize Layout::ArrangeChild(const std::vector<Control*>& items, const UiRect& rc) {
  UiSize used;
  for (Control* c : items) {
    if (!c->IsVisible()) continue;
    UiSize s = SetFloatPos(c, rc);
    used.cx = std::max(used.cx, s.cx);
    used.cy = std::max(used.cy, s.cy);
  }
  return used;
}

UiSize Layout::EstimateSizeByChild(const std::vector<Control*>& items, UiSize available) {
  UiSize need;
  for (Control* c : items) {
    if (!c->IsVisible()) continue;
    UiSize s = c->EstimateSize({NonNegative(available.cx - MarginX(c)), NonNegative(available.cy - MarginY(c))});
    if (s.cx == kLengthStretch) s.cx = StretchFallbackWidth(c);
    if (s.cy == kLengthStretch) s.cy = StretchFallbackHeight(c);
    need.cx = std::max(need.cx, s.cx + MarginX(c));
    need.cy = std::max(need.cy, s.cy + MarginY(c));
  }
  return need;
}

// ---- HLayout (row) ---------------------------------------------------------------

UiSize HLayout::ArrangeChild(const std::vector<Control*>& items, const UiRect& rc) {
  // Pass 1: floating children are placed on their own.
  std::vector<FlowItem> flow = PlaceFloatingChildren(items, rc);
  if (flow.empty()) return {};
  // Pass 2: fixed and "auto" widths, and the room left for "stretch" ones.
  int fixed_total = child_margin_ * static_cast<int>(flow.size() - 1);
  int stretch_count = 0;
  for (FlowItem& it : flow) {
    it.size = it.c->EstimateSize({rc.Width(), NonNegative(rc.Height() - MarginY(it.c))});
    fixed_total += MarginX(it.c);
    if (it.size.cx == kLengthStretch) {
      it.stretch = true;
      ++stretch_count;
    } else {
      fixed_total += it.size.cx;
    }
  }
  // Pass 3: share the rest among "stretch" children.
  ShareStretchSpace(flow, rc.Width() - fixed_total, /*horizontal=*/true);
  // Pass 4: place left to right, each aligned vertically in the row.
  int x = rc.left;
  int max_h = 0;
  for (FlowItem& it : flow) {
    const UiRect& m = it.c->GetMargin();
    int avail_h = NonNegative(rc.Height() - m.top - m.bottom);
    int h = it.size.cy == kLengthStretch ? it.c->ClampHeight(avail_h) : it.size.cy;
    x += m.left;
    int y = rc.top + m.top + AlignOffset(it.c->GetVerAlignType(), avail_h, h);
    it.c->SetPos({x, y, x + it.size.cx, y + h});
    x += it.size.cx + m.right + child_margin_;
    max_h = std::max(max_h, h + m.top + m.bottom);
  }
  return {x - child_margin_ - rc.left, max_h};
}

UiSize HLayout::EstimateSizeByChild(const std::vector<Control*>& items, UiSize available) {
  UiSize need;
  int count = 0;
  for (Control* c : items) {
    if (!InFlow(c)) continue;
    UiSize s = c->EstimateSize({available.cx, NonNegative(available.cy - MarginY(c))});
    if (s.cx == kLengthStretch) s.cx = StretchFallbackWidth(c);
    if (s.cy == kLengthStretch) s.cy = StretchFallbackHeight(c);
    need.cx += s.cx + MarginX(c);
    need.cy = std::max(need.cy, s.cy + MarginY(c));
    ++count;
  }
  if (count > 1) need.cx += child_margin_ * (count - 1);
  return need;
}

// ---- VLayout (column) ------------------------------------------------------------

UiSize VLayout::ArrangeChild(const std::vector<Control*>& items, const UiRect& rc) {
  // Pass 1: floating children are placed on their own.
  std::vector<FlowItem> flow = PlaceFloatingChildren(items, rc);
  if (flow.empty()) return {};
  // Pass 2: fixed and "auto" heights, and the room left for "stretch" ones.
  int fixed_total = child_margin_ * static_cast<int>(flow.size() - 1);
  for (FlowItem& it : flow) {
    it.size = it.c->EstimateSize({NonNegative(rc.Width() - MarginX(it.c)), rc.Height()});
    fixed_total += MarginY(it.c);
    if (it.size.cy == kLengthStretch) it.stretch = true;
    else fixed_total += it.size.cy;
  }
  // Pass 3: share the rest among "stretch" children.
  ShareStretchSpace(flow, rc.Height() - fixed_total, /*horizontal=*/false);
  // Pass 4: place top to bottom, each aligned horizontally in the column.
  int y = rc.top;
  int max_w = 0;
  for (FlowItem& it : flow) {
    const UiRect& m = it.c->GetMargin();
    int avail_w = NonNegative(rc.Width() - m.left - m.right);
    int w = it.size.cx == kLengthStretch ? it.c->ClampWidth(avail_w) : it.size.cx;
    y += m.top;
    int x = rc.left + m.left + AlignOffset(it.c->GetHorAlignType(), avail_w, w);
    it.c->SetPos({x, y, x + w, y + it.size.cy});
    y += it.size.cy + m.bottom + child_margin_;
    max_w = std::max(max_w, w + m.left + m.right);
  }
  return {max_w, y - child_margin_ - rc.top};
}

UiSize VLayout::EstimateSizeByChild(const std::vector<Control*>& items, UiSize available) {
  UiSize need;
  int count = 0;
  for (Control* c : items) {
    if (!InFlow(c)) continue;
    UiSize s = c->EstimateSize({NonNegative(available.cx - MarginX(c)), available.cy});
    if (s.cx == kLengthStretch) s.cx = StretchFallbackWidth(c);
    if (s.cy == kLengthStretch) s.cy = StretchFallbackHeight(c);
    need.cx = std::max(need.cx, s.cx + MarginX(c));
    need.cy += s.cy + MarginY(c);
    ++count;
  }
  if (count > 1) need.cy += child_margin_ * (count - 1);
  return need;
}

// ---- TileLayout (grid) -----------------------------------------------------------

std::span<const AttributeRow<TileLayout>> TileLayout::AttributeTable() {
  static constexpr AttributeRow<TileLayout> kRows[] = {
      {u"columns", u"int", u"1", [](TileLayout& l, const std::u16string& v) { l.SetColumns(attr::ReadInt(v)); },
       [](const TileLayout& l, std::u16string_view n, AttributeSink& s) { s.Int(n, l.columns_); },
       u"Columns of the grid; values below 1 are ignored."},
      {u"itemsize", u"int,int", u"0,0",
       [](TileLayout& l, const std::u16string& v) { l.item_size_ = attr::ReadPair(v); },
       [](const TileLayout& l, std::u16string_view n, AttributeSink& s) { s.Pair(n, l.item_size_.cx, l.item_size_.cy); },
       u"Cell size; 0 divides the row evenly, or makes a row as high as its highest child."},
  };
  return kRows;
}

bool TileLayout::SetAttribute(const std::u16string& name, const std::u16string& value) {
  return ReadAttributeRow(AttributeTable(), *this, name, value) || Layout::SetAttribute(name, value);
}

void TileLayout::WriteAttributes(AttributeSink& sink) const {
  Layout::WriteAttributes(sink);
  WriteAttributeRows(u"TileLayout", AttributeTable(), *this, sink);
}

int TileLayout::CellWidth(int row_width) const {
  // Without an item width the row is divided evenly among the columns.
  if (item_size_.cx > 0) return item_size_.cx;
  return NonNegative(row_width - child_margin_ * (columns_ - 1)) / columns_;
}

UiSize TileLayout::ArrangeChild(const std::vector<Control*>& items, const UiRect& rc) {
  int cell_w = CellWidth(rc.Width());
  std::vector<Control*> flow;
  // Pass 1: floating children are placed on their own.
  for (Control* c : items) {
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) SetFloatPos(c, rc);
    else flow.push_back(c);
  }
  // Pass 2: fill the grid row by row; without an item height a row is as high
  // as its highest child.
  int y = rc.top;
  int used_w = 0;
  for (size_t row = 0; row * static_cast<size_t>(columns_) < flow.size(); ++row) {
    size_t first = row * static_cast<size_t>(columns_);
    size_t last = std::min(flow.size(), first + static_cast<size_t>(columns_));
    int row_h = item_size_.cy;
    if (row_h <= 0) {
      row_h = 0;
      for (size_t i = first; i < last; ++i) {
        Control* c = flow[i];
        UiSize s = c->EstimateSize({NonNegative(cell_w - MarginX(c)), rc.Height()});
        if (s.cy == kLengthStretch) s.cy = StretchFallbackHeight(c);
        row_h = std::max(row_h, s.cy + MarginY(c));
      }
    }
    int x = rc.left;
    for (size_t i = first; i < last; ++i) {
      SetFloatPos(flow[i], {x, y, x + cell_w, y + row_h});
      x += cell_w + child_margin_;
    }
    used_w = std::max(used_w, x - child_margin_ - rc.left);
    y += row_h + child_margin_;
  }
  return {used_w, flow.empty() ? 0 : y - child_margin_ - rc.top};
}

UiSize TileLayout::EstimateSizeByChild(const std::vector<Control*>& items, UiSize available) {
  std::vector<Control*> flow;
  for (Control* c : items)
    if (InFlow(c)) flow.push_back(c);
  if (flow.empty()) return {};
  int cell_w = CellWidth(available.cx);
  int cols = std::min(columns_, static_cast<int>(flow.size()));
  UiSize need{cols * cell_w + (cols - 1) * child_margin_, 0};
  for (size_t first = 0; first < flow.size(); first += static_cast<size_t>(columns_)) {
    int row_h = item_size_.cy;
    if (row_h <= 0) {
      row_h = 0;
      size_t last = std::min(flow.size(), first + static_cast<size_t>(columns_));
      for (size_t i = first; i < last; ++i) {
        UiSize s = flow[i]->EstimateSize({NonNegative(cell_w - MarginX(flow[i])), available.cy});
        if (s.cy == kLengthStretch) s.cy = StretchFallbackHeight(flow[i]);
        row_h = std::max(row_h, s.cy + MarginY(flow[i]));
      }
    }
    if (first > 0) need.cy += child_margin_;
    need.cy += row_h;
  }
  return need;
}

}  // namespace ui
