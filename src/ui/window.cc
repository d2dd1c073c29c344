/*
 * Builds a window from its skin document and keeps the state its controls share.
 * CreateFromDocument drives the set-up: it reads the document, may wrap the root in a shadow box,
 * attaches it, runs InitWindow, sizes an "auto" root, binds the system buttons and arranges the
 * tree. SetAttribute fills the settings this relies on, and its result depends on the order of the
 * calls. The window owns the root but keeps plain pointers to controls for focus, capture and
 * option groups, so OnControlDestroyed must clear them when a control goes.
 */
#include "ui/window.h"

#include <algorithm>
#include <climits>

#include "base/file_util.h"
#include "ui/attr_read.h"
#include "ui/box.h"
#include "ui/control.h"
#include "ui/control_observer.h"
#include "ui/text_measurer.h"
#include "ui/window_builder.h"

namespace ui {
namespace {

// A function-local static exists from its first use, so a handler can be set even during static
// initialisation.
SkinMessageHandler& MessageHandler() {
  static SkinMessageHandler handler;
  return handler;
}

constexpr char16_t kDefaultShadowImage[] = u"file='../public/bk/bk_shadow.png' corner='30,30,30,30'";

// The container that draws the shadow band around a window's root.
class ShadowBox : public Box {
 public:
  std::u16string GetType() const override { return u"ShadowBox"; }
};

}  // namespace

void SetSkinMessageHandler(SkinMessageHandler handler) { MessageHandler() = std::move(handler); }

// Setting an empty handler brings back the standard error output.
void ShowSkinMessage(const std::u16string& text, const std::u16string& caption) {
  if (MessageHandler()) {
    MessageHandler()(text, caption);
    return;
  }
  base::PrintMessageLine(caption, text);
}

// Set directly rather than through SetAttribute, so that custom_shadow_image_ stays false for the
// default image.
Window::Window() { shadow_image_.SetImageString(kDefaultShadowImage); }

// option_groups_ is declared after root_ and would otherwise be destroyed first, while
// OnControlDestroyed still walks it.
Window::~Window() {
  // Controls report their destruction while the window's tables still exist.
  root_.reset();
}

Control* Window::CreateControl(const std::u16string&) { return nullptr; }

void Window::SetWindowResourcePath(const std::u16string& folder) {
  resource_path_ = folder;
  // "cef" becomes "cef/", so a file name can simply be appended. An empty folder stays empty,
  // since a lone slash would turn the name into an absolute path.
  if (!resource_path_.empty() && resource_path_.back() != u'/' && resource_path_.back() != u'\\')
    resource_path_ += u'/';
}

void Window::AddClass(const std::u16string& name, const std::u16string& attribute_list) {
  classes_[name] = attribute_list;
}

// An unknown class and a class with an empty list both give an empty string.
std::u16string Window::GetClassAttributes(const std::u16string& name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? std::u16string() : it->second;
}

namespace {
// Sizes come from documents and may be anything an int holds; the band is
// added without overflowing.
int AddClamped(int a, int b) {
  // Summed in the wider type first: INT_MAX plus a band of 28 comes back as INT_MAX instead of
  // wrapping.
  const long long sum = static_cast<long long>(a) + b;
  return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

// The band's total width and height: both sides of each axis.
UiSize BandSize(const UiRect& corner) {
  return {AddClamped(corner.left, corner.right), AddClamped(corner.top, corner.bottom)};
}
}  // namespace

// With only_non_zero a zero axis stays zero, because zero in min_info_ and max_info_ means no
// limit. With the default band of 28, a minimum of 300,0 becomes 328,0; without the switch, 0
// would become 28.
UiSize Window::AddShadowBand(UiSize size, bool only_non_zero) const {
  if (!shadow_attached_) return size;
  const UiSize band = BandSize(shadow_corner_);
  if (!only_non_zero || size.cx != 0) size.cx = AddClamped(size.cx, band.cx);
  if (!only_non_zero || size.cy != 0) size.cy = AddClamped(size.cy, band.cy);
  return size;
}

void Window::SetAttribute(const std::u16string& name, const std::u16string& value) {
  // Applied in document order: the band is added as it stands when "size",
  // "mininfo", "maxinfo" and "heightpercent" are read.
  if (name == u"size") {
    UiSize s = AddShadowBand(attr::ReadPair(value), false);
    Resize(s.cx, s.cy);
  } else if (name == u"heightpercent") {
    // The value is a fraction, not a percentage: 0.5 of the default 1040 high work area is 520,
    // and 548 once the default band is added.
    double percent = attr::ReadDouble(value);
    UiRect work = GetMonitorWorkArea();
    double h = work.Height() * percent;
    // Out-of-range fractions would make the conversion undefined.
    int height = h > 1e8 ? 100000000 : (h < -1e8 ? -100000000 : static_cast<int>(h));
    if (min_info_.cy != 0 && height < min_info_.cy) height = min_info_.cy;
    if (max_info_.cy != 0 && height > max_info_.cy) height = max_info_.cy;
    if (shadow_attached_) height = AddClamped(height, BandSize(shadow_corner_).cy);
    Resize(size_.cx, height);
  } else if (name == u"sizebox") {
    size_box_ = attr::ReadRect(value);
  } else if (name == u"caption") {
    caption_ = attr::ReadRect(value);
  } else if (name == u"textid") {
    SetTitle(GlobalManager::GetString(value));
  } else if (name == u"roundcorner") {
    round_corner_ = attr::ReadPair(value);
  } else if (name == u"mininfo") {
    min_info_ = AddShadowBand(attr::ReadPair(value), true);
  } else if (name == u"maxinfo") {
    max_info_ = AddShadowBand(attr::ReadPair(value), true);
  } else if (name == u"shadowattached") {
    shadow_attached_ = attr::ReadBool(value);
  } else if (name == u"shadowimage") {
    shadow_image_.SetImageString(value);
    // Also keeps CreateFromDocument from rounding the root's border, which it does only with the
    // default image.
    custom_shadow_image_ = true;
  } else if (name == u"shadowcorner") {
    shadow_corner_ = attr::ReadRect(value);
  } else if (name == u"alphafixcorner" || name == u"custom_shadow") {
    alpha_fix_corner_ = attr::ReadRect(value);
  }
}

bool Window::CreateFromDocument() {
  // Steps 2 to 5: the skin folder, the document path, reading, the failure message.
  SetWindowResourcePath(GetSkinFolder());
  std::u16string path = resource_path_ + GetSkinFile();
  WindowBuilder builder;
  Control* root = builder.Create(
      path, [this](const std::u16string& name) { return CreateControl(name); }, this, nullptr);
  // Failing here leaves the window without a new root, and InitWindow does not run.
  if (!root) {
    ShowSkinMessage(u"Failed to load xml file " + path, u"Skin");
    return false;
  }
  // Step 6: the shadow container around the root.
  if (shadow_attached_) {
    auto* shadow = new ShadowBox;
    shadow->SetWindow(this);
    shadow->GetLayout()->SetPadding(shadow_corner_);
    shadow->SetBkImage(shadow_image_.GetAttribute().image_string);
    int w = root->GetFixedWidth();
    int h = root->GetFixedHeight();
    const UiSize band = BandSize(shadow_corner_);
    // Only positive lengths grow by the band, so 400 becomes 428 with the default corners. Other
    // values are copied unchanged, since adding pixels to a special length such as kLengthAuto
    // would destroy its meaning.
    shadow->SetFixedWidth(w > 0 ? AddClamped(w, band.cx) : w);
    shadow->SetFixedHeight(h > 0 ? AddClamped(h, band.cy) : h);
    if (!custom_shadow_image_) root->SetBorderRound({3, 3});
    shadow->Add(root);
    root = shadow;
  }
  // Step 7: the root to the window, then the window's own set-up.
  AttachRoot(root);
  // Runs after AttachRoot so that an override can use FindControl, and before the "auto" sizing so
  // that its changes count in the estimate.
  InitWindow();
  // Step 8: an "auto" root sizes the window.
  if (root_ && (root_->GetFixedWidth() == kLengthAuto || root_->GetFixedHeight() == kLengthAuto)) {
    UiSize s = root_->EstimateSize({99999, 99999});
    // A stretched axis has no size of its own to offer, so the window keeps its current one.
    if (s.cx == kLengthStretch) s.cx = size_.cx;
    if (s.cy == kLengthStretch) s.cy = size_.cy;
    s.cx = std::max(s.cx, root_->GetMinWidth());
    // The maximum is applied after the minimum and wins when they conflict: 500 and 400 give 400.
    // A negative maximum means no limit.
    if (root_->GetMaxWidth() >= 0) s.cx = std::min(s.cx, root_->GetMaxWidth());
    s.cy = std::max(s.cy, root_->GetMinHeight());
    if (root_->GetMaxHeight() >= 0) s.cy = std::min(s.cy, root_->GetMaxHeight());
    Resize(s.cx, s.cy);
  }
  // Step 9: the buttons the window base handles itself.
  BindSystemButtons();
  ArrangeRoot();
  return true;
}

void Window::BindSystemButtons() {
  // Any control may carry these names; only the clickable kinds raise clicks.
  if (Control* close = FindControl(u"closebtn")) {
    close->AttachClick(ToWeakCallback([this](const EventArgs&) {
      Close();
      return true;
    }));
  }
  if (Control* min = FindControl(u"minbtn")) {
    min->AttachClick(ToWeakCallback([this](const EventArgs&) {
      Minimize();
      return true;
    }));
  }
  Control* max = FindControl(u"maxbtn");
  Control* restore = FindControl(u"restorebtn");
  if (max) {
    max->AttachClick(ToWeakCallback([this](const EventArgs&) {
      // Looked up again at each click instead of captured, so a button removed since then is not
      // reached through a stale pointer. The two swap only when both exist; a lone button stays
      // visible.
      Control* mx = FindControl(u"maxbtn");
      Control* rs = FindControl(u"restorebtn");
      if (mx && rs) {
        mx->SetFadeVisible(false);
        rs->SetFadeVisible(true);
      }
      Maximize();
      return true;
    }));
  }
  if (restore) {
    restore->AttachClick(ToWeakCallback([this](const EventArgs&) {
      Control* mx = FindControl(u"maxbtn");
      Control* rs = FindControl(u"restorebtn");
      if (mx && rs) {
        mx->SetFadeVisible(true);
        rs->SetFadeVisible(false);
      }
      Restore();
      return true;
    }));
  }
}

// Takes ownership and deletes the previous root. The window is set before Init so that
// initialisation can reach its services; nullptr just empties the window.
void Window::AttachRoot(Control* root) {
  root_.reset(root);
  if (!root) return;
  root->SetWindow(this);
  root->Init();
  NeedUpdate();
}

Control* Window::FindControl(const std::u16string& name) const {
  return root_ ? root_->FindControl(name, false) : nullptr;
}

void Window::ArrangeRoot() {
  if (!root_) return;
  root_->SetPos({0, 0, size_.cx, size_.cy});
  // Cleared after SetPos, so update requests raised by the placement itself do not leave the flag
  // set.
  needs_update_ = false;
}

// Any new member that holds plain control pointers must be cleared here too. Focus is dropped
// without a kill-focus event, as the control is already going.
void Window::OnControlDestroyed(Control* control) {
  NotifyControlRemoved(control);
  KillTimers(control);
  if (focus_ == control) focus_ = nullptr;
  if (capture_ == control) capture_ = nullptr;
  for (auto& [group, members] : option_groups_)
    members.erase(std::remove(members.begin(), members.end(), control), members.end());
}

void Window::NotifyControlAdded(Control* control) {
  if (control_observer_) control_observer_->OnControlAdded(control);
}

void Window::NotifyControlRemoved(Control* control) {
  if (control_observer_) control_observer_->OnControlRemoved(control);
}

void Window::NotifyControlRenamed(Control* control) {
  if (control_observer_) control_observer_->OnControlRenamed(control);
}

void Window::NotifyControlStateChanged(Control* control) {
  if (control_observer_) control_observer_->OnControlStateChanged(control);
}

// Adding an option twice has no effect, and members keep the order in which they joined.
void Window::AddOptionGroup(const std::u16string& group, Control* option) {
  auto& members = option_groups_[group];
  if (std::find(members.begin(), members.end(), option) == members.end()) members.push_back(option);
}

void Window::RemoveOptionGroup(const std::u16string& group, Control* option) {
  auto it = option_groups_.find(group);
  if (it == option_groups_.end()) return;
  auto& members = it->second;
  members.erase(std::remove(members.begin(), members.end(), option), members.end());
}

// Returns a copy, so a caller can walk it while options join or leave the group.
std::vector<Control*> Window::GetOptionGroup(const std::u16string& group) const {
  auto it = option_groups_.find(group);
  return it == option_groups_.end() ? std::vector<Control*>() : it->second;
}

void Window::Invalidate(const UiRect& rc) {
  // An empty area is replaced, not merged, or its zero corner would stretch the result to the
  // origin. Otherwise the bounding box is kept: 0,0,10,10 and 50,50,60,60 give 0,0,60,60.
  if (dirty_.IsEmpty()) {
    dirty_ = rc;
    return;
  }
  dirty_.left = std::min(dirty_.left, rc.left);
  dirty_.top = std::min(dirty_.top, rc.top);
  dirty_.right = std::max(dirty_.right, rc.right);
  dirty_.bottom = std::max(dirty_.bottom, rc.bottom);
}

void Window::SetFocus(Control* control) {
  if (focus_ == control) return;
  Control* old = focus_;
  // Changed before anyone is told, so observers and handlers already see the new focus through
  // GetFocus.
  focus_ = control;
  if (old) NotifyControlStateChanged(old);
  if (control) NotifyControlStateChanged(control);
  // Through the controls' own handling (which runs the attached handlers), so
  // that a control can act on it: a browser control gives its browser the focus.
  EventArgs args;
  if (old) {
    args.type = kEventKillFocus;
    old->HandleMessage(args);
  }
  // The kill-focus handler may have moved the focus on or destroyed this control, which clears
  // focus_. Either way the control must not be told that it has the focus.
  if (control && focus_ == control) {
    args.type = kEventSetFocus;
    control->HandleMessage(args);
  }
}

TextMeasurer* Window::GetTextMeasurer() const {
  // Chosen at each call, so a window without its own measurer follows later changes of the
  // default.
  return text_measurer_ ? text_measurer_.get() : GetDefaultTextMeasurer();
}

void Window::SetTextMeasurer(std::unique_ptr<TextMeasurer> measurer) { text_measurer_ = std::move(measurer); }

void Window::Resize(int width, int height) {
  size_ = {std::max(0, width), std::max(0, height)};
  NeedUpdate();
}

void Window::Close() {
  if (closed_) return;
  // Set before the event goes out, so a handler that calls Close again returns at once and the
  // event is sent only once.
  closed_ = true;
  if (root_) root_->SendEvent(kEventWindowClose);
}

}  // namespace ui
