/*
 * Turns mouse and keyboard input into control events: a point is hit-tested down the control tree,
 * while keys go to the control the window has focused. The hot and the pushed control are
 * remembered between calls with their weak flags, so one that an event handler destroyed reads
 * back as null. A left press stores the pushed control and takes the capture; until release or
 * cancel, moves go to that control alone as long as it lives.
 */
#include "ui/window_input.h"

#include <vector>

#include "ui/box.h"
#include "ui/control.h"
#include "ui/window.h"

namespace ui {
namespace {

// Depth-first, children drawn later (on top) first.
Control* FindAt(Control* control, UiPoint p) {
  if (!control || !control->IsVisible() || !control->GetPos().Contains(p)) return nullptr;
  // A part the control reports at the point wins at once, before its children and its own mouse
  // setting are looked at.
  if (Control* part = control->FindPartAt(p)) return part;
  if (auto* box = dynamic_cast<Box*>(control); box && box->IsMouseChildEnabled()) {
    const auto& items = box->GetItems();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
      if (Control* hit = FindAt(*it, p)) return hit;
  }
  // A control that takes no mouse input gives null here, so the caller's loop goes on to the
  // siblings beneath it.
  return control->IsMouseEnabled() ? control : nullptr;
}

EventArgs MouseArgs(EventType type, UiPoint p, int64_t modifiers = 0) {
  EventArgs a;
  a.type = type;
  a.mouse = p;
  a.lparam = modifiers;
  return a;
}

// Keyboard events go to the focused control, and only while it is enabled.
void SendToFocus(Window* window, const EventArgs& a) {
  Control* focus = window->GetFocus();
  if (!focus || !focus->IsEnabled()) return;
  focus->HandleMessage(a);
}

}  // namespace

void WindowInput::Tracked::Set(Control* c) {
  control = c;
  alive = c ? c->GetWeakFlag() : std::weak_ptr<base::WeakFlag>();
}

Control* WindowInput::GetHot() const { return hot_.Get(); }
Control* WindowInput::GetPushed() const { return pushed_.Get(); }

Control* WindowInput::FindControlAt(UiPoint p) const {
  // A pending layout is done first; otherwise the hit test would use outdated positions.
  if (window_->IsUpdateNeeded()) window_->ArrangeRoot();
  return FindAt(window_->GetRoot(), p);
}

void WindowInput::SetHot(Control* control, UiPoint p) {
  Control* old = hot_.Get();
  if (old == control) return;
  // Stored before the leave event goes out, so a handler asking for the hot control already sees
  // the new one.
  hot_.Set(control);
  if (old) old->HandleMessage(MouseArgs(kEventMouseLeave, p));
  // The leave handler may have removed the new control.
  if (control && hot_.Get() == control) control->HandleMessage(MouseArgs(kEventMouseEnter, p));
}

void WindowInput::MouseMove(UiPoint p) {
  last_point_ = p;
  Control* pushed = pushed_.Get();
  Control* hit = FindControlAt(p);
  // While a control holds the capture only it is hot, and only while the mouse is on it.
  if (pushed) {
    SetHot(hit == pushed ? pushed : nullptr, p);
    // Read again because the enter or leave handlers may have destroyed the pushed control.
    if (Control* still = pushed_.Get()) still->HandleMessage(MouseArgs(kEventMouseMove, p));
    return;
  }
  SetHot(hit, p);
  if (Control* hot = hot_.Get()) hot->HandleMessage(MouseArgs(kEventMouseMove, p));
}

void WindowInput::MouseLeave() {
  if (pushed_.Get()) return;  // the capture keeps the mouse
  SetHot(nullptr, last_point_);
}

void WindowInput::MouseDown(UiPoint p, Button button, bool double_click, int64_t modifiers) {
  last_point_ = p;
  Control* hit = FindControlAt(p);
  if (!hit) {
    window_->SetFocus(nullptr);
    return;
  }
  if (button != kLeft) {
    if (button == kRight && hit->IsEnabled()) {
      // The button-down handler may delete the control, so the flag is taken first and checked
      // before the menu event.
      auto alive = hit->GetWeakFlag();
      hit->HandleMessage(MouseArgs(kEventMouseRightButtonDown, p));
      if (!alive.expired() && hit->IsContextMenuUsed()) hit->HandleMessage(MouseArgs(kEventMouseMenu, p));
    }
    return;
  }
  if (!hit->IsEnabled()) return;
  SetHot(hit, p);
  if (!hit->IsNoFocus() && hit->IsKeyboardEnabled()) hit->SetFocus();
  pushed_.Set(hit);
  window_->SetCapture(hit);
  hit->HandleMessage(MouseArgs(double_click ? kEventMouseDoubleClick : kEventMouseButtonDown, p, modifiers));
}

void WindowInput::MouseUp(UiPoint p, Button button) {
  last_point_ = p;
  if (button != kLeft) return;
  Control* pushed = pushed_.Get();
  // Cleared before the capture is released and the event sent, so a nested call finds no press
  // left to end.
  pushed_.Set(nullptr);
  window_->ReleaseCapture();
  if (pushed) pushed->HandleMessage(MouseArgs(kEventMouseButtonUp, p));
  // The control under the mouse becomes hot again.
  SetHot(FindControlAt(p), p);
}

void WindowInput::MouseWheel(UiPoint p, int delta) {
  Control* target = FindControlAt(p);
  // Items of a list scroll their list.
  for (Control* c = target; c; c = c->GetParent()) {
    if (c->TakesWheel()) {
      target = c;
      break;
    }
  }
  if (!target) return;
  EventArgs a = MouseArgs(kEventMouseScrollWheel, p);
  // A negative delta is sign-extended: -120 is stored as 0xFFFFFFFFFFFFFF88 and reads back as -120
  // through a signed cast.
  a.wparam = static_cast<uint64_t>(static_cast<int64_t>(delta));
  target->HandleMessage(a);
}

void WindowInput::KeyDown(unsigned key, int64_t modifiers) {
  EventArgs a;
  a.type = kEventKeyDown;
  a.wparam = key;
  a.lparam = modifiers;
  SendToFocus(window_, a);
}

void WindowInput::KeyUp(unsigned key, int64_t modifiers) {
  EventArgs a;
  a.type = kEventKeyUp;
  a.wparam = key;
  a.lparam = modifiers;
  SendToFocus(window_, a);
}

void WindowInput::Char(char16_t ch) {
  EventArgs a;
  a.type = kEventChar;
  a.ch = ch;
  a.wparam = ch;
  SendToFocus(window_, a);
}

void WindowInput::CancelMode() {
  Control* pushed = pushed_.Get();
  pushed_.Set(nullptr);
  window_->ReleaseCapture();
  // No button-up event is sent, so a broken press does not end as a click.
  if (pushed && pushed->IsEnabled()) pushed->SetState(kControlStateNormal);
  SetHot(nullptr, last_point_);
}

}  // namespace ui
