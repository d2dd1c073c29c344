// Hot fades and show/hide fades on a window whose timers the test fires by
// hand, and what happens without timers (the final state at once).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

#include "ui/box.h"
#include "ui/control.h"
#include "ui/event.h"
#include "ui/window.h"

namespace ui {
namespace {

// Timers are recorded; Fire delivers one tick to every running timer.
class TimerWindow : public Window {
 public:
  // A timer is known by its control and id, so setting a running one again only changes its
  // interval. Returning true tells the control that ticks will come.
  bool SetTimer(Control* c, unsigned id, unsigned ms) override {
    timers[{c, id}] = ms;
    return true;
  }
  void KillTimer(Control* c, unsigned id) override { timers.erase({c, id}); }
  void KillTimers(Control* c) override {
    ++kill_all_calls;
    // Erasing makes the iterator invalid, so the loop goes on from the one erase returns.
    for (auto it = timers.begin(); it != timers.end();) it = it->first.first == c ? timers.erase(it) : std::next(it);
  }
  // Walks a copy, because a handler may start or end timers while it runs. A timer ended earlier
  // in the same pass is skipped, since its control may be gone; one started during the pass gets
  // its first tick on the next call.
  void Fire() {
    auto now = timers;
    for (const auto& [key, ms] : now) {
      if (!timers.count(key)) continue;
      EventArgs e;
      e.type = kEventTimer;
      e.wparam = key.second;
      key.first->HandleMessage(e);
    }
  }
  // Ticks until no timer runs; false if they never stop.
  bool FireUntilIdle(int limit = 100) {
    // The limit turns a fade that never ends into a failed test instead of a hang.
    for (int i = 0; i < limit && !timers.empty(); ++i) Fire();
    return timers.empty();
  }

