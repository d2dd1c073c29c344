#include "ui/control.h"

#include <algorithm>

#include "skin/global_manager.h"
#include "ui/attr_read.h"
#include "ui/attribute_sink.h"
#include "ui/box.h"
#include "ui/render_context.h"
#include "ui/window.h"

namespace ui {
namespace {

constexpr std::array<std::u16string_view, kAnimationCount> kAnimationNames = {
    u"fadealpha",          u"fadehot",             u"fadewidth",         u"fadeheight",
    u"fadeinoutxfromleft", u"fadeinoutxfromright", u"fadeinoutyfromtop", u"fadeinoutyfrombottom",
};

constexpr std::array<std::u16string_view, 4> kStateNames = {u"normal", u"hot", u"pushed", u"disabled"};

std::u16string ReplaceAll(std::u16string s, std::u16string_view from, std::u16string_view to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::u16string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
  return s;
}

bool EqualsIgnoreCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

Control::Control() = default;

Control::~Control() {
  if (window_) window_->OnControlDestroyed(this);
}

void Control::SetWindow(Window* window) { window_ = window; }

int Control::GetDepth() const {
  int depth = 0;
  for (const Box* p = parent_; p; p = p->GetParent()) ++depth;
  return depth;
}

void Control::Init() {
  if (inited_) return;
  inited_ = true;
  DoInit();
  InitChildren();
}

Control* Control::FindControl(const std::u16string& name, bool ignore_case) {
  if (ignore_case ? EqualsIgnoreCase(name_, name) : name_ == name) return this;
  return nullptr;
}

// ---- Attributes -------------------------------------------------------------

void Control::SetAttribute(const std::u16string& name, const std::u16string& value) {
  // Layout.
  if (name == u"width") {
    SetFixedWidth(attr::ReadLength(value));
  } else if (name == u"height") {
    SetFixedHeight(attr::ReadLength(value));
  } else if (name == u"minwidth") {
    SetMinWidth(attr::ReadInt(value));
  } else if (name == u"minheight") {
    SetMinHeight(attr::ReadInt(value));
  } else if (name == u"maxwidth") {
    SetMaxWidth(attr::ReadLength(value));
  } else if (name == u"maxheight") {
    SetMaxHeight(attr::ReadLength(value));
  } else if (name == u"margin") {
    SetMargin(attr::ReadRect(value));
  } else if (name == u"halign") {
    if (value == u"left") SetHorAlignType(kHorAlignLeft);
    else if (value == u"center") SetHorAlignType(kHorAlignCenter);
    else if (value == u"right") SetHorAlignType(kHorAlignRight);
  } else if (name == u"valign") {
    if (value == u"top") SetVerAlignType(kVerAlignTop);
    else if (value == u"center") SetVerAlignType(kVerAlignCenter);
    else if (value == u"bottom") SetVerAlignType(kVerAlignBottom);
  } else if (name == u"float") {
    SetFloat(attr::ReadBool(value));
  } else if (name == u"renderoffset") {
    UiSize p = attr::ReadPair(value);
    render_offset_ = {p.cx, p.cy};
    Invalidate();
  }
  // Appearance.
  else if (name == u"bkcolor") {
    SetBkColor(attr::TrimLeft(value));
  } else if (name == u"bkcolor1") {
    bk_color1_ = attr::TrimLeft(value);
    Invalidate();
  } else if (name == u"bkimage") {
    SetBkImage(value);
  } else if (name == u"normalcolor") {
    SetStateColor(kControlStateNormal, value);
  } else if (name == u"hotcolor") {
    SetStateColor(kControlStateHot, value);
  } else if (name == u"pushedcolor") {
    SetStateColor(kControlStatePushed, value);
  } else if (name == u"disabledcolor") {
    SetStateColor(kControlStateDisabled, value);
  } else if (name == u"normalimage") {
    SetStateImage(kControlStateNormal, value);
  } else if (name == u"hotimage") {
    SetStateImage(kControlStateHot, value);
  } else if (name == u"pushedimage") {
    SetStateImage(kControlStatePushed, value);
  } else if (name == u"disabledimage") {
    SetStateImage(kControlStateDisabled, value);
  } else if (name == u"forenormalimage") {
    SetForeStateImage(kControlStateNormal, value);
  } else if (name == u"forehotimage") {
    SetForeStateImage(kControlStateHot, value);
  } else if (name == u"forepushedimage") {
    SetForeStateImage(kControlStatePushed, value);
  } else if (name == u"foredisabledimage") {
    SetForeStateImage(kControlStateDisabled, value);
  } else if (name == u"bordercolor") {
    border_color_ = value;
    Invalidate();
  } else if (name == u"bordersize") {
    if (value.find(u',') == std::u16string::npos) {
      border_size_ = attr::ReadInt(value);
      border_sizes_ = {};
    } else {
      border_sizes_ = attr::ReadRect(value);
    }
    Invalidate();
  } else if (name == u"leftbordersize") {
    border_sizes_.left = attr::ReadInt(value);
    Invalidate();
  } else if (name == u"topbordersize") {
    border_sizes_.top = attr::ReadInt(value);
    Invalidate();
  } else if (name == u"rightbordersize") {
    border_sizes_.right = attr::ReadInt(value);
    Invalidate();
  } else if (name == u"bottombordersize") {
    border_sizes_.bottom = attr::ReadInt(value);
    Invalidate();
  } else if (name == u"borderround") {
    SetBorderRound(attr::ReadPair(value));
  } else if (name == u"alpha") {
    SetAlpha(attr::ReadInt(value));
  } else if (name == u"state") {
    for (size_t i = 0; i < kStateNames.size(); ++i)
      if (value == kStateNames[i]) SetState(static_cast<ControlStateType>(i));
  } else if (name == u"cursortype") {
    if (value == u"arrow") cursor_ = kCursorArrow;
    else if (value == u"hand") cursor_ = kCursorHand;
    else if (value == u"ibeam") cursor_ = kCursorHandIbeam;
  } else if (name == u"cache") {
    use_cache_ = attr::ReadBool(value);
  }
  // Behaviour and identity.
  else if (name == u"name") {
    SetName(value);
  } else if (name == u"class") {
    SetClass(value);
  } else if (name == u"visible") {
    SetVisible(attr::ReadBool(value));
  } else if (name == u"fadevisible") {
    SetFadeVisible(attr::ReadBool(value));
  } else if (name == u"enabled") {
    SetEnabled(attr::ReadBool(value));
  } else if (name == u"mouse") {
    SetMouseEnabled(attr::ReadBool(value));
  } else if (name == u"keyboard") {
    keyboard_enabled_ = attr::ReadBool(value);
  } else if (name == u"receivepointer") {
    SetReceivePointerMsg(attr::ReadBool(value));
  } else if (name == u"nofocus") {
    SetNoFocus();  // by presence: the value is not read
  } else if (name == u"menu") {
    menu_ = attr::ReadBool(value);
  } else if (name == u"tooltiptext") {
    SetToolTipText(value);
  } else if (name == u"tooltiptextid") {
    tooltip_text_id_ = value;
  } else if (name == u"dataid") {
    SetDataID(value);
  } else {
    for (size_t i = 0; i < kAnimationNames.size(); ++i) {
      if (name == kAnimationNames[i]) {
        animations_[i] = attr::ReadBool(value);
        return;
      }
    }
    // Unknown names are ignored.
  }
}

void Control::ApplyAttributeList(const std::u16string& list) {
  // A class or list that names itself again, directly or through others,
  // would otherwise never end.
  if (attribute_list_depth_ >= kMaxAttributeListNesting) return;
  ++attribute_list_depth_;
  ui::ApplyAttributeList(list, [this](const std::u16string& n, const std::u16string& v) { SetAttribute(n, v); });
  --attribute_list_depth_;
}

void Control::SetClass(const std::u16string& classes) {
  class_ = classes;
  // Same guard as ApplyAttributeList: a class may name classes again.
  if (attribute_list_depth_ >= kMaxAttributeListNesting) return;
  ++attribute_list_depth_;
  GlobalManager::ApplyClasses(classes, window_ ? &window_->GetClasses() : nullptr,
                              [this](const std::u16string& n, const std::u16string& v) { SetAttribute(n, v); });
  --attribute_list_depth_;
}

void Control::WriteAttributes(AttributeSink& sink) const {
  sink.Text(u"name", name_);
  sink.Text(u"class", class_);
  sink.Length(u"width", fixed_width_);
  sink.Length(u"height", fixed_height_);
  sink.Int(u"minwidth", min_width_);
  sink.Int(u"minheight", min_height_);
  sink.Length(u"maxwidth", max_width_);
  sink.Length(u"maxheight", max_height_);
  sink.Rect(u"margin", margin_);
  static constexpr std::u16string_view kHor[] = {u"left", u"center", u"right"};
  static constexpr std::u16string_view kVer[] = {u"top", u"center", u"bottom"};
  sink.Text(u"halign", std::u16string(kHor[halign_]));
  sink.Text(u"valign", std::u16string(kVer[valign_]));
  sink.Bool(u"float", float_);
  sink.Pair(u"renderoffset", render_offset_.x, render_offset_.y);
  sink.Text(u"bkcolor", bk_color_);
  sink.Text(u"bkcolor1", bk_color1_);
  sink.Image(u"bkimage", bk_image_);
  sink.Text(u"normalcolor", state_colors_[kControlStateNormal]);
  sink.Text(u"hotcolor", state_colors_[kControlStateHot]);
  sink.Text(u"pushedcolor", state_colors_[kControlStatePushed]);
  sink.Text(u"disabledcolor", state_colors_[kControlStateDisabled]);
  WriteStateImages(sink);
  sink.Text(u"bordercolor", border_color_);
  sink.Int(u"bordersize", border_size_);
  sink.Int(u"leftbordersize", border_sizes_.left);
  sink.Int(u"topbordersize", border_sizes_.top);
  sink.Int(u"rightbordersize", border_sizes_.right);
  sink.Int(u"bottombordersize", border_sizes_.bottom);
  sink.Pair(u"borderround", border_round_.cx, border_round_.cy);
  sink.Int(u"alpha", alpha_);
  sink.Text(u"state", std::u16string(kStateNames[state_]));
  static constexpr std::u16string_view kCursor[] = {u"arrow", u"hand", u"ibeam"};
  sink.Text(u"cursortype", std::u16string(kCursor[cursor_]));
  sink.Bool(u"cache", use_cache_);
  sink.Bool(u"visible", visible_);
  sink.Bool(u"fadevisible", visible_);
  sink.Bool(u"enabled", enabled_);
  sink.Bool(u"mouse", mouse_enabled_);
  sink.Bool(u"keyboard", keyboard_enabled_);
  sink.Bool(u"receivepointer", receive_pointer_);
  sink.Bool(u"nofocus", no_focus_);
  sink.Bool(u"menu", menu_);
  sink.Text(u"tooltiptext", tooltip_text_);
  sink.Text(u"tooltiptextid", tooltip_text_id_);
  sink.Text(u"dataid", data_id_);
  for (size_t i = 0; i < kAnimationNames.size(); ++i) sink.Bool(kAnimationNames[i], animations_[i]);
}

void Control::WriteStateImages(AttributeSink& sink) const {
  static constexpr std::u16string_view kImages[] = {u"normalimage", u"hotimage", u"pushedimage",
                                                    u"disabledimage"};
  static constexpr std::u16string_view kFore[] = {u"forenormalimage", u"forehotimage",
                                                  u"forepushedimage", u"foredisabledimage"};
  for (int i = 0; i < 4; ++i) sink.Image(kImages[i], state_images_[i]);
  for (int i = 0; i < 4; ++i) sink.Image(kFore[i], fore_images_[i]);
}

// ---- Setters ------------------------------------------------------------------

void Control::SetFixedWidth(int width) {
  if (width < 0 && width != kLengthStretch && width != kLengthAuto) return;
  if (fixed_width_ == width) return;
  fixed_width_ = width;
  Arrange();
}

void Control::SetFixedHeight(int height) {
  if (height < 0 && height != kLengthStretch && height != kLengthAuto) return;
  if (fixed_height_ == height) return;
  fixed_height_ = height;
  Arrange();
}

void Control::SetMinWidth(int w) {
  if (w < 0 || min_width_ == w) return;
  min_width_ = w;
  Arrange();
}

void Control::SetMinHeight(int h) {
  if (h < 0 || min_height_ == h) return;
  min_height_ = h;
  Arrange();
}

void Control::SetMaxWidth(int w) {
  if (max_width_ == w) return;
  max_width_ = w;
  Arrange();
}

void Control::SetMaxHeight(int h) {
  if (max_height_ == h) return;
  max_height_ = h;
  Arrange();
}

void Control::SetMargin(const UiRect& margin) {
  if (margin_ == margin) return;
  margin_ = margin;
  Arrange();
}

void Control::SetHorAlignType(HorAlignType a) {
  if (halign_ == a) return;
  halign_ = a;
  Arrange();
}

void Control::SetVerAlignType(VerAlignType a) {
  if (valign_ == a) return;
  valign_ = a;
  Arrange();
}

void Control::SetFloat(bool f) {
  if (float_ == f) return;
  float_ = f;
  Arrange();
}

void Control::SetBkColor(const std::u16string& color) {
  if (bk_color_ == color) return;
  bk_color_ = color;
  Invalidate();
}

void Control::SetBkImage(const std::u16string& image) {
  if (bk_image_.GetAttribute().image_string == image) return;
  bk_image_.SetImageString(image);
  if (fixed_width_ == kLengthAuto || fixed_height_ == kLengthAuto) Arrange();
  Invalidate();
}

void Control::SetStateColor(ControlStateType state, const std::u16string& color) {
  if (state == kControlStateHot) animations_[kAnimationHot] = true;
  if (state_colors_[state] == color) return;
  state_colors_[state] = color;
  Invalidate();
}

void Control::SetStateImage(ControlStateType state, const std::u16string& image) {
  if (state == kControlStateHot) animations_[kAnimationHot] = true;
  state_images_[state].SetImageString(image);
  Invalidate();
}

void Control::SetForeStateImage(ControlStateType state, const std::u16string& image) {
  if (state == kControlStateHot) animations_[kAnimationHot] = true;
  fore_images_[state].SetImageString(image);
  Invalidate();
}

void Control::SetBorderRound(UiSize round) {
  border_round_ = round;
  Invalidate();
}

void Control::SetAlpha(int alpha) {
  alpha_ = std::clamp(alpha, 0, 255);
  Invalidate();
}

void Control::SetState(ControlStateType state) {
  if (state == kControlStateNormal) hot_alpha_ = 0;
  else if (state == kControlStateHot) hot_alpha_ = 255;
  state_ = state;
  Invalidate();
}

void Control::SetVisible(bool visible) {
  if (fading_visible_) StopVisibleFade();
  if (visible_ == visible) return;
  visible_ = visible;
  if (!visible && window_ && IsFocused()) window_->SetFocus(nullptr);
  Arrange();
}

void Control::SetFadeVisible(bool visible) {
  bool animated = false;
  for (int type = 0; type < kAnimationCount; ++type)
    if (type != kAnimationHot && animations_[type]) animated = true;
  if (!animated || !window_ || visible == (visible_ && !fade_hiding_)) {
    SetVisible(visible);
    return;
  }
  int level = visible_ ? fade_level_ : 0;
  SetVisible(true);  // stops a running fade; this one continues from its level
  if (!window_->SetTimer(this, kVisibleFadeTimerId, kFadeFrameMs)) {
    SetVisible(visible);
    return;
  }
  fading_visible_ = true;
  fade_hiding_ = !visible;
  fade_level_ = level;
  Invalidate();
}

void Control::StopVisibleFade() {
  fading_visible_ = false;
  fade_hiding_ = false;
  fade_level_ = 255;
  if (window_) window_->KillTimer(this, kVisibleFadeTimerId);
  Invalidate();
}

void Control::StepVisibleFade() {
  if (!fading_visible_) {
    if (window_) window_->KillTimer(this, kVisibleFadeTimerId);
    return;
  }
  fade_level_ = std::clamp(fade_level_ + (fade_hiding_ ? -kFadeStep : kFadeStep), 0, 255);
  Invalidate();
  if (fade_hiding_ && fade_level_ == 0) {
    StopVisibleFade();
    SetVisible(false);
  } else if (!fade_hiding_ && fade_level_ == 255) {
    StopVisibleFade();
  }
}

void Control::StartHotFade() {
  int target = state_ == kControlStateHot ? 255 : 0;
  if (hot_alpha_ == target) {
    if (window_) window_->KillTimer(this, kHotFadeTimerId);
    return;
  }
  if (!animations_[kAnimationHot] || !window_ || !window_->SetTimer(this, kHotFadeTimerId, kFadeFrameMs))
    hot_alpha_ = target;
  Invalidate();
}

void Control::StepHotFade() {
  // Only the normal and hot states fade; any other state ends the fade.
  int target = state_ == kControlStateHot ? 255 : state_ == kControlStateNormal ? 0 : hot_alpha_;
  if (hot_alpha_ < target) hot_alpha_ = std::min(target, hot_alpha_ + kFadeStep);
  else if (hot_alpha_ > target) hot_alpha_ = std::max(target, hot_alpha_ - kFadeStep);
  if (hot_alpha_ == target && window_) window_->KillTimer(this, kHotFadeTimerId);
  Invalidate();
}

void Control::SetEnabled(bool enabled) {
  enabled_ = enabled;
  SetState(enabled ? kControlStateNormal : kControlStateDisabled);
}

std::u16string Control::GetToolTipText() const {
  if (!tooltip_text_.empty()) return tooltip_text_;
  return GlobalManager::GetString(tooltip_text_id_);
}

void Control::SetToolTipText(const std::u16string& text) {
  tooltip_text_ = ReplaceAll(text, u"<n>", u"\r\n");
}

bool Control::IsFocused() const { return window_ && window_->GetFocus() == this; }

void Control::SetFocus() {
  if (no_focus_ || !window_) return;
  window_->SetFocus(this);
}

// ---- Layout -------------------------------------------------------------------

int Control::ClampWidth(int w) const {
  if (max_width_ >= 0 && w > max_width_) w = max_width_;
  if (min_width_ >= 0 && w < min_width_) w = min_width_;
  return std::max(w, 0);
}

int Control::ClampHeight(int h) const {
  if (max_height_ >= 0 && h > max_height_) h = max_height_;
  if (min_height_ >= 0 && h < min_height_) h = min_height_;
  return std::max(h, 0);
}

UiSize Control::EstimateSize(UiSize available) {
  UiSize size{fixed_width_, fixed_height_};
  if (size.cx == kLengthAuto || size.cy == kLengthAuto) {
    // Content is measured against the fixed side when there is one.
    UiSize avail = available;
    if (fixed_width_ >= 0) avail.cx = fixed_width_;
    if (fixed_height_ >= 0) avail.cy = fixed_height_;
    UiSize content = EstimateContentSize(avail);
    if (size.cx == kLengthAuto) size.cx = content.cx;
    if (size.cy == kLengthAuto) size.cy = content.cy;
  }
  if (size.cx != kLengthStretch) size.cx = ClampWidth(size.cx);
  if (size.cy != kLengthStretch) size.cy = ClampHeight(size.cy);
  return size;
}

UiSize Control::EstimateContentSize(UiSize) {
  // A plain control's content is its background image: the part it shows
  // ("source") or the whole image.
  const ImageAttribute& a = bk_image_.GetAttribute();
  if (a.image_string.empty()) return {0, 0};
  if (!ImageAttribute::IsUnset(a.source)) return {a.source.right - a.source.left, a.source.bottom - a.source.top};
  if (!bk_image_.LoadImage(window_ ? window_->GetWindowResourcePath() : std::u16string())) return {0, 0};
  return {bk_image_.GetImageInfo()->GetWidth(), bk_image_.GetImageInfo()->GetHeight()};
}

void Control::SetPos(const UiRect& rc) {
  UiRect r = rc;
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  rect_ = r;
  needs_arrange_ = false;
}

void Control::Arrange() {
  needs_arrange_ = true;
  for (Box* p = parent_; p; p = p->GetParent()) p->needs_arrange_ = true;
  if (window_) window_->NeedUpdate();
}

void Control::Invalidate() {
  if (window_) window_->Invalidate(rect_);
}

// ---- Events -------------------------------------------------------------------

void Control::AttachEvent(EventType type, EventCallback callback) {
  events_[type].push_back(std::move(callback));
}

void Control::AttachBubbledEvent(EventType type, EventCallback callback) {
  bubbled_events_[type].push_back(std::move(callback));
}

void Control::DetachEvent(EventType type) { events_.erase(type); }

bool Control::SendEvent(EventType type, uint64_t wparam, int64_t lparam) {
  EventArgs args;
  args.type = type;
  args.wparam = wparam;
  args.lparam = lparam;
  return SendEvent(args);
}

namespace {
// Runs the handlers of one table for the event and for kEventAll; a handler
// may attach more handlers while running, so the lists are copied first. A
// handler may also delete the sender (alive) or the table's owner (owner).
bool RunHandlers(const std::map<EventType, std::vector<EventCallback>>& table, const EventArgs& args,
                 const std::weak_ptr<base::WeakFlag>& alive, const std::weak_ptr<base::WeakFlag>& owner) {
  for (EventType key : {args.type, kEventAll}) {
    if (alive.expired() || owner.expired()) return false;
    auto it = table.find(key);
    if (it == table.end()) continue;
    std::vector<EventCallback> handlers = it->second;
    for (const EventCallback& h : handlers) {
      if (h && !h(args)) return false;
      if (alive.expired()) return false;
    }
  }
  return true;
}
}  // namespace

bool Control::SendEvent(EventArgs args) {
  if (args.type == kEventNone) return true;
  args.sender = this;
  auto alive = GetWeakFlag();
  if (!RunHandlers(events_, args, alive, alive)) return false;
  if (!RunHandlers(bubbled_events_, args, alive, alive)) return false;
  for (Box* p = parent_; p; p = p->GetParent()) {
    if (!RunHandlers(p->bubbled_events_, args, alive, p->GetWeakFlag())) return false;
    if (alive.expired()) return false;
  }
  return true;
}

void Control::HandleMessage(const EventArgs& msg) {
  switch (msg.type) {
    case kEventTimer:
      if (msg.wparam == kHotFadeTimerId) return StepHotFade();
      if (msg.wparam == kVisibleFadeTimerId) return StepVisibleFade();
      if (msg.wparam >= kKitTimerBase) return;  // a kit timer of a kind that did not take it
      break;
    case kEventMouseEnter:
      if (IsClickable() && state_ != kControlStatePushed) {
        int level = hot_alpha_;
        SetState(kControlStateHot);
        hot_alpha_ = level;
        StartHotFade();
      }
      break;
    case kEventMouseLeave:
      if (IsEnabled()) {
        int level = hot_alpha_;
        SetState(kControlStateNormal);
        hot_alpha_ = level;
        StartHotFade();
      }
      break;
    case kEventMouseButtonDown:
      if (IsClickable()) SetState(kControlStatePushed);
      break;
    case kEventMouseButtonUp:
      if (IsEnabled()) SetState(rect_.Contains(msg.mouse) ? kControlStateHot : kControlStateNormal);
      break;
    case kEventMouseMenu:
      if (!menu_) return;  // the context-menu event only when "menu" is on
      break;
    default:
      break;
  }
  EventArgs args = msg;
  SendEvent(args);
}

// ---- Painting -----------------------------------------------------------------

uint32_t Control::ResolveColor(const std::u16string& name) {
  return name.empty() ? 0 : GlobalManager::GetTextColor(name);
}

void Control::PaintAnimated(RenderContext& ctx, const UiRect& paint) {
  if (!fading_visible_ || fade_level_ >= 255) return Paint(ctx, paint);
  if (fade_level_ <= 0) return;
  // The part still hidden: what "fadewidth"/"fadeheight" cut off and how far
  // a slide has yet to travel.
  const int w = rect_.Width(), h = rect_.Height();
  const int hidden_w = w - w * fade_level_ / 255, hidden_h = h - h * fade_level_ / 255;
  UiRect clip = rect_;
  if (animations_[kAnimationWidth]) clip.right -= hidden_w;
  if (animations_[kAnimationHeight]) clip.bottom -= hidden_h;
  UiPoint offset;
  if (animations_[kAnimationInoutXFromLeft]) offset.x = -hidden_w;
  if (animations_[kAnimationInoutXFromRight]) offset.x = hidden_w;
  if (animations_[kAnimationInoutYFromTop]) offset.y = -hidden_h;
  if (animations_[kAnimationInoutYFromBottom]) offset.y = hidden_h;
  uint8_t alpha = animations_[kAnimationAlpha] ? static_cast<uint8_t>(fade_level_) : 255;
  ctx.PushClip(clip);
  ctx.PushLayer(alpha, offset);
  Paint(ctx, paint);
  ctx.PopLayer();
  ctx.PopClip();
}

void Control::Paint(RenderContext& ctx, const UiRect& paint) {
  if (!visible_ || alpha_ == 0) return;
  UiRect r = rect_;
  if (r.right <= paint.left || r.left >= paint.right || r.bottom <= paint.top || r.top >= paint.bottom)
    return;
  // "borderround" rounds the control's own painting, not only its border.
  const bool rounded = border_round_.cx > 0 && border_round_.cy > 0;
  if (rounded) ctx.PushRoundClip(rect_, border_round_);
  PaintBkColor(ctx);
  PaintBkImage(ctx);
  PaintStatusColor(ctx);
  PaintStatusImage(ctx);
  PaintText(ctx);
  PaintBorder(ctx);
  if (rounded) ctx.PopClip();
}

void Control::PaintBkColor(RenderContext& ctx) {
  uint32_t top = ResolveColor(bk_color_);
  if (!bk_color1_.empty()) {
    ctx.FillGradient(rect_, top, ResolveColor(bk_color1_));
  } else if (top != 0) {
    ctx.FillRect(rect_, top);
  }
}

void Control::PaintBkImage(RenderContext& ctx) {
  if (!bk_image_.GetAttribute().image_string.empty()) ctx.DrawImage(rect_, bk_image_, {}, static_cast<uint8_t>(alpha_));
}

namespace {
// argb with its opacity scaled by level (0 to 255).
uint32_t ScaleAlpha(uint32_t argb, int level) {
  uint32_t a = (argb >> 24) * static_cast<uint32_t>(std::clamp(level, 0, 255)) / 255;
  return (a << 24) | (argb & 0xFFFFFF);
}
}  // namespace

void Control::PaintStatusColor(RenderContext& ctx) {
  // Between normal and hot while the hot fade runs: the hot colour over the
  // normal one, as opaque as the fade level.
  if ((state_ == kControlStateNormal && hot_alpha_ > 0) || (state_ == kControlStateHot && hot_alpha_ < 255)) {
    if (uint32_t n = ResolveColor(state_colors_[kControlStateNormal])) ctx.FillRect(rect_, n);
    if (uint32_t h = ResolveColor(state_colors_[kControlStateHot]); h && hot_alpha_ > 0)
      ctx.FillRect(rect_, ScaleAlpha(h, hot_alpha_));
    return;
  }
  uint32_t c = ResolveColor(state_colors_[state_]);
  if (c != 0) ctx.FillRect(rect_, c);
}

void Control::PaintStatusImage(RenderContext& ctx) {
  Image& hot = state_images_[kControlStateHot];
  if (((state_ == kControlStateNormal && hot_alpha_ > 0) || (state_ == kControlStateHot && hot_alpha_ < 255)) &&
      !hot.GetAttribute().image_string.empty()) {
    // The hot fade: the hot image over the normal one, as opaque as the level.
    Image& normal = state_images_[kControlStateNormal];
    if (!normal.GetAttribute().image_string.empty()) ctx.DrawImage(rect_, normal, {}, static_cast<uint8_t>(alpha_));
    if (hot_alpha_ > 0) ctx.DrawImage(rect_, hot, {}, static_cast<uint8_t>(alpha_ * hot_alpha_ / 255));
    Image& fore = fore_images_[state_];
    if (!fore.GetAttribute().image_string.empty()) ctx.DrawImage(rect_, fore, {}, static_cast<uint8_t>(alpha_));
    return;
  }
  Image& img = state_images_[state_];
  if (!img.GetAttribute().image_string.empty()) ctx.DrawImage(rect_, img, {}, static_cast<uint8_t>(alpha_));
  else if (!state_images_[kControlStateNormal].GetAttribute().image_string.empty())
    ctx.DrawImage(rect_, state_images_[kControlStateNormal], {}, static_cast<uint8_t>(alpha_));
  Image& fore = fore_images_[state_];
  if (!fore.GetAttribute().image_string.empty()) ctx.DrawImage(rect_, fore, {}, static_cast<uint8_t>(alpha_));
}

void Control::PaintBorder(RenderContext& ctx) {
  uint32_t c = ResolveColor(border_color_);
  if (c == 0) return;
  const UiRect& s = border_sizes_;
  if (s.left > 0 || s.top > 0 || s.right > 0 || s.bottom > 0) {
    // Only the per-side lines.
    if (s.left > 0) ctx.FillRect({rect_.left, rect_.top, rect_.left + s.left, rect_.bottom}, c);
    if (s.top > 0) ctx.FillRect({rect_.left, rect_.top, rect_.right, rect_.top + s.top}, c);
    if (s.right > 0) ctx.FillRect({rect_.right - s.right, rect_.top, rect_.right, rect_.bottom}, c);
    if (s.bottom > 0) ctx.FillRect({rect_.left, rect_.bottom - s.bottom, rect_.right, rect_.bottom}, c);
  } else if (border_size_ > 0) {
    if (border_round_.cx > 0 || border_round_.cy > 0)
      ctx.DrawRoundRect(rect_, border_round_, border_size_, c);
    else
      ctx.DrawRect(rect_, border_size_, c);
  }
}

}  // namespace ui
