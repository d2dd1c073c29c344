#pragma once
// The value controls: ui::Progress (a label with a value and a filled part),
// ui::Slider (a progress with a draggable thumb) and ui::CircleProgress (a
// progress that also paints a ring).
//
// Values are doubles; "min", "max" and "value" read integers. When painting,
// a "min" that is not below "max" makes "max" min + 1 and the value is kept
// within the range; the stored attributes stay as written.

#include <string>

#include "skin/image.h"
#include "ui/controls/label.h"

namespace ui {

class Progress : public LabelTemplate<Control> {
 public:
  Progress();
  std::u16string GetType() const override { return u"Progress"; }

  bool IsHorizontal() const { return horizontal_; }
  double GetMinValue() const { return min_; }
  double GetValue() const { return value_; }
  void SetValue(double value);
  const Image& GetProgressImage() const { return progress_image_; }

  // The range as painted (max raised to min + 1 when needed) and the value within it.
  double GetPaintMax() const { return min_ < max_ ? max_ : min_ + 1; }
  double GetPaintValue() const;
  // The filled part, relative to the control (or to the given area).
  UiRect GetProgressPos() const;
  // The modifier the progress image is drawn with.
  std::u16string GetProgressImageModifier() const;

  void SetAttribute(const std::u16string& name, const std::u16string& value) override;
  void WriteAttributes(AttributeSink& sink) const override;
  static std::span<const AttributeRow<Progress>> AttributeTable();

 protected:
  // The area the progress part is painted in, relative to the control.
  virtual UiRect GetProgressArea() const;
  void PaintStatusImage(RenderContext& ctx) override;

 private:
  bool horizontal_ = true;
  double min_ = 0;
  double max_ = 100;
  double value_ = 0;
  std::u16string progress_color_;
  Image progress_image_;
  bool stretch_fore_ = true;
};

class Slider : public Progress {
 public:
  std::u16string GetType() const override { return u"Slider"; }
  // The thumb, relative to the control.
  UiRect GetThumbRect() const;

  void SetAttribute(const std::u16string& name, const std::u16string& value) override;
  void WriteAttributes(AttributeSink& sink) const override;
  static std::span<const AttributeRow<Slider>> AttributeTable();
  void HandleMessage(const EventArgs& msg) override;
  bool TakesWheel() const override { return true; }

 protected:
  UiRect GetProgressArea() const override;
  void PaintStatusImage(RenderContext& ctx) override;

 private:
  template <ControlStateType State>
  static constexpr AttributeRow<Slider> ThumbImageRow(std::u16string_view name);
  void SetValueFromPoint(UiPoint p);

  int step_ = 1;
  UiSize thumb_size_{10, 10};
  std::array<Image, 4> thumb_images_;
  UiRect progress_bar_padding_;
  bool dragging_ = false;
};

class CircleProgress : public Progress {
 public:
  std::u16string GetType() const override { return u"CircleProgress"; }
  // Looked up when set: 0 when the colour table does not hold the name.
  uint32_t GetBackgroundColor() const { return bg_color_; }
  uint32_t GetForegroundColor() const { return fg_color_; }
  // The indicator file: the value as a path if a file is there, else inside
  // the theme directory's skin folder; empty when neither exists.
  std::u16string ResolveIndicatorPath() const;
  // Degrees of the arc, 0 to 360.
  double GetSweepAngle() const;

  void SetAttribute(const std::u16string& name, const std::u16string& value) override;
  void WriteAttributes(AttributeSink& sink) const override;
  static std::span<const AttributeRow<CircleProgress>> AttributeTable();

 protected:
  // The progress parts, then the ring and the arc with its indicator.
  void PaintStatusImage(RenderContext& ctx) override;

 private:
  bool circular_ = true;
  int circle_width_ = 1;
  std::u16string bg_name_;
  std::u16string fg_name_;
  std::u16string gradient_name_;
  uint32_t bg_color_ = 0;
  uint32_t fg_color_ = 0;
  uint32_t gradient_color_ = 0;
  bool clockwise_ = true;
  std::u16string indicator_;
};

}  // namespace ui
