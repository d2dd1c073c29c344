#pragma once
// Helpers of the kit's unit tests: attributes read back as text, controls
// made by element name, tables of attribute cases, and a window whose monitor
// and measurer are fixed.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/string_util.h"
#include "skin/global_manager.h"
#include "skin/image.h"
#include "ui/attribute_sink.h"
#include "ui/control.h"
#include "ui/text_measurer.h"
#include "ui/window.h"
#include "ui/window_builder.h"

namespace ui::test {

// Every attribute a control writes, as text, by its UTF-8 name.
class TextSink : public AttributeTextSink {
 public:
  void Put(std::u16string_view n, std::string v) override { values[base::UTF16ToUTF8(n)] = std::move(v); }

  std::map<std::string, std::string> values;
};

inline std::map<std::string, std::string> AttributesOf(const Control& c) {
  TextSink sink;
  c.WriteAttributes(sink);
  return sink.values;
}

// Empties the skin system's global tables between tests.
inline void ResetSkin() { GlobalManager::Startup(u"/nonexistent-morvane-test/", u"theme", u"lang"); }

using base::U16;

// A control of the element name with the attributes applied in order.
inline std::unique_ptr<Control> Make(const std::string& kind,
                                     const std::vector<std::pair<std::string, std::string>>& attrs,
                                     Window* window = nullptr) {
  std::unique_ptr<Control> c(WindowBuilder::CreateKitControl(U16(kind)));
  if (!c) return nullptr;
  if (window) c->SetWindow(window);
  for (const auto& [n, v] : attrs) c->SetAttribute(U16(n), U16(v));
  return c;
}

// One row of an attribute table: a control of kind with attrs applied in order
// writes the attribute name as expected.
struct AttributeCase {
  const char* kind;
  std::vector<std::pair<std::string, std::string>> attrs;
  const char* name;
  const char* expected;
};

inline void CheckAttributeCases(const std::vector<AttributeCase>& cases) {
  for (const AttributeCase& c : cases) {
    auto control = Make(c.kind, c.attrs);
    ASSERT_NE(control, nullptr) << c.kind;
    auto attrs = AttributesOf(*control);
    ASSERT_TRUE(attrs.count(c.name)) << c.kind << " " << c.name;
    EXPECT_EQ(attrs[c.name], c.expected) << c.kind << " " << c.name;
  }
}

// A headless window with a fixed monitor work area and 7x16 text metrics.
class TestWindow : public Window {
 public:
  TestWindow() { SetTextMeasurer(std::make_unique<FixedTextMeasurer>(7, 16)); }
  std::u16string folder = u"cef";
  std::u16string file = u"basic.xml";
  std::vector<std::u16string> factory_names;
  std::u16string GetSkinFolder() override { return folder; }
  std::u16string GetSkinFile() override { return file; }
  Control* CreateControl(const std::u16string& name) override {
    factory_names.push_back(name);
    if (name == u"CefControl") return new Control;
    return nullptr;
  }
};

}  // namespace ui::test
