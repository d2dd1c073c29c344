// A list's scroll bar under the mouse: thumb drags, end buttons, track pages
// and the held-press repeat, through the window's input routing.

#include "ui/controls/scroll_bar.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "ui/controls/list_box.h"
#include "ui_test_util.h"
#include "ui/window_input.h"

namespace ui {
namespace {

// A 100x200 list of ten 50-pixel items (500 high: range 300) with a 16-pixel
// vertical bar whose end buttons are 16 long; the track is 168 long.
class ListWindow : public Window {
 public:
  ListWindow() {
    SetAttribute(u"shadowattached", u"false");
    list = new ListBox(std::make_unique<VLayout>(), u"VListBox");
    list->SetAttribute(u"vscrollbar", u"true");
    for (int i = 0; i < 10; ++i) {
      auto* item = new Control;
      item->SetFixedHeight(50);
      list->Add(item);
    }
    AttachRoot(list);
    Resize(100, 200);
    ArrangeRoot();
    bar = list->GetVerticalScrollBar();
  }
  bool SetTimer(Control* c, unsigned id, unsigned ms) override {
    timers[{c, id}] = ms;
    return true;
  }
  void KillTimer(Control* c, unsigned id) override { timers.erase({c, id}); }
  void Tick() {
    auto now = timers;
    for (const auto& [key, ms] : now) {
      EventArgs e;
      e.type = kEventTimer;
      e.wparam = key.second;
      key.first->HandleMessage(e);
    }
  }
  // Window point of a point relative to the bar.
  UiPoint At(int x, int y) const { return {bar->GetPos().left + x, bar->GetPos().top + y}; }

  ListBox* list;
  ScrollBar* bar;
  std::map<std::pair<Control*, unsigned>, unsigned> timers;
};

TEST(ScrollBarInput, TheBarIsThereWithTheExpectedRange) {
  ListWindow w;
  ASSERT_NE(w.bar, nullptr);
  ASSERT_TRUE(w.bar->IsVisible());
  EXPECT_EQ(w.bar->GetScrollRange(), 300);
  EXPECT_EQ(w.bar->GetPos().Height(), 200);
}

TEST(ScrollBarInput, DraggingTheThumbScrollsTheList) {
  struct Case {
    int dy;
    int expected;
  } cases[] = {{0, 0}, {10, -1}, {500, 300}, {-50, 0}};
  for (const Case& k : cases) {
    ListWindow w;
    UiRect thumb = w.bar->GetThumbRect();
    int travel = 168 - thumb.Height();
    ASSERT_GT(travel, 0);
    WindowInput input(&w);
    UiPoint start = w.At(8, thumb.top + 2);
    input.MouseDown(start, WindowInput::kLeft, false);
    EXPECT_TRUE(w.bar->IsDraggingThumb());
    input.MouseMove({start.x, start.y + k.dy});
    // Moving off the bar sideways keeps dragging: the bar holds the capture.
    input.MouseMove({start.x - 60, start.y + k.dy});
    input.MouseUp({start.x - 60, start.y + k.dy}, WindowInput::kLeft);
    int expected = k.expected >= 0 ? k.expected : 10 * 300 / travel;
    EXPECT_EQ(w.bar->GetScrollPos(), expected) << k.dy;
    EXPECT_EQ(w.list->GetScrollPos().cy, expected) << k.dy;
    EXPECT_FALSE(w.bar->IsDraggingThumb());
  }
}

TEST(ScrollBarInput, EndButtonsStepALineAndTheTrackAPage) {
  struct Case {
    int start;
    UiPoint press;  // relative to the bar
    int expected;
  } cases[] = {
      {0, {8, 195}, 8},       // button 2: a line down
      {100, {8, 4}, 92},      // button 1: a line up
      {0, {8, 4}, 0},         // already at the top
      {0, {8, 150}, 192},     // the track below the thumb: a page (200 - 8)
      {300, {8, 20}, 108},    // the track above the thumb: a page up
  };
  for (const Case& k : cases) {
    ListWindow w;
    w.list->SetScrollPos({0, k.start});
    WindowInput input(&w);
    input.MouseDown(w.At(k.press.x, k.press.y), WindowInput::kLeft, false);
    input.MouseUp(w.At(k.press.x, k.press.y), WindowInput::kLeft);
    EXPECT_EQ(w.list->GetScrollPos().cy, k.expected) << k.press.y;
    EXPECT_TRUE(w.timers.empty()) << "the repeat ends with the release";
  }
}

TEST(ScrollBarInput, AHeldButtonRepeats) {
  ListWindow w;
  WindowInput input(&w);
  input.MouseDown(w.At(8, 195), WindowInput::kLeft, false);
  EXPECT_EQ(w.list->GetScrollPos().cy, 8);
  ASSERT_EQ(w.timers.size(), 1u);
  w.Tick();
  w.Tick();
  EXPECT_EQ(w.list->GetScrollPos().cy, 24);
  input.MouseUp(w.At(8, 195), WindowInput::kLeft);
  w.Tick();
  EXPECT_EQ(w.list->GetScrollPos().cy, 24);
}

TEST(ScrollBarInput, AHeldTrackPressStopsAtTheMouse) {
  ListWindow w;
  WindowInput input(&w);
  input.MouseDown(w.At(8, 120), WindowInput::kLeft, false);
  for (int i = 0; i < 10; ++i) w.Tick();
  // The thumb has come to the mouse (or the end) and no longer moves away from it.
  UiRect thumb = w.bar->GetThumbRect();
  EXPECT_LE(thumb.top, 120);
  input.MouseUp(w.At(8, 120), WindowInput::kLeft);
}

TEST(ScrollBarInput, ACancelledDragEnds) {
  ListWindow w;
  WindowInput input(&w);
  UiRect thumb = w.bar->GetThumbRect();
  UiPoint start = w.At(8, thumb.top + 2);
  input.MouseDown(start, WindowInput::kLeft, false);
  input.CancelMode();
  // Hovering the bar afterwards does not scroll.
  input.MouseMove({start.x, start.y + 40});
  EXPECT_EQ(w.list->GetScrollPos().cy, 0);
}

}  // namespace
}  // namespace ui
