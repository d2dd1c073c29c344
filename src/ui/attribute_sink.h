#pragma once
// Receives a control's attributes as it now holds them, for the skin author's
// tool and for tests: Control::WriteAttributes calls one method per attribute.
// A sink that wants the kinds (the reference) is also told, before each
// kind's attributes, the kind's name and its attribute table.

#include <span>
#include <string>
#include <string_view>

#include "ui/geometry.h"

namespace ui {

class Image;
struct AttributeDoc;

class AttributeSink {
 public:
  virtual ~AttributeSink() = default;
  virtual void Int(std::u16string_view name, int value) = 0;
  // A width or height: kLengthStretch and kLengthAuto are written as words.
  virtual void Length(std::u16string_view name, int value) = 0;
  virtual void Double(std::u16string_view name, double value) = 0;
  virtual void Bool(std::u16string_view name, bool value) = 0;
  // Text, keywords and colour names.
  virtual void Text(std::u16string_view name, const std::u16string& value) = 0;
  virtual void Pair(std::u16string_view name, int a, int b) = 0;
  virtual void Rect(std::u16string_view name, const UiRect& value) = 0;
  virtual void Image(std::u16string_view name, const Image& value) = 0;
  // Kind is called only when WantsKinds is true.
  virtual bool WantsKinds() const { return false; }
  virtual void Kind(std::u16string_view /*kind*/, std::span<const AttributeDoc> /*rows*/) {}
};

// A sink that takes every value as the text a document would hold (UTF-8):
// numbers in decimal, lengths as "stretch"/"auto", pairs and rectangles joined
// by commas, booleans as "true"/"false", images as their attribute string.
class AttributeTextSink : public AttributeSink {
 public:
  virtual void Put(std::u16string_view name, std::string text) = 0;

  void Int(std::u16string_view name, int value) override;
  void Length(std::u16string_view name, int value) override;
  void Double(std::u16string_view name, double value) override;
  void Bool(std::u16string_view name, bool value) override;
  void Text(std::u16string_view name, const std::u16string& value) override;
  void Pair(std::u16string_view name, int a, int b) override;
  void Rect(std::u16string_view name, const UiRect& value) override;
  void Image(std::u16string_view name, const ui::Image& value) override;
};

}  // namespace ui
