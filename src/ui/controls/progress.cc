/*
 * Paints a number as a filled bar, a bar with a draggable thumb, or a ring. Setters store what
 * they are given and ask for a repaint; the painting code then turns the value into a fraction of
 * the painted range and that fraction into pixels or degrees. The slider reshapes the filled part
 * by overriding the area that the shared position code asks for, and runs the same arithmetic
 * backwards to get a value from the mouse. Each class paints its parent's parts first and its own
 * on top. Attributes are looked up in the class's own table and go up to the parent when no row
 * matches.
 */
#include "ui/controls/progress.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/file_util.h"
#include "ui/attr_read.h"
#include "ui/controls/scroll_bar.h"
#include "ui/render_context.h"

namespace ui {

// ---- Progress -------------------------------------------------------------------------

Progress::Progress() {
  // These are only starting values, in place before any attribute is read.
  SetFixedHeight(12);
  text_style_ = kTextCenter | kTextSingleLine;
}

// Stores the value as given, even outside the range, so min, max and value can be set in any order
// without one of them cutting off another. An unchanged value causes no repaint, and no event is
// sent from here.
void Progress::SetValue(double value) {
  if (value_ == value) return;
  value_ = value;
  Invalidate();
}

// GetPaintMax is above min_ even when max_ is not, which std::clamp needs: its lower bound must
// not exceed its upper one. With min 0, max 100 and a stored 130 this gives 100, while GetValue
// still returns 130.
double Progress::GetPaintValue() const { return std::clamp(value_, min_, GetPaintMax()); }

UiRect Progress::GetProgressArea() const { return {0, 0, GetPos().Width(), GetPos().Height()}; }

// The area comes from a virtual call, so a slider's padding is already taken off here. The range
// cannot be zero because GetPaintMax is above min_.
UiRect Progress::GetProgressPos() const {
  UiRect area = GetProgressArea();
  double range = GetPaintMax() - min_;
  double fraction = (GetPaintValue() - min_) / range;
  if (horizontal_) {
    // An area 200 wide with 25 of 0 to 100 gets right = left + 50; the cast drops fractions of a
    // pixel.
    area.right = area.left + static_cast<int>(area.Width() * fraction);
  } else {
    // A vertical bar keeps its bottom and moves its top: 200 high with 25 of 0 to 100 moves the
    // top down by 200 * 75 / 100 = 150, which leaves the lowest 50 pixels filled.
    area.top = area.top + static_cast<int>(area.Height() * (GetPaintMax() - GetPaintValue()) / range);
  }
  return area;
}

// The filled part is always passed on as the part to draw into. Without stretching, the same
// rectangle is also named as the source, so a growing value uncovers the image instead of scaling
// it.
std::u16string Progress::GetProgressImageModifier() const {
  UiRect r = GetProgressPos();
  std::u16string m = ScrollBar::PartModifier(r);
  if (!stretch_fore_) m += u" source='" + attr::RectText(r) + u"'";
  return m;
}

std::span<const AttributeRow<Progress>> Progress::AttributeTable() {
  using P = Progress;
  using S = AttributeSink;
  using V = const std::u16string&;
  using N = std::u16string_view;
  // Every one repaints.
  static constexpr AttributeRow<Progress> kRows[] = {
      {u"hor", u"bool", u"true",
       [](P& p, V v) {
         p.horizontal_ = attr::ReadBool(v);
         p.Invalidate();
       },
       [](const P& p, N n, S& s) { s.Bool(n, p.horizontal_); }, u"Fills left to right; when false, bottom to top."},
      {u"min", u"int", u"0",
       [](P& p, V v) {
         // The stored value is left alone when the range changes; GetPaintValue fits it into the
         // new range at the next paint.
         p.min_ = attr::ReadInt(v);
         p.Invalidate();
       },
       [](const P& p, N n, S& s) { s.Double(n, p.min_); }, u"Smallest value."},
      {u"max", u"int", u"100",
       [](P& p, V v) {
         p.max_ = attr::ReadInt(v);
         p.Invalidate();
       },
       [](const P& p, N n, S& s) { s.Double(n, p.max_); }, u"Largest value; painted as min + 1 when not above min."},
      {u"value", u"int", u"0",
       [](P& p, V v) {
         p.SetValue(attr::ReadInt(v));
         // SetValue skips the repaint for an equal value, so this call keeps the rule stated above
         // the table.
         p.Invalidate();
       },
       [](const P& p, N n, S& s) { s.Double(n, p.value_); }, u"The value, painted within the range."},
      {u"progresscolor", u"colour", u"",
       [](P& p, V v) {
         p.progress_color_ = attr::TrimLeft(v);
         p.Invalidate();
       },
       [](const P& p, N n, S& s) { s.Text(n, p.progress_color_); }, u"Colour of the filled part."},
      {u"progressimage", u"image", u"",
       [](P& p, V v) {
         p.progress_image_.SetImageString(v);
         p.Invalidate();
       },
       [](const P& p, N n, S& s) { s.Image(n, p.progress_image_); }, u"Image of the filled part."},
      {u"isstretchfore", u"bool", u"true",
       [](P& p, V v) {
         p.stretch_fore_ = attr::ReadBool(v);
         p.Invalidate();
       },
       [](const P& p, N n, S& s) { s.Bool(n, p.stretch_fore_); },
       u"The image is stretched over the filled part; when false the part shows the image's same part."},
  };
  return kRows;
}

// The table is tried first, so a row here takes precedence over a label attribute of the same
// name.
void Progress::SetAttribute(const std::u16string& name, const std::u16string& value) {
  if (!ReadAttributeRow(AttributeTable(), *this, name, value)) LabelTemplate<Control>::SetAttribute(name, value);
}

void Progress::WriteAttributes(AttributeSink& sink) const {
  LabelTemplate<Control>::WriteAttributes(sink);
  WriteAttributeRows(u"Progress", AttributeTable(), *this, sink);
}

// The colour goes down before the image, so an image with transparent places shows the colour
// through them.
void Progress::PaintStatusImage(RenderContext& ctx) {
  LabelTemplate<Control>::PaintStatusImage(ctx);
  UiRect part = GetProgressPos();
  if (uint32_t c = ResolveColor(progress_color_)) {
    // GetProgressPos is relative to the control, but FillRect is given the same coordinates as
    // GetPos, so the part is moved by the control's corner. The image below needs no such move: it
    // gets the whole control and the relative part in its modifier.
    UiRect abs = part;
    abs.Offset(GetPos().left, GetPos().top);
    ctx.FillRect(abs, c);
  }
  if (!progress_image_.GetAttribute().image_string.empty())
    ctx.DrawImage(GetPos(), progress_image_, GetProgressImageModifier(), static_cast<uint8_t>(GetAlpha()));
}

// ---- Slider -------------------------------------------------------------------------

UiRect Slider::GetProgressArea() const {
  // The padding narrows only the filled part. The thumb and the mouse arithmetic work from the
  // whole control.
  UiRect area = Progress::GetProgressArea();
  area.Deflate(progress_bar_padding_);
  return area;
}

// The thumb's near edge travels over the control's length less the thumb, so the thumb stays
// inside at both ends. With a width of 110, a thumb of 10 and a value of 50 in 0 to 100, left is
// 100 * 0.5 = 50. Across the track the thumb is centred.
UiRect Slider::GetThumbRect() const {
  const UiRect& r = GetPos();
  double range = GetPaintMax() - GetMinValue();
  double fraction = (GetPaintValue() - GetMinValue()) / range;
  if (IsHorizontal()) {
    int left = static_cast<int>((r.Width() - thumb_size_.cx) * fraction);
    int top = (r.Height() - thumb_size_.cy) / 2;
    return {left, top, left + thumb_size_.cx, top + thumb_size_.cy};
  }
  // Vertical sliders grow upwards: the smallest value puts the thumb at this lowest position and
  // larger ones subtract from it.
  int lowest = r.Height() - thumb_size_.cy;
  int top = lowest - static_cast<int>((r.Height() - thumb_size_.cy) * fraction);
  int left = (r.Width() - thumb_size_.cx) / 2;
  return {left, top, left + thumb_size_.cx, top + thumb_size_.cy};
}

// State is a template argument, so the lambdas find their image without capturing anything and the
// row can be built at compile time. It also indexes thumb_images_, so it has to stay below that
// array's size of four. The definition stands ahead of AttributeTable, whose constexpr rows
// evaluate it.
template <ControlStateType State>
constexpr AttributeRow<Slider> Slider::ThumbImageRow(std::u16string_view name) {
  return {name, u"image", u"",
          [](Slider& c, const std::u16string& v) {
            c.thumb_images_[State].SetImageString(v);
            c.Invalidate();
          },
          [](const Slider& c, std::u16string_view n, AttributeSink& s) { s.Image(n, c.thumb_images_[State]); },
          u"Thumb image in a state."};
}

std::span<const AttributeRow<Slider>> Slider::AttributeTable() {
  using C = Slider;
  using S = AttributeSink;
  using V = const std::u16string&;
  using N = std::u16string_view;
  // Every one repaints.
  static constexpr AttributeRow<Slider> kRows[] = {
      {u"step", u"int", u"1",
       [](C& c, V v) {
         c.step_ = attr::ReadInt(v);
         c.Invalidate();
       },
       [](const C& c, N n, S& s) { s.Int(n, c.step_); }, u"Value change of a wheel step."},
      {u"thumbsize", u"int,int", u"10,10",
       [](C& c, V v) {
         c.thumb_size_ = attr::ReadPair(v);
         c.Invalidate();
       },
       [](const C& c, N n, S& s) { s.Pair(n, c.thumb_size_.cx, c.thumb_size_.cy); }, u"Size of the thumb."},
      ThumbImageRow<kControlStateNormal>(u"thumbnormalimage"),
      ThumbImageRow<kControlStateHot>(u"thumbhotimage"),
      ThumbImageRow<kControlStatePushed>(u"thumbpushedimage"),
      ThumbImageRow<kControlStateDisabled>(u"thumbdisabledimage"),
      {u"progressbarpadding", u"rect", u"0,0,0,0",
       [](C& c, V v) {
         c.progress_bar_padding_ = attr::ReadRect(v);
         c.Invalidate();
       },
       [](const C& c, N n, S& s) { s.Rect(n, c.progress_bar_padding_); },
       u"Space between the control's edges and the bar the thumb moves along."},
  };
  return kRows;
}

void Slider::SetAttribute(const std::u16string& name, const std::u16string& value) {
  if (!ReadAttributeRow(AttributeTable(), *this, name, value)) Progress::SetAttribute(name, value);
}

void Slider::WriteAttributes(AttributeSink& sink) const {
  Progress::WriteAttributes(sink);
  WriteAttributeRows(u"Slider", AttributeTable(), *this, sink);
}

// Reverses GetThumbRect: the point is taken as the thumb's centre, so half a thumb comes off
// before dividing by the track. With a width of 110 and a thumb of 10, a click 55 pixels from the
// left gives 50 / 100 = 0.5.
void Slider::SetValueFromPoint(UiPoint p) {
  const UiRect& r = GetPos();
  double range = GetPaintMax() - GetMinValue();
  double fraction;
  if (IsHorizontal()) {
    // At least 1, so a control no longer than its thumb does not divide by zero.
    int track = std::max(1, r.Width() - thumb_size_.cx);
    fraction = static_cast<double>(p.x - r.left - thumb_size_.cx / 2) / track;
  } else {
    int track = std::max(1, r.Height() - thumb_size_.cy);
    // Measured from the bottom, to match a vertical thumb that rises with the value.
    fraction = static_cast<double>(r.bottom - p.y - thumb_size_.cy / 2) / track;
  }
  // A drag may leave the control; the value then stops at the end of the range.
  fraction = std::clamp(fraction, 0.0, 1.0);
  // Rounds to whole units above the minimum. The step attribute plays no part here; it serves the
  // wheel alone.
  SetValue(GetMinValue() + std::round(fraction * range));
}

// A drag changes the value on press and on each move, but this method sends kEventValueChange only
// once, on release. A disabled slider passes everything straight to its parent.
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
        // The parent sees the release before the value event goes out, and the return keeps it
        // from being handled again below.
        Progress::HandleMessage(msg);
        SendEvent(kEventValueChange);
        return;
      }
      break;
    case kEventMouseScrollWheel: {
      // The wheel distance is signed but travels in an unsigned field; going through int64_t
      // brings the sign back. Only the sign counts, not the distance.
      int delta = static_cast<int>(static_cast<int64_t>(msg.wparam));
      // Clamping shortens the last step: 98 with a step of 5 and a maximum of 100 gives 100.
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
  // Without a normal image to fall back on, no thumb is painted, though the slider can still be
  // dragged.
  if (!img->GetAttribute().image_string.empty())
    ctx.DrawImage(GetPos(), *img, ScrollBar::PartModifier(GetThumbRect()), static_cast<uint8_t>(GetAlpha()));
}

