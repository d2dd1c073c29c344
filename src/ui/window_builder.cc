#include "ui/window_builder.h"

#include <vector>

#include "skin/global_manager.h"
#include "skin/xml_document.h"
#include "ui/attr_read.h"
#include "ui/box.h"
#include "ui/control.h"
#include "ui/window.h"

namespace ui {
namespace {

// Elements that are never controls, wherever they stand.
bool IsResourceElement(const std::u16string& name) {
  return name == u"Image" || name == u"Font" || name == u"Class" || name == u"TextColor";
}

bool HasControlElement(const XmlNode& root) {
  for (XmlNode n = root.GetChild(); n.IsValid(); n = n.GetSibling())
    if (!IsResourceElement(n.GetName())) return true;
  return false;
}

// The receiver of an attribute event: ".\" or "./" searches the event's own
// control and everything inside it, ignoring case; any other name is looked
// up exactly in the window.
Control* FindReceiver(Control* parent, const std::u16string& receiver) {
  if (receiver.size() >= 2 && receiver[0] == u'.' && (receiver[1] == u'\\' || receiver[1] == u'/'))
    return parent->FindControl(receiver.substr(2), true);
  Window* window = parent->GetWindow();
  return window ? window->FindControl(receiver) : nullptr;
}

}  // namespace

Control* WindowBuilder::Create(const std::u16string& source, ControlFactory factory, Window* window, Box* parent) {
  XmlDocument document;
  bool loaded = !source.empty() && source[0] == u'<' ? document.LoadFromString(source)
                                                     : document.LoadFromFile(source);
  if (!loaded) return nullptr;
  return Create(document, std::move(factory), window, parent);
}

Control* WindowBuilder::Create(const XmlDocument& document, ControlFactory factory, Window* window, Box* parent) {
  factory_ = std::move(factory);
  window_ = window;
  control_count_ = 0;
  return ReadDocument(document, parent, 0, 0);
}

Control* WindowBuilder::ReadDocument(const XmlDocument& document, Box* parent, int depth, int include_depth) {
  XmlNode root = document.GetRoot();
  if (!root.IsValid()) return nullptr;
  std::u16string root_name = root.GetName();
  if (root_name == u"Global") {
    GlobalManager::LoadGlobalResource(root);
    return nullptr;
  }
  if (root_name == u"Window" && window_) {
    for (int i = 0; i < root.GetAttributeCount(); ++i)
      window_->SetAttribute(root.GetAttributeName(i), root.GetAttributeValue(i));
    for (XmlNode n = root.GetChild(); n.IsValid(); n = n.GetSibling()) {
      if (n.GetName() != u"Class") continue;
      std::u16string class_name;
      if (!n.GetAttributeValue(u"name", &class_name) || class_name.empty()) continue;
      window_->AddClass(class_name, GlobalManager::BuildClassAttributeList(n));
    }
  }
  if (!HasControlElement(root)) return nullptr;
  return ParseChildren(root.GetChild(), parent, depth, include_depth);
}

Control* WindowBuilder::ParseChildren(const XmlNode& first, Control* parent, int depth, int include_depth) {
  Box* container = parent && parent->IsContainer() ? static_cast<Box*>(parent) : nullptr;
  Control* result = nullptr;
  for (XmlNode node = first; node.IsValid(); node = node.GetSibling()) {
    std::u16string name = node.GetName();
    if (IsResourceElement(name)) continue;
    if (name == u"Include") {
      ReadInclude(node, parent, depth, include_depth);
      continue;
    }
    if (name == u"Event" || name == u"BubbledEvent") {
      if (parent) RegisterEvent(node, parent, name == u"BubbledEvent");
      continue;
    }
    if (control_count_ >= kMaxControls) break;

    // Pass 1: make the control, of the kit's kinds or by the window's factory.
    Control* control = CreateKitControl(name);
    if (!control && factory_) control = factory_(name);
    if (!control) continue;  // nobody knows it: skip the element and its subtree
    ++control_count_;
    control->SetElementName(name);

    // Pass 2: window, then attributes in document order, then the children.
    if (window_) control->SetWindow(window_);
    for (int i = 0; i < node.GetAttributeCount(); ++i)
      control->SetAttribute(node.GetAttributeName(i), node.GetAttributeValue(i));
    if (node.HasChildren() && depth + 1 < kMaxElementDepth)
      ParseChildren(node.GetChild(), control, depth + 1, include_depth);

    // Pass 3: hand it to the parent. A control that is not a container holds
    // no children: the list ends at its first control.
    if (parent) {
      if (!container) {
        delete control;
        break;
      }
      if (!container->Add(control)) {
        delete control;
        continue;
      }
    } else if (result) {
      // Without a parent only the first control has a place to go.
      delete control;
      continue;
    }
    if (!result) result = control;
  }
  return result;
}

void WindowBuilder::ReadInclude(const XmlNode& node, Control* parent, int depth, int include_depth) {
  std::u16string source;
  if (!node.GetAttributeValue(u"source", &source) || source.empty()) return;
  // A parent is needed to take the controls; at the top there is none.
  if (!parent || !parent->IsContainer()) return;
  if (include_depth + 1 > kMaxIncludeDepth) return;
  int count = 1;
  std::u16string count_text;
  if (node.GetAttributeValue(u"count", &count_text)) count = attr::ReadInt(count_text);
  if (count <= 0) return;
  // Every reading is a separate document; the parsed text is the same, so it
  // is loaded once and read count times.
  XmlDocument document;
  bool loaded = source[0] == u'<' ? document.LoadFromString(source) : document.LoadFromFile(source);
  if (!loaded) return;
  for (int i = 0; i < count && control_count_ < kMaxControls; ++i)
    ReadDocument(document, static_cast<Box*>(parent), depth, include_depth + 1);
}

void WindowBuilder::RegisterEvent(const XmlNode& node, Control* parent, bool bubbled) {
  if (bubbled && !parent->IsContainer()) return;
  std::u16string type, receiver, apply;
  node.GetAttributeValue(u"type", &type);
  node.GetAttributeValue(u"receiver", &receiver);
  node.GetAttributeValue(u"applyattribute", &apply);
  std::vector<std::u16string> receivers = attr::SplitSpaces(receiver);
  for (const std::u16string& type_name : attr::SplitSpaces(type)) {
    EventType event = EventTypeFromName(type_name);
    for (const std::u16string& receiver_name : receivers) {
      EventCallback handler = [parent, receiver_name, apply](const EventArgs&) {
        if (Control* target = FindReceiver(parent, receiver_name)) target->ApplyAttributeList(apply);
        return true;  // the event goes on to its other handlers
      };
      if (bubbled)
        parent->AttachBubbledEvent(event, std::move(handler));
      else
        parent->AttachEvent(event, std::move(handler));
    }
  }
}

}  // namespace ui
