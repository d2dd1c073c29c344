#pragma once
// ui::ScrollBar, as an element of its own and as the bars a scrollable box
// makes for itself. A bar belongs to an owner box, whose view it scrolls.

#include <array>
#include <string>

#include "skin/image.h"
#include "ui/control.h"

namespace ui {

class ScrollableBox;

class ScrollBar : public Control {
 public:
  static constexpr int kDefaultThickness = 16;

  ScrollBar();
  std::u16string GetType() const override { return u"ScrollBar"; }

  void SetOwner(ScrollableBox* owner) { owner_ = owner; }

  bool IsHorizontal() const { return horizontal_; }
  // The bar's thickness moves to the other side when that side is 0.
  void SetHorizontal(bool horizontal);
  int GetScrollRange() const { return range_; }
  void SetScrollRange(int range);
  int GetScrollPos() const { return value_; }
  // Kept within 0 and the range.
  void SetScrollPos(int pos);
  // Moves the bar as the user does: the owner's view scrolls with it.
  void ScrollTo(int pos);
  // True while the thumb is being dragged.
  bool IsDraggingThumb() const { return dragging_; }
  // Kit timer that repeats a held end button or track press.
  static constexpr unsigned kRepeatTimerId = 0xFFFF0010u;
  int GetLineSize() const { return line_size_; }

  // Where the parts lie, relative to the bar: the end buttons and the thumb.
  UiRect GetButton1Rect() const;
  UiRect GetButton2Rect() const;
  UiRect GetThumbRect() const;
  // The modifier a part's image is drawn with ("destscale='false' dest='...'").
  static std::u16string PartModifier(const UiRect& part);

  void SetAttribute(const std::u16string& name, const std::u16string& value) override;
  void WriteAttributes(AttributeSink& sink) const override;
  static std::span<const AttributeRow<ScrollBar>> AttributeTable();
  void HandleMessage(const EventArgs& msg) override;

 protected:
  void PaintStatusImage(RenderContext& ctx) override;

 private:
  enum Part { kButton1 = 0, kButton2, kThumb, kRail, kBk, kPartCount };
  template <int Part, int State>
  static constexpr AttributeRow<ScrollBar> PartImageRow(std::u16string_view name);
  int ButtonLength() const;
  // The step a press at p (relative to the bar) makes: a line on the end
  // buttons, a page on the track towards p; 0 on the thumb or outside.
  int PressStep(UiPoint p) const;

  bool dragging_ = false;
  int drag_origin_ = 0;      // mouse coordinate along the bar where the drag began
  int drag_value_ = 0;       // the value then
  int repeat_step_ = 0;      // what a held press repeats
  UiPoint repeat_point_;     // where (relative to the bar) it is held
  bool repeat_started_ = false;

  ScrollableBox* owner_ = nullptr;
  bool horizontal_ = false;
  int range_ = 100;
  int value_ = 0;
  int line_size_ = 8;
  int thumb_min_length_ = 30;
  bool show_button1_ = true;
  bool show_button2_ = true;
  bool auto_hide_ = true;
  // [part][state] images: button1, button2, thumb, rail, bk in the four states.
  std::array<std::array<Image, 4>, kPartCount> images_;
};

}  // namespace ui
