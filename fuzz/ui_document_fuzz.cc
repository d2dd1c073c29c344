// The window kit's part of the skin fuzz target: the bytes as a window
// document built into a headless window and laid out, every attribute of the
// document applied to a control of every kit kind, and the events fired so
// that "Event" and "BubbledEvent" handlers run.

#include <string_view>
#include <vector>

#include "skin/xml_document.h"
#include "ui/box.h"
#include "ui/control.h"
#include "ui/window.h"
#include "ui/window_builder.h"

namespace {

constexpr const char16_t* kKinds[] = {
    u"Control",  u"Box",         u"HBox",     u"VBox",     u"TileBox",      u"TabBox",   u"ChildBox",
    u"Label",    u"LabelBox",    u"Button",   u"ButtonBox", u"CheckBox",    u"CheckBoxBox", u"Option",
    u"OptionBox", u"ListContainerElement", u"TreeNode", u"ListBox", u"HListBox", u"VListBox", u"TileListBox",
    u"VirtualListBox", u"TreeView", u"Combo", u"RichEdit", u"ScrollBar", u"Progress", u"Slider",
    u"CircleProgress"};

class FuzzWindow : public ui::Window {
 public:
  ui::Control* CreateControl(const std::u16string& name) override {
    return name == u"CefControl" ? new ui::Control : nullptr;
  }
};

// Fires every event on each control of the tree (collected first: handlers
// may change attributes, never the tree).
void FireEvents(ui::Control* root) {
  std::vector<ui::Control*> all;
  std::vector<ui::Control*> stack{root};
  while (!stack.empty()) {
    ui::Control* c = stack.back();
    stack.pop_back();
    all.push_back(c);
    if (c->IsContainer())
      for (ui::Control* child : static_cast<ui::Box*>(c)->GetItems()) stack.push_back(child);
  }
  for (ui::Control* c : all)
    for (int type = ui::kEventAll; type < ui::kEventCount; ++type) c->SendEvent(static_cast<ui::EventType>(type));
}

}  // namespace

void FuzzWindowDocument(std::string_view bytes) {
  ui::XmlDocument doc;
  if (!doc.LoadFromFileData(bytes)) return;

  FuzzWindow window;
  ui::WindowBuilder builder;
  ui::Control* root = builder.Create(
      doc, [&window](const std::u16string& name) { return window.CreateControl(name); }, &window, nullptr);
  window.AttachRoot(root);
  window.Resize(640, 480);
  window.ArrangeRoot();
  if (root) {
    FireEvents(root);
    window.ArrangeRoot();
  }

  // Every attribute of the first elements on every kind.
  int elements = 0;
  for (ui::XmlNode n = doc.GetRoot(); n.IsValid() && elements < 8; n = n.GetChild(), ++elements) {
    for (const char16_t* kind : kKinds) {
      ui::Control* c = ui::WindowBuilder::CreateKitControl(kind);
      c->SetWindow(&window);
      for (int i = 0; i < n.GetAttributeCount(); ++i) c->SetAttribute(n.GetAttributeName(i), n.GetAttributeValue(i));
      c->EstimateSize({300, 200});
      c->SetPos({0, 0, 300, 200});
      delete c;
    }
  }
}