  std::map<std::pair<Control*, unsigned>, unsigned> timers;
  int kill_all_calls = 0;
};

EventArgs Mouse(EventType type) {
  EventArgs e;
  e.type = type;
  return e;
}

TEST(HotFade, FadesInOnEnterAndOutOnLeave) {
  TimerWindow w;
  auto* c = new Control;
  c->SetAttribute(u"hotcolor", u"blue");  // switches the hot fade on
  w.AttachRoot(c);
  c->HandleMessage(Mouse(kEventMouseEnter));
  // The state changes at once; only the level waits for the ticks.
  EXPECT_EQ(c->GetState(), kControlStateHot);
  EXPECT_EQ(c->GetHotAlpha(), 0);
  w.Fire();
  int first = c->GetHotAlpha();
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 255);
  ASSERT_TRUE(w.FireUntilIdle());
  EXPECT_EQ(c->GetHotAlpha(), 255);
  // Leaving halfway through the way back starts from where the level is.
  c->HandleMessage(Mouse(kEventMouseLeave));
  // A single tick takes the level just below 255, so the mouse comes back while the fade out is
  // still running.
  w.Fire();
  EXPECT_LT(c->GetHotAlpha(), 255);
  c->HandleMessage(Mouse(kEventMouseEnter));
  ASSERT_TRUE(w.FireUntilIdle());
  EXPECT_EQ(c->GetHotAlpha(), 255);
  c->HandleMessage(Mouse(kEventMouseLeave));
  ASSERT_TRUE(w.FireUntilIdle());
  EXPECT_EQ(c->GetHotAlpha(), 0);
  EXPECT_EQ(c->GetState(), kControlStateNormal);
}

TEST(HotFade, WithoutFadeOrTimerTheStateShowsAtOnce) {
  struct Case {
    const char* name;
    bool fade;
    bool timers;
  } cases[] = {{"fade off", false, true}, {"no timers", true, false}};
  for (const Case& k : cases) {
    TimerWindow timer_window;
    Window plain;
    // Both windows exist in each case and the reference picks the one to use. A plain Window gives
    // no timer here, so the level has to jump to its end.
    Window& w = k.timers ? static_cast<Window&>(timer_window) : plain;
    auto* c = new Control;
    if (k.fade) c->SetAttribute(u"hotimage", u"hot.png");
    w.AttachRoot(c);
    c->HandleMessage(Mouse(kEventMouseEnter));
    EXPECT_EQ(c->GetHotAlpha(), 255) << k.name;
    EXPECT_TRUE(timer_window.timers.empty()) << k.name;
    c->HandleMessage(Mouse(kEventMouseLeave));
    EXPECT_EQ(c->GetHotAlpha(), 0) << k.name;
  }
}

TEST(HotFade, StateAttributeStillSetsTheLevelAtOnce) {
  TimerWindow w;
  auto* c = new Control;
  c->SetAttribute(u"hotcolor", u"blue");
  w.AttachRoot(c);
  // Setting the attribute skips the fade even though the hot fade is on and the window has timers.
  c->SetAttribute(u"state", u"hot");
  EXPECT_EQ(c->GetHotAlpha(), 255);
  c->SetAttribute(u"state", u"normal");
  EXPECT_EQ(c->GetHotAlpha(), 0);
}

TEST(VisibleFade, HidesAfterTheFadeAndShowsFromNothing) {
  TimerWindow w;
  auto* root = new Box;
  auto* c = new Control;
  c->SetAttribute(u"fadealpha", u"true");
  root->Add(c);
  w.AttachRoot(root);
  c->SetFadeVisible(false);
  EXPECT_TRUE(c->IsVisible());  // still fading out
  w.Fire();
  EXPECT_LT(c->GetFadeLevel(), 255);
  EXPECT_GT(c->GetFadeLevel(), 0);
  ASSERT_TRUE(w.FireUntilIdle());
  EXPECT_FALSE(c->IsVisible());
  // The level returns to 255 once the control is hidden, so that a later plain SetVisible(true)
  // would not show it faded out.
  EXPECT_EQ(c->GetFadeLevel(), 255);
  c->SetFadeVisible(true);
  EXPECT_TRUE(c->IsVisible());
  // Showing turns the control visible first and then raises the level from 0, the reverse of
  // hiding, where visibility goes last.
  EXPECT_EQ(c->GetFadeLevel(), 0);
  ASSERT_TRUE(w.FireUntilIdle());
  EXPECT_EQ(c->GetFadeLevel(), 255);
}

TEST(VisibleFade, PlainVisibleEndsARunningFade) {
  TimerWindow w;
  auto* c = new Control;
  c->SetAttribute(u"fadewidth", u"true");
  w.AttachRoot(c);
  c->SetFadeVisible(false);
  w.Fire();
  // The fade out is under way and would end by hiding the control. SetVisible has to end its timer
  // and restore the full level, or the next ticks would hide it again.
  c->SetVisible(true);
  EXPECT_TRUE(w.timers.empty());
  EXPECT_EQ(c->GetFadeLevel(), 255);
  EXPECT_TRUE(c->IsVisible());
}

TEST(VisibleFade, WithoutAnAnimationOrTimerTheChangeIsImmediate) {
  struct Case {
    const char* name;
    const char16_t* animation;
    bool timers;
  } cases[] = {{"no animation", nullptr, true},
               {"only the hot fade", u"fadehot", true},
               {"no timers", u"fadealpha", false}};
  for (const Case& k : cases) {
    TimerWindow timer_window;
    Window plain;
    Window& w = k.timers ? static_cast<Window&>(timer_window) : plain;
    auto* c = new Control;
    if (k.animation) c->SetAttribute(k.animation, u"true");
    w.AttachRoot(c);
    c->SetFadeVisible(false);
    EXPECT_FALSE(c->IsVisible()) << k.name;
    EXPECT_TRUE(timer_window.timers.empty()) << k.name;
  }
}

TEST(ControlTimers, ADestroyedControlsTimersEnd) {
  TimerWindow w;
  auto* root = new Box;
  auto* c = new Control;
  c->SetAttribute(u"hotcolor", u"blue");
  root->Add(c);
  w.AttachRoot(root);
  c->HandleMessage(Mouse(kEventMouseEnter));
  ASSERT_EQ(w.timers.size(), 1u);
  // Removing the control destroys it. Its timers are keyed by its address, so one left running
  // would deliver its tick to a deleted control.
  root->Remove(c);
  EXPECT_TRUE(w.timers.empty());
  EXPECT_GE(w.kill_all_calls, 1);
}

TEST(ControlTimers, KitTimerIdsAreNotRaisedAsEvents) {
  Window w;
  auto* c = new Control;
  w.AttachRoot(c);
  int raised = 0;
  c->AttachEvent(kEventTimer, [&](const EventArgs&) { return ++raised, true; });
  EventArgs e;
  e.type = kEventTimer;
  // The hot fade's own tick is used up by the control and never reaches the handler; of the two
  // messages sent, only the one with id 7 is counted.
  e.wparam = Control::kHotFadeTimerId;
  c->HandleMessage(e);
  e.wparam = 7;  // a control's own timer
  c->HandleMessage(e);
  EXPECT_EQ(raised, 1);
}

}  // namespace
}  // namespace ui
