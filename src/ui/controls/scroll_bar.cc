/*
 * Keeps a scroll value between 0 and a range, places the end buttons and thumb, and turns mouse
 * and timer events into scrolling. The rectangles are not stored: hit testing, dragging and
 * painting compute them afresh from the bar's size, value and range, relative to the bar's own
 * corner. Mouse and timer input goes through ScrollTo, which sets the value with SetScrollPos and
 * then moves the owner on the matching axis; SetScrollPos alone changes the bar and sends the
 * event. A press starts either a drag or a repeating step, and releasing the button ends both.
 */
#include "ui/controls/scroll_bar.h"

#include <algorithm>
#include <string>

#include "ui/attr_read.h"
#include "ui/box.h"
#include "ui/controls/list_box.h"
#include "ui/render_context.h"
#include "ui/window.h"

namespace ui {

ScrollBar::ScrollBar() {
  SetFixedWidth(kDefaultThickness);
  // The zero marks the height as unset, which is what SetHorizontal tests before it moves the
  // thickness over.
  SetFixedHeight(0);
  SetFloat(true);
  SetNoFocus();
}

// Swaps the fixed sizes only if the side that becomes the thickness is still 0. A bar given a
// height of 12 before it turns horizontal keeps that height, and its fixed width is left alone
// too.
void ScrollBar::SetHorizontal(bool horizontal) {
  if (horizontal_ == horizontal) return;
  horizontal_ = horizontal;
  if (horizontal_) {
    if (GetFixedHeight() == 0) {
      SetFixedWidth(0);
      SetFixedHeight(kDefaultThickness);
    }
  } else if (GetFixedWidth() == 0) {
    SetFixedWidth(kDefaultThickness);
    SetFixedHeight(0);
  }
  Invalidate();
}

void ScrollBar::SetScrollRange(int range) {
  range_ = std::max(range, 0);
  // The value must stay within the new range, since the thumb's offset is worked out from value
  // over range. Cutting the range from 100 to 40 takes a value of 70 down to 40, without a scroll
  // change event.
  value_ = std::clamp(value_, 0, range_);
  Invalidate();
}

void ScrollBar::SetScrollPos(int pos) {
  // Clamping comes before the comparison, so pushing further against an end counts as no change
  // and sends no event.
  pos = std::clamp(pos, 0, range_);
  if (pos == value_) return;
  value_ = pos;
  Invalidate();
  SendEvent(kEventScrollChange);
}

void ScrollBar::ScrollTo(int pos) {
  SetScrollPos(pos);
  if (owner_) {
    // Starts from the owner's current position so that the other axis keeps its value. The bar's
    // clamped value is passed on, not the requested one, and this happens even when the value did
    // not change.
    UiSize view = owner_->GetScrollPos();
    if (horizontal_) view.cx = value_;
    else view.cy = value_;
    owner_->SetScrollPos(view);
  }
}

// Gives the signed distance a press at p scrolls, or 0 on the thumb, outside the bar or when there
// is no thumb. The buttons are tested first, so what remains of the bar is track. With a length of
// 200 and a line of 8, a track press moves 192 towards the mouse.
int ScrollBar::PressStep(UiPoint p) const {
  if (GetButton1Rect().Contains(p)) return -line_size_;
  if (GetButton2Rect().Contains(p)) return line_size_;
  UiRect thumb = GetThumbRect();
  UiRect bar{0, 0, GetPos().Width(), GetPos().Height()};
  if (thumb.IsEmpty() || thumb.Contains(p) || !bar.Contains(p)) return 0;
  // A page is the view's length less a line, at least a line.
  int page = std::max(line_size_, (horizontal_ ? bar.Width() : bar.Height()) - line_size_);
  bool before = horizontal_ ? p.x < thumb.left : p.y < thumb.top;
  return before ? -page : page;
}

int ScrollBar::ButtonLength() const {
  const UiRect& r = GetPos();
  // End buttons are square: their length along the bar is the bar's thickness.
  return horizontal_ ? r.Height() : r.Width();
}

UiRect ScrollBar::GetButton1Rect() const {
  if (!show_button1_) return {};
  int b = ButtonLength();
  const UiRect& r = GetPos();
  return horizontal_ ? UiRect{0, 0, b, r.Height()} : UiRect{0, 0, r.Width(), b};
}

UiRect ScrollBar::GetButton2Rect() const {
  if (!show_button2_) return {};
  int b = ButtonLength();
  const UiRect& r = GetPos();
  return horizontal_ ? UiRect{r.Width() - b, 0, r.Width(), r.Height()}
                     : UiRect{0, r.Height() - b, r.Width(), r.Height()};
}

// Example: a vertical bar 200 long and 16 wide with both buttons has a track of 200 - 32 = 168.
// With a range of 100 the thumb is 168 * 200 / 300 = 112 long, leaving 56 to travel; at value 50
// it is offset by 28 and covers 44 to 156. A range of 0 fills the track.
UiRect ScrollBar::GetThumbRect() const {
  const UiRect& r = GetPos();
  int length = horizontal_ ? r.Width() : r.Height();
  int start = show_button1_ ? ButtonLength() : 0;
  int track = length - start - (show_button2_ ? ButtonLength() : 0);
  if (track <= 0) return {};
  // The thumb is to the track what the view is to the content.
  long long view = length;
  int thumb = range_ > 0 ? static_cast<int>(track * view / (view + range_)) : track;
  // The track limit is applied last, so a short track wins over the minimum length and the thumb
  // never covers the buttons.
  thumb = std::min(track, std::max(thumb, thumb_min_length_));
  int offset = range_ > 0 ? static_cast<int>(static_cast<long long>(track - thumb) * value_ / range_) : 0;
  int a = start + offset;
  return horizontal_ ? UiRect{a, 0, a + thumb, r.Height()} : UiRect{0, a, r.Width(), a + thumb};
}

std::u16string ScrollBar::PartModifier(const UiRect& p) { return u"destscale='false' dest='" + attr::RectText(p) + u"'"; }

// Part and state are template arguments because the row's lambdas capture nothing, yet each must
// know which image it reads and writes.
template <int Part, int State>
constexpr AttributeRow<ScrollBar> ScrollBar::PartImageRow(std::u16string_view name) {
  return {name, u"image", u"",
          [](ScrollBar& b, const std::u16string& v) {
            b.images_[Part][State].SetImageString(v);
            b.Invalidate();
          },
          [](const ScrollBar& b, std::u16string_view n, AttributeSink& s) { s.Image(n, b.images_[Part][State]); },
          u"Image of a part (end buttons, thumb, rail, background) in a state, drawn at the part's place."};
}

std::span<const AttributeRow<ScrollBar>> ScrollBar::AttributeTable() {
  using B = ScrollBar;
  using S = AttributeSink;
  using V = const std::u16string&;
  using N = std::u16string_view;
  // Static storage keeps the returned span valid after the call. "value" is clamped to the range
  // held at that moment, so a range above the current one has to be applied before a value that
  // needs it.
  static constexpr AttributeRow<ScrollBar> kRows[] = {
      {u"hor", u"bool", u"false", [](B& b, V v) { b.SetHorizontal(attr::ReadBool(v)); },
       [](const B& b, N n, S& s) { s.Bool(n, b.horizontal_); },
       u"Horizontal; the thickness moves to the other side when that side is 0."},
      {u"range", u"int", u"100", [](B& b, V v) { b.SetScrollRange(attr::ReadInt(v)); },
       [](const B& b, N n, S& s) { s.Int(n, b.range_); }, u"Largest value; negative values are 0."},
      {u"value", u"int", u"0", [](B& b, V v) { b.SetScrollPos(attr::ReadInt(v)); },
       [](const B& b, N n, S& s) { s.Int(n, b.value_); }, u"Position, kept within 0 and the range."},
      {u"linesize", u"int", u"8", [](B& b, V v) { b.line_size_ = attr::ReadInt(v); },
       [](const B& b, N n, S& s) { s.Int(n, b.line_size_); }, u"Step of an end button and of a wheel step."},
      {u"thumbminlength", u"int", u"30", [](B& b, V v) { b.thumb_min_length_ = attr::ReadInt(v); },
       [](const B& b, N n, S& s) { s.Int(n, b.thumb_min_length_); }, u"Shortest thumb."},
      {u"showbutton1", u"bool", u"true", [](B& b, V v) { b.show_button1_ = attr::ReadBool(v); },
       [](const B& b, N n, S& s) { s.Bool(n, b.show_button1_); }, u"Has the up (left) button."},
      {u"showbutton2", u"bool", u"true", [](B& b, V v) { b.show_button2_ = attr::ReadBool(v); },
       [](const B& b, N n, S& s) { s.Bool(n, b.show_button2_); }, u"Has the down (right) button."},
      {u"autohidescroll", u"bool", u"true", [](B& b, V v) { b.auto_hide_ = attr::ReadBool(v); },
       [](const B& b, N n, S& s) { s.Bool(n, b.auto_hide_); }, u"Accepted and kept."},
      PartImageRow<kButton1, kControlStateNormal>(u"button1normalimage"),
      PartImageRow<kButton1, kControlStateHot>(u"button1hotimage"),
      PartImageRow<kButton1, kControlStatePushed>(u"button1pushedimage"),
      PartImageRow<kButton1, kControlStateDisabled>(u"button1disabledimage"),
      PartImageRow<kButton2, kControlStateNormal>(u"button2normalimage"),
      PartImageRow<kButton2, kControlStateHot>(u"button2hotimage"),
      PartImageRow<kButton2, kControlStatePushed>(u"button2pushedimage"),
      PartImageRow<kButton2, kControlStateDisabled>(u"button2disabledimage"),
      PartImageRow<kThumb, kControlStateNormal>(u"thumbnormalimage"),
      PartImageRow<kThumb, kControlStateHot>(u"thumbhotimage"),
      PartImageRow<kThumb, kControlStatePushed>(u"thumbpushedimage"),
      PartImageRow<kThumb, kControlStateDisabled>(u"thumbdisabledimage"),
      PartImageRow<kRail, kControlStateNormal>(u"railnormalimage"),
      PartImageRow<kRail, kControlStateHot>(u"railhotimage"),
      PartImageRow<kRail, kControlStatePushed>(u"railpushedimage"),
      PartImageRow<kRail, kControlStateDisabled>(u"raildisabledimage"),
      PartImageRow<kBk, kControlStateNormal>(u"bknormalimage"),
      PartImageRow<kBk, kControlStateHot>(u"bkhotimage"),
      PartImageRow<kBk, kControlStatePushed>(u"bkpushedimage"),
      PartImageRow<kBk, kControlStateDisabled>(u"bkdisabledimage"),
  };
  return kRows;
}

void ScrollBar::SetAttribute(const std::u16string& name, const std::u16string& value) {
  if (!ReadAttributeRow(AttributeTable(), *this, name, value)) Control::SetAttribute(name, value);
}

void ScrollBar::WriteAttributes(AttributeSink& sink) const {
  // The base attributes reach the sink before the bar's own.
  Control::WriteAttributes(sink);
  WriteAttributeRows(u"ScrollBar", AttributeTable(), *this, sink);
}

void ScrollBar::HandleMessage(const EventArgs& msg) {
  // The part rectangles start at 0, 0, so the mouse point is made relative to the bar before any
  // hit test. Cases that break go on to Control::HandleMessage; those that return do not.
  const UiPoint p{msg.mouse.x - GetPos().left, msg.mouse.y - GetPos().top};
  switch (msg.type) {
    case kEventMouseScrollWheel: {
      // wparam carries the wheel delta as a signed number of 120ths.
      int delta = static_cast<int>(static_cast<int64_t>(msg.wparam));
      // A positive delta scrolls towards 0.
      ScrollTo(value_ - (delta > 0 ? line_size_ : -line_size_));
      return;
    }
    case kEventMouseButtonDown:
    case kEventMouseDoubleClick: {
      if (!IsEnabled()) break;
      if (GetThumbRect().Contains(p)) {
        dragging_ = true;
        // The drag keeps its starting point and value, and each move is measured from these, so
        // rounding errors do not add up.
        drag_origin_ = horizontal_ ? p.x : p.y;
        drag_value_ = value_;
      } else if (int step = PressStep(p)) {
        ScrollTo(value_ + step);
        // Held down, the press repeats after a pause.
        repeat_step_ = step;
        repeat_point_ = p;
        repeat_started_ = false;
        if (GetWindow()) GetWindow()->SetTimer(this, kRepeatTimerId, 400);
      }
      break;
    }
    case kEventMouseMove:
      // A drag lasts while the bar holds the capture (a cancelled press ends it).
      if (dragging_ && (!GetWindow() || GetWindow()->GetCapture() != this)) dragging_ = false;
      if (dragging_) {
        // The thumb follows the mouse: its travel over the track is the range.
        UiRect thumb = GetThumbRect();
        int length = horizontal_ ? GetPos().Width() : GetPos().Height();
        int track = length - (show_button1_ ? ButtonLength() : 0) - (show_button2_ ? ButtonLength() : 0);
        int travel = track - (horizontal_ ? thumb.Width() : thumb.Height());
        // No travel means the thumb fills the track, and dividing by it would fail. With a travel
        // of 56 and a range of 100, moving 14 pixels adds 25 to the starting value.
        if (travel > 0) {
          long long moved = (horizontal_ ? p.x : p.y) - drag_origin_;
          ScrollTo(drag_value_ + static_cast<int>(moved * range_ / travel));
        }
      } else if (repeat_step_) {
        // The timer tests this point, so the repeat follows the mouse while the button is held.
        repeat_point_ = p;
      }
      break;
    case kEventMouseButtonUp:
      dragging_ = false;
      repeat_step_ = 0;
      if (GetWindow()) GetWindow()->KillTimer(this, kRepeatTimerId);
      break;
    case kEventTimer:
      if (msg.wparam != kRepeatTimerId) break;
      // Repeats while the press stays where it scrolls the same way (a track
      // press stops once the thumb reaches the mouse).
      if (repeat_step_ == 0 || PressStep(repeat_point_) != repeat_step_) {
        if (repeat_step_ == 0 && GetWindow()) GetWindow()->KillTimer(this, kRepeatTimerId);
        return;
      }
      ScrollTo(value_ + repeat_step_);
      // After the first repeat the same timer id is set again with the shorter interval; the flag
      // keeps later ticks from setting it anew.
      if (!repeat_started_ && GetWindow()) {
        repeat_started_ = true;
        GetWindow()->SetTimer(this, kRepeatTimerId, 50);
      }
      return;
    default:
      break;
  }
  Control::HandleMessage(msg);
}

void ScrollBar::PaintStatusImage(RenderContext& ctx) {
  // One state serves all the parts, and being disabled overrides hot or pushed.
  ControlStateType s = IsEnabled() ? GetState() : kControlStateDisabled;
  auto draw = [&](int part, const UiRect& r) {
    Image* img = &images_[part][s];
    // A part without an image for this state falls back to its normal one, and is not drawn if
    // that is missing too.
    if (img->GetAttribute().image_string.empty()) img = &images_[part][kControlStateNormal];
    if (!img->GetAttribute().image_string.empty())
      ctx.DrawImage(GetPos(), *img, PartModifier(r), static_cast<uint8_t>(GetAlpha()));
  };
  // Drawing order is stacking order: the background lies beneath everything, and the rail is
  // painted over the thumb in the same rectangle.
  draw(kBk, {0, 0, GetPos().Width(), GetPos().Height()});
  if (show_button1_) draw(kButton1, GetButton1Rect());
  if (show_button2_) draw(kButton2, GetButton2Rect());
  UiRect thumb = GetThumbRect();
  if (!thumb.IsEmpty()) {
    draw(kThumb, thumb);
    draw(kRail, thumb);
  }
}

}  // namespace ui
