#pragma once
// Arrangements of a container's children. A Box owns one layout; the layout
// reads the layout group attributes ("padding", "childmargin" and, for grids,
// "columns" and "itemsize") and places the children.
//
//   Layout      children overlap; each is placed by its size, margin and alignment
//   HLayout     a row, left to right; "stretch" widths share what is left over
//   VLayout     a column, top to bottom; "stretch" heights share what is left over
//   TileLayout  a grid of "columns" columns and cells of "itemsize"
//
// Floating children are always placed as Layout places them, outside the row,
// column or grid.

#include <span>
#include <string>
#include <vector>

#include "ui/attribute_table.h"
#include "ui/geometry.h"

namespace ui {

class Control;

class Layout {
 public:
  virtual ~Layout() = default;

  // True when name is one of the layout's attributes.
  virtual bool SetAttribute(const std::u16string& name, const std::u16string& value);
  virtual void WriteAttributes(AttributeSink& sink) const;
  static std::span<const AttributeRow<Layout>> AttributeTable();

  const UiRect& GetPadding() const { return padding_; }
  void SetPadding(const UiRect& padding) { padding_ = padding; }

  // Places the visible children inside rc (the container's rectangle less its
  // padding) and returns the size their arrangement takes.
  virtual UiSize ArrangeChild(const std::vector<Control*>& items, const UiRect& rc);
  // The size the children ask for in available (less padding), padding not included.
  virtual UiSize EstimateSizeByChild(const std::vector<Control*>& items, UiSize available);

  // Places one control in cell by its size, margin and alignment; returns the
  // space it takes including its margin.
  static UiSize SetFloatPos(Control* control, const UiRect& cell);

 protected:
  UiRect padding_;
  int child_margin_ = 0;
};

class HLayout : public Layout {
 public:
  UiSize ArrangeChild(const std::vector<Control*>& items, const UiRect& rc) override;
  UiSize EstimateSizeByChild(const std::vector<Control*>& items, UiSize available) override;
};

class VLayout : public Layout {
 public:
  UiSize ArrangeChild(const std::vector<Control*>& items, const UiRect& rc) override;
  UiSize EstimateSizeByChild(const std::vector<Control*>& items, UiSize available) override;
};

class TileLayout : public Layout {
 public:
  bool SetAttribute(const std::u16string& name, const std::u16string& value) override;
  void WriteAttributes(AttributeSink& sink) const override;
  static std::span<const AttributeRow<TileLayout>> AttributeTable();
  UiSize ArrangeChild(const std::vector<Control*>& items, const UiRect& rc) override;
  UiSize EstimateSizeByChild(const std::vector<Control*>& items, UiSize available) override;

  void SetColumns(int columns) {
    if (columns > 0) columns_ = columns;
  }

 private:
  // Width of a cell in a row of width row_width.
  int CellWidth(int row_width) const;

  int columns_ = 1;
  UiSize item_size_;
};

}  // namespace ui
