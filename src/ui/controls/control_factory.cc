// The element names of the kit's own control kinds.
#include <memory>
#include <string_view>
#include <vector>

#include "ui/box.h"
#include "ui/controls/combo.h"
#include "ui/controls/label.h"
#include "ui/controls/list_box.h"
#include "ui/controls/progress.h"
#include "ui/controls/rich_edit.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/tab_box.h"
#include "ui/window_builder.h"

namespace ui {
namespace {

using Maker = Control* (*)();
// One row per element name. The name is a view of a string literal, which lives for the whole
// program, and the maker is a plain function pointer, which a lambda without captures converts to.
// Both keep the table a compile-time constant with no start-up work. Several rows may build the
// same class with different arguments, as the list box rows do with their layouts.
struct Kind {
  std::u16string_view name;
  Maker make;
};

// In the order the skin reference lists them.
constexpr Kind kKinds[] = {
    {u"Control", []() -> Control* { return new Control; }},
    {u"Box", []() -> Control* { return new Box; }},
    {u"HBox", []() -> Control* { return new HBox; }},
    {u"VBox", []() -> Control* { return new VBox; }},
    {u"TileBox", []() -> Control* { return new TileBox; }},
    {u"TabBox", []() -> Control* { return new TabBox; }},
    {u"ChildBox", []() -> Control* { return new ChildBox; }},
    {u"Label", []() -> Control* { return new Label; }},
    {u"LabelBox", []() -> Control* { return new LabelBox; }},
    {u"Button", []() -> Control* { return new Button; }},
    {u"ButtonBox", []() -> Control* { return new ButtonBox; }},
    {u"CheckBox", []() -> Control* { return new CheckBox; }},
    {u"CheckBoxBox", []() -> Control* { return new CheckBoxBox; }},
    {u"Option", []() -> Control* { return new Option; }},
    {u"OptionBox", []() -> Control* { return new OptionBox; }},
    {u"ListContainerElement", []() -> Control* { return new ListContainerElement; }},
    {u"TreeNode", []() -> Control* { return new TreeNode; }},
    {u"ListBox", []() -> Control* { return new ListBox(std::make_unique<Layout>(), u"ListBox"); }},
    {u"HListBox", []() -> Control* { return new ListBox(std::make_unique<HLayout>(), u"HListBox"); }},
    {u"VListBox", []() -> Control* { return new ListBox(std::make_unique<VLayout>(), u"VListBox"); }},
    {u"TileListBox", []() -> Control* { return new ListBox(std::make_unique<TileLayout>(), u"TileListBox"); }},
    {u"VirtualListBox", []() -> Control* { return new VirtualListBox; }},
    {u"TreeView", []() -> Control* { return new TreeView; }},
    {u"Combo", []() -> Control* { return new Combo; }},
    {u"RichEdit", []() -> Control* { return new RichEdit; }},
    {u"ScrollBar", []() -> Control* { return new ScrollBar; }},
    {u"Progress", []() -> Control* { return new Progress; }},
    {u"Slider", []() -> Control* { return new Slider; }},
    {u"CircleProgress", []() -> Control* { return new CircleProgress; }},
};

}  // namespace

// Every successful call allocates a new control that nothing here keeps, so the caller must take
// ownership. Names are compared exactly, including letter case: "VBox" matches its row, while
// "vbox" runs through the whole table and yields nullptr.
Control* WindowBuilder::CreateKitControl(const std::u16string& name) {
  // The first match wins, so a second row with the same name would never be reached.
  for (const Kind& kind : kKinds)
    if (kind.name == name) return kind.make();
  // An empty name also ends here, since no row has one.
  return nullptr;
}

// Reads the same table as CreateKitControl, so each name returned can be created and a new row
// appears in both.
std::vector<std::u16string> WindowBuilder::GetKitControlNames() {
  std::vector<std::u16string> names;
  // Copies each view into a string the caller owns, in table order.
  for (const Kind& kind : kKinds) names.emplace_back(kind.name);
  return names;
}

}  // namespace ui
