#pragma once
// One table per control kind of the attributes it reads: reading
// (SetAttribute), writing (WriteAttributes) and the skin author's reference
// all use it, so adding an attribute is one row.
//
//   std::span<const AttributeRow<TabBox>> TabBox::AttributeTable() {
//     static constexpr AttributeRow<TabBox> kRows[] = {
//         {u"fadeswitch", u"bool", u"false",
//          [](TabBox& c, const std::u16string& v) { c.fade_switch_ = attr::ReadBool(v); },
//          [](const TabBox& c, std::u16string_view n, AttributeSink& s) { s.Bool(n, c.fade_switch_); },
//          u"Fade between pages."},
//     };
//     return kRows;
//   }
//   void TabBox::SetAttribute(const std::u16string& name, const std::u16string& value) {
//     if (!ReadAttributeRow(AttributeTable(), *this, name, value)) Box::SetAttribute(name, value);
//   }
//   void TabBox::WriteAttributes(AttributeSink& sink) const {
//     Box::WriteAttributes(sink);
//     WriteAttributeRows(u"TabBox", AttributeTable(), *this, sink);
//   }
//
// Rows are written in table order, after the base kind's; a row without a
// writer is read only (a style list applied to a part, say).

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/attribute_sink.h"

namespace ui {

// What the reference says about an attribute.
struct AttributeDoc {
  std::u16string_view name;
  // The value's syntax: "bool", "int", "length", "rect", "image", "colour", ...
  std::u16string_view syntax;
  // The value a new control of the kind holds, as written.
  std::u16string_view default_value;
  std::u16string_view doc;
};

template <typename T>
struct AttributeRow {
  std::u16string_view name;
  std::u16string_view syntax;
  std::u16string_view default_value;
  void (*read)(T& self, const std::u16string& value);
  void (*write)(const T& self, std::u16string_view name, AttributeSink& sink);
  std::u16string_view doc;
};

// Applies value through the row named name; false when the table has none.
template <typename T>
bool ReadAttributeRow(std::span<const AttributeRow<T>> rows, T& self, const std::u16string& name,
                      const std::u16string& value) {
  for (const AttributeRow<T>& row : rows) {
    if (row.name == name) {
      row.read(self, value);
      return true;
    }
  }
  return false;
}

// Tells the sink which kind's table follows (for the reference), then writes
// every row that has a writer, in order.
template <typename T>
void WriteAttributeRows(std::u16string_view kind, std::span<const AttributeRow<T>> rows, const T& self,
                        AttributeSink& sink) {
  if (sink.WantsKinds()) {
    std::vector<AttributeDoc> docs;
    docs.reserve(rows.size());
    for (const AttributeRow<T>& row : rows) docs.push_back({row.name, row.syntax, row.default_value, row.doc});
    sink.Kind(kind, docs);
  }
  for (const AttributeRow<T>& row : rows)
    if (row.write) row.write(self, row.name, sink);
}

}  // namespace ui