// ---- CircleProgress -------------------------------------------------------------------

void CircleProgress::PaintStatusImage(RenderContext& ctx) {
  Progress::PaintStatusImage(ctx);
  if (!circular_) return;
  // The largest square centred in the control.
  UiRect rc = GetPos();
  // A control of 100 by 60 gets a side of 60, moved in by 20 on the left.
  int side = std::min(rc.Width(), rc.Height());
  UiRect square{rc.left + (rc.Width() - side) / 2, rc.top + (rc.Height() - side) / 2, 0, 0};
  square.right = square.left + side;
  square.bottom = square.top + side;
  if (bg_color_ != 0) ctx.DrawArc(square, 0, 360, circle_width_, bg_color_, 0);
  // GetSweepAngle is never negative; the direction is put in here as a sign, which the indicator
  // below uses as well.
  double sweep = GetSweepAngle() * (clockwise_ ? 1 : -1);
  if (fg_color_ != 0 && sweep != 0) ctx.DrawArc(square, 0, sweep, circle_width_, fg_color_, gradient_color_);
  std::u16string indicator = ResolveIndicatorPath();
  if (!indicator.empty()) {
    // At the arc's head on the ring, turned with it (a quarter turn in the arc's direction).
    const double kPi = 3.14159265358979323846;
    // Screen y grows downwards, so taking off 90 degrees makes a sweep of 0 point to the top. A
    // sweep of 90 gives angle 0, the right side, and -90 gives the left side.
    double angle = (sweep - 90) * kPi / 180.0;
    // The middle of the ring's stroke: a side of 100 and a width of 10 give 50 - 5 = 45.
    double r = side / 2.0 - circle_width_ / 2.0;
    int cx = static_cast<int>((square.left + square.right) / 2.0 + r * std::cos(angle));
    int cy = static_cast<int>((square.top + square.bottom) / 2.0 + r * std::sin(angle));
    ctx.DrawRotatedImage({cx - 1, cy - 1, cx + 1, cy + 1}, indicator, sweep + (clockwise_ ? 90 : -90));
  }
}

