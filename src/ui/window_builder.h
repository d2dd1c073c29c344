#pragma once
// The window-document reader: turns a skin document into a control tree.
//
//   ui::WindowBuilder builder;
//   ui::Control* root = builder.Create(u"cef/basic.xml",
//       [&](const std::u16string& name) { return window.CreateControl(name); },
//       &window, nullptr);
//
// A source beginning with '<' is markup text; anything else is a path relative
// to the theme directory. Element names of the kit's own kinds make those
// controls; other names go to the control factory, and an element nobody makes
// is skipped with its subtree. "Include" reads another document in place,
// "Event" and "BubbledEvent" change receivers' attributes when events fire.
//
// Hostile documents are bounded: elements nested deeper than kMaxElementDepth
// lose their children, Include chains stop at kMaxIncludeDepth documents (so a
// document including itself ends), and one Create call makes at most
// kMaxControls controls; what lies beyond a limit is skipped silently.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Box;
class Control;
class Window;
class XmlDocument;
class XmlNode;

using ControlFactory = std::function<Control*(const std::u16string& name)>;

class WindowBuilder {
 public:
  static constexpr int kMaxElementDepth = 128;
  static constexpr int kMaxIncludeDepth = 8;
  static constexpr size_t kMaxControls = 20000;

  // Reads source; returns the first control made directly under the root
  // (already added to parent when a parent is given), or nullptr.
  Control* Create(const std::u16string& source, ControlFactory factory, Window* window, Box* parent);
  // The same from a document read before (the child box's cache).
  Control* Create(const XmlDocument& document, ControlFactory factory, Window* window, Box* parent);

  // A control of the kit's own kind for an element name; nullptr otherwise.
  static Control* CreateKitControl(const std::u16string& name);
  // The element names of the kit's own kinds.
  static std::vector<std::u16string> GetKitControlNames();

  // Controls made by the last Create call.
  size_t GetControlCount() const { return control_count_; }

 private:
  Control* ReadDocument(const XmlDocument& document, Box* parent, int depth, int include_depth);
  Control* ParseChildren(const XmlNode& first, Control* parent, int depth, int include_depth);
  void ReadInclude(const XmlNode& node, Control* parent, int depth, int include_depth);
  void RegisterEvent(const XmlNode& node, Control* parent, bool bubbled);

  ControlFactory factory_;
  Window* window_ = nullptr;
  size_t control_count_ = 0;
};

}  // namespace ui
