#include "ui/controls/progress.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/file_util.h"
#include "ui/attr_read.h"
#include "ui/attribute_sink.h"
#include "ui/controls/scroll_bar.h"
#include "ui/render_context.h"

namespace ui {
namespace {

std::u16string RectText(const UiRect& r) {
  std::string s = std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                  std::to_string(r.bottom);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

// ---- Progress -------------------------------------------------------------------------

Progress::Progress() {
  SetFixedHeight(12);
  text_style_ = kTextCenter | kTextSingleLine;
}

void Progress::SetValue(double value) {
  if (value_ == value) return;
  value_ = value;
  Invalidate();
}

double Progress::GetPaintValue() const { return std::clamp(value_, min_, GetPaintMax()); }

UiRect Progress::GetProgressArea() const { return {0, 0, GetPos().Width(), GetPos().Height()}; }

UiRect Progress::GetProgressPos() const {
  UiRect area = GetProgressArea();
  double range = GetPaintMax() - min_;
  double fraction = (GetPaintValue() - min_) / range;
  if (horizontal_) {
    area.right = area.left + static_cast<int>(area.Width() * fraction);
  } else {
    area.top = area.top + static_cast<int>(area.Height() * (GetPaintMax() - GetPaintValue()) / range);
  }
  return area;
}

std::u16string Progress::GetProgressImageModifier() const {
  UiRect r = GetProgressPos();
  std::u16string m = u"destscale='false' dest='" + RectText(r) + u"'";
  if (!stretch_fore_) m += u" source='" + RectText(r) + u"'";
  return m;
}

void Progress::SetAttribute(const std::u16string& name, const std::u16string& value) {
  if (name == u"hor") {
    horizontal_ = attr::ReadBool(value);
  } else if (name == u"min") {
    min_ = attr::ReadInt(value);
  } else if (name == u"max") {
    max_ = attr::ReadInt(value);
  } else if (name == u"value") {
    SetValue(attr::ReadInt(value));
  } else if (name == u"progresscolor") {
    progress_color_ = attr::TrimLeft(value);
  } else if (name == u"progressimage") {
    progress_image_.SetImageString(value);
  } else if (name == u"isstretchfore") {
    stretch_fore_ = attr::ReadBool(value);
  } else {
    LabelTemplate<Control>::SetAttribute(name, value);
    return;
  }
  Invalidate();
}

void Progress::WriteAttributes(AttributeSink& sink) const {
  LabelTemplate<Control>::WriteAttributes(sink);
  sink.Bool(u"hor", horizontal_);
  sink.Double(u"min", min_);
  sink.Double(u"max", max_);
  sink.Double(u"value", value_);
  sink.Text(u"progresscolor", progress_color_);
  sink.Image(u"progressimage", progress_image_);
  sink.Bool(u"isstretchfore", stretch_fore_);
}

void Progress::PaintStatusImage(RenderContext& ctx) {
  LabelTemplate<Control>::PaintStatusImage(ctx);
  UiRect part = GetProgressPos();
  if (uint32_t c = ResolveColor(progress_color_)) {
    UiRect abs = part;
    abs.Offset(GetPos().left, GetPos().top);
    ctx.FillRect(abs, c);
  }
  if (!progress_image_.GetAttribute().image_string.empty())
    ctx.DrawImage(GetPos(), progress_image_, GetProgressImageModifier(), static_cast<uint8_t>(GetAlpha()));
}

// ---- Slider -------------------------------------------------------------------------

UiRect Slider::GetProgressArea() const {
  UiRect area = Progress::GetProgressArea();
  area.Deflate(progress_bar_padding_);
  return area;
}

UiRect Slider::GetThumbRect() const {
  const UiRect& r = GetPos();
  double range = GetPaintMax() - GetMinValue();
  double fraction = (GetPaintValue() - GetMinValue()) / range;
  if (IsHorizontal()) {
    int left = static_cast<int>((r.Width() - thumb_size_.cx) * fraction);
    int top = (r.Height() - thumb_size_.cy) / 2;
    return {left, top, left + thumb_size_.cx, top + thumb_size_.cy};
  }
  int lowest = r.Height() - thumb_size_.cy;
  int top = lowest - static_cast<int>((r.Height() - thumb_size_.cy) * fraction);
  int left = (r.Width() - thumb_size_.cx) / 2;
  return {left, top, left + thumb_size_.cx, top + thumb_size_.cy};
}

void Slider::SetAttribute(const std::u16string& name, const std::u16string& value) {
  if (name == u"step") {
    step_ = attr::ReadInt(value);
  } else if (name == u"thumbsize") {
    thumb_size_ = attr::ReadPair(value);
  } else if (name == u"thumbnormalimage") {
    thumb_images_[kControlStateNormal].SetImageString(value);
  } else if (name == u"thumbhotimage") {
    thumb_images_[kControlStateHot].SetImageString(value);
  } else if (name == u"thumbpushedimage") {
    thumb_images_[kControlStatePushed].SetImageString(value);
  } else if (name == u"thumbdisabledimage") {
    thumb_images_[kControlStateDisabled].SetImageString(value);
  } else if (name == u"progressbarpadding") {
    progress_bar_padding_ = attr::ReadRect(value);
  } else {
    Progress::SetAttribute(name, value);
    return;
  }
  Invalidate();
}

void Slider::WriteAttributes(AttributeSink& sink) const {
  Progress::WriteAttributes(sink);
  sink.Int(u"step", step_);
  sink.Pair(u"thumbsize", thumb_size_.cx, thumb_size_.cy);
  sink.Image(u"thumbnormalimage", thumb_images_[kControlStateNormal]);
  sink.Image(u"thumbhotimage", thumb_images_[kControlStateHot]);
  sink.Image(u"thumbpushedimage", thumb_images_[kControlStatePushed]);
  sink.Image(u"thumbdisabledimage", thumb_images_[kControlStateDisabled]);
  sink.Rect(u"progressbarpadding", progress_bar_padding_);
}

void Slider::SetValueFromPoint(UiPoint p) {
  const UiRect& r = GetPos();
  double range = GetPaintMax() - GetMinValue();
  double fraction;
  if (IsHorizontal()) {
    int track = std::max(1, r.Width() - thumb_size_.cx);
    fraction = static_cast<double>(p.x - r.left - thumb_size_.cx / 2) / track;
  } else {
    int track = std::max(1, r.Height() - thumb_size_.cy);
    fraction = static_cast<double>(r.bottom - p.y - thumb_size_.cy / 2) / track;
  }
  fraction = std::clamp(fraction, 0.0, 1.0);
  SetValue(GetMinValue() + std::round(fraction * range));
}

void Slider::HandleMessage(const EventArgs& msg) {
  if (!IsEnabled()) return Progress::HandleMessage(msg);
  switch (msg.type) {
    case kEventMouseButtonDown:
      dragging_ = true;
      SetValueFromPoint(msg.mouse);
      break;
    case kEventMouseMove:
      if (dragging_) SetValueFromPoint(msg.mouse);
      break;
    case kEventMouseButtonUp:
      if (dragging_) {
        dragging_ = false;
        SetValueFromPoint(msg.mouse);
        Progress::HandleMessage(msg);
        SendEvent(kEventValueChange);
        return;
      }
      break;
    case kEventMouseScrollWheel: {
      int delta = static_cast<int>(static_cast<int64_t>(msg.wparam));
      double next = std::clamp(GetValue() + (delta > 0 ? step_ : -step_), GetMinValue(), GetPaintMax());
      SetValue(next);
      SendEvent(kEventValueChange);
      return;
    }
    default:
      break;
  }
  Progress::HandleMessage(msg);
}

void Slider::PaintStatusImage(RenderContext& ctx) {
  Progress::PaintStatusImage(ctx);
  // The thumb: pushed while dragged, hot under the mouse, else normal; a
  // state without its image falls back to the normal one.
  ControlStateType s = dragging_ ? kControlStatePushed
                       : GetState() == kControlStateHot ? kControlStateHot
                                                         : kControlStateNormal;
  Image* img = &thumb_images_[s];
  if (img->GetAttribute().image_string.empty()) img = &thumb_images_[kControlStateNormal];
  if (!img->GetAttribute().image_string.empty())
    ctx.DrawImage(GetPos(), *img, ScrollBar::PartModifier(GetThumbRect()), static_cast<uint8_t>(GetAlpha()));
}

// ---- CircleProgress -------------------------------------------------------------------

void CircleProgress::PaintStatusImage(RenderContext& ctx) {
  Progress::PaintStatusImage(ctx);
  if (!circular_) return;
  // The largest square centred in the control.
  UiRect rc = GetPos();
  int side = std::min(rc.Width(), rc.Height());
  UiRect square{rc.left + (rc.Width() - side) / 2, rc.top + (rc.Height() - side) / 2, 0, 0};
  square.right = square.left + side;
  square.bottom = square.top + side;
  if (bg_color_ != 0) ctx.DrawArc(square, 0, 360, circle_width_, bg_color_, 0);
  double sweep = GetSweepAngle() * (clockwise_ ? 1 : -1);
  if (fg_color_ != 0 && sweep != 0) ctx.DrawArc(square, 0, sweep, circle_width_, fg_color_, gradient_color_);
  std::u16string indicator = ResolveIndicatorPath();
  if (!indicator.empty()) {
    // At the arc's head on the ring, turned with it (a quarter turn in the arc's direction).
    const double kPi = 3.14159265358979323846;
    double angle = (sweep - 90) * kPi / 180.0;
    double r = side / 2.0 - circle_width_ / 2.0;
    int cx = static_cast<int>((square.left + square.right) / 2.0 + r * std::cos(angle));
    int cy = static_cast<int>((square.top + square.bottom) / 2.0 + r * std::sin(angle));
    ctx.DrawRotatedImage({cx - 1, cy - 1, cx + 1, cy + 1}, indicator, sweep + (clockwise_ ? 90 : -90));
  }
}

double CircleProgress::GetSweepAngle() const {
  double range = GetPaintMax() - GetMinValue();
  return 360.0 * (GetPaintValue() - GetMinValue()) / range;
}

std::u16string CircleProgress::ResolveIndicatorPath() const {
  if (indicator_.empty()) return {};
  if (base::PathExists(indicator_)) return indicator_;
  std::u16string folder = GetWindow() ? GetWindow()->GetWindowResourcePath() : std::u16string();
  std::u16string path = GlobalManager::GetResourcePath() + folder + indicator_;
  return base::PathExists(path) ? path : std::u16string();
}

void CircleProgress::SetAttribute(const std::u16string& name, const std::u16string& value) {
  if (name == u"circular") {
    circular_ = attr::ReadBool(value);
  } else if (name == u"circlewidth") {
    circle_width_ = attr::ReadInt(value);
  } else if (name == u"bgcolor") {
    bg_name_ = attr::TrimLeft(value);
    bg_color_ = GlobalManager::GetTextColor(bg_name_);
  } else if (name == u"fgcolor") {
    fg_name_ = attr::TrimLeft(value);
    fg_color_ = GlobalManager::GetTextColor(fg_name_);
  } else if (name == u"gradientcolor") {
    gradient_name_ = attr::TrimLeft(value);
    gradient_color_ = GlobalManager::GetTextColor(gradient_name_);
  } else if (name == u"clockwise") {
    clockwise_ = attr::ReadBool(value);
  } else if (name == u"indicator") {
    indicator_ = value;
  } else {
    Progress::SetAttribute(name, value);
    return;
  }
  Invalidate();
}

void CircleProgress::WriteAttributes(AttributeSink& sink) const {
  Progress::WriteAttributes(sink);
  sink.Bool(u"circular", circular_);
  sink.Int(u"circlewidth", circle_width_);
  sink.Text(u"bgcolor", bg_name_);
  sink.Text(u"fgcolor", fg_name_);
  sink.Text(u"gradientcolor", gradient_name_);
  sink.Bool(u"clockwise", clockwise_);
  sink.Text(u"indicator", indicator_);
}

}  // namespace ui