// The range 0 to 200 with a value of 50 gives 90 degrees.
double CircleProgress::GetSweepAngle() const {
  double range = GetPaintMax() - GetMinValue();
  return 360.0 * (GetPaintValue() - GetMinValue()) / range;
}

// Runs at every paint when an indicator is set, so the disk is asked each time and a file that
// appears later is picked up.
std::u16string CircleProgress::ResolveIndicatorPath() const {
  if (indicator_.empty()) return {};
  if (base::PathExists(indicator_)) return indicator_;
  std::u16string folder = GetWindow() ? GetWindow()->GetWindowResourcePath() : std::u16string();
  // The pieces are joined as they are, so each folder part has to bring its own separator. Without
  // a window the window's folder is simply left out.
  std::u16string path = GlobalManager::GetResourcePath() + folder + indicator_;
  return base::PathExists(path) ? path : std::u16string();
}

std::span<const AttributeRow<CircleProgress>> CircleProgress::AttributeTable() {
  using C = CircleProgress;
  using S = AttributeSink;
  using V = const std::u16string&;
  using N = std::u16string_view;
  // Every one repaints; colours are looked up in the colour table when set.
  static constexpr AttributeRow<CircleProgress> kRows[] = {
      {u"circular", u"bool", u"true",
       [](C& c, V v) {
         c.circular_ = attr::ReadBool(v);
         c.Invalidate();
       },
       [](const C& c, N n, S& s) { s.Bool(n, c.circular_); }, u"Paints the ring and the arc."},
      {u"circlewidth", u"int", u"1",
       [](C& c, V v) {
         c.circle_width_ = attr::ReadInt(v);
         c.Invalidate();
       },
       [](const C& c, N n, S& s) { s.Int(n, c.circle_width_); }, u"Width of the ring."},
      {u"bgcolor", u"colour", u"",
       [](C& c, V v) {
         c.bg_name_ = attr::TrimLeft(v);
         // The name is kept beside the looked-up colour because WriteAttributes writes the name
         // back. Painting uses only the number, and 0 leaves the ring out.
         c.bg_color_ = GlobalManager::GetTextColor(c.bg_name_);
         c.Invalidate();
       },
       [](const C& c, N n, S& s) { s.Text(n, c.bg_name_); }, u"Colour of the ring."},
      {u"fgcolor", u"colour", u"",
       [](C& c, V v) {
         c.fg_name_ = attr::TrimLeft(v);
         c.fg_color_ = GlobalManager::GetTextColor(c.fg_name_);
         c.Invalidate();
       },
       [](const C& c, N n, S& s) { s.Text(n, c.fg_name_); }, u"Colour of the arc."},
      {u"gradientcolor", u"colour", u"",
       [](C& c, V v) {
         c.gradient_name_ = attr::TrimLeft(v);
         c.gradient_color_ = GlobalManager::GetTextColor(c.gradient_name_);
         c.Invalidate();
       },
       [](const C& c, N n, S& s) { s.Text(n, c.gradient_name_); }, u"The arc shades from fgcolor to this colour."},
      {u"clockwise", u"bool", u"true",
       [](C& c, V v) {
         c.clockwise_ = attr::ReadBool(v);
         c.Invalidate();
       },
       [](const C& c, N n, S& s) { s.Bool(n, c.clockwise_); }, u"Direction of the arc."},
      {u"indicator", u"file", u"",
       [](C& c, V v) {
         c.indicator_ = v;
         c.Invalidate();
       },
       [](const C& c, N n, S& s) { s.Text(n, c.indicator_); },
       u"Image at the arc's end: a path, else a file of the theme's skin folder."},
  };
  return kRows;
}

void CircleProgress::SetAttribute(const std::u16string& name, const std::u16string& value) {
  if (!ReadAttributeRow(AttributeTable(), *this, name, value)) Progress::SetAttribute(name, value);
}

void CircleProgress::WriteAttributes(AttributeSink& sink) const {
  Progress::WriteAttributes(sink);
  WriteAttributeRows(u"CircleProgress", AttributeTable(), *this, sink);
}

}  // namespace ui
