/*
 * Hands window messages straight to the control's MessageHandler and compares what reaches the
 * recording browser, and the handled flag, with expected values. The modifier functions are also
 * called on their own, without a window. Both kinds of test share a simulated keyboard whose state
 * outlives a single test, so HoldKeys replaces that state as a whole and the tests leave it
 * cleared. Where a test compares the text log, it clears the log after setting focus and the other
 * conditions, because focus changes are logged there too, and sends the message last.
 */
#include "browser/controls/osr_input.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "osr_test_util.h"

namespace {

using browser_test::OsrControlTest;
using namespace ui;  // the message and key names read as on Win32

// Holds both the general keys and their left and right forms. A key that a test presses or toggles
// must be in this list, or ResetKeyState would leave it set for the next case.
constexpr unsigned kTrackedKeys[] = {VK_SHIFT,  VK_CONTROL, VK_MENU,     VK_LSHIFT, VK_RSHIFT, VK_LCONTROL,
                                     VK_RCONTROL, VK_LMENU, VK_RMENU, VK_NUMLOCK, VK_CAPITAL};

void ResetKeyState() {
  for (unsigned vk : kTrackedKeys) {
    SetKeyDown(vk, false);
    SetKeyToggled(vk, false);
  }
}

// Replaces the keyboard state instead of adding to it: a key that is not named ends up released
// and untoggled. The sided keys have to be named along with the general one, as in {VK_SHIFT,
// VK_LSHIFT} for a held left Shift.
void HoldKeys(std::initializer_list<unsigned> down, std::initializer_list<unsigned> toggled = {}) {
  ResetKeyState();
  for (unsigned vk : down)
    SetKeyDown(vk, true);
  for (unsigned vk : toggled)
    SetKeyToggled(vk, true);
}

// Puts the separator only before the second and later events, so an empty log gives "" and two
// events give, for example, "focus|down left 50,30 x1".
std::string Join(const std::vector<std::string>& events) {
  std::string out;
  for (const auto& e : events)
    out += (out.empty() ? "" : "|") + e;
  return out;
}

// Clears the keyboard on both sides of a test, so a case neither inherits keys nor passes them on,
// even when an assertion ends it early.
class OsrInputTest : public OsrControlTest {
 protected:
  void SetUp() override {
    OsrControlTest::SetUp();
    ResetKeyState();
  }
  void TearDown() override {
    ResetKeyState();
    OsrControlTest::TearDown();
  }
};

// The control lies at (100, 50)-(500, 350); (150, 80) is inside, the view
// point (50, 30). The window's client area is at (1000, 200) on the screen.
TEST_F(OsrInputTest, FilterTable) {
  // Client coordinates. The view point is the client point less the control's corner, so 150-100
  // and 80-50 give 50,30, while the outside point gives 20-100 and 20-50, the "-80,-30" expected
  // during capture.
  const LPARAM in = MakeLParam(150, 80);
  const LPARAM out = MakeLParam(20, 20);
  // The wheel distance sits in the high word and the MK_ flags in the low word, so a case can add
  // MK_SHIFT with a plain OR.
  const WPARAM wheel_up = static_cast<WPARAM>(120) << 16;
  struct Case {
    const char* name;
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
    // Capture lets moves and releases outside the control through, with negative view coordinates
    // where needed. A press outside is dropped even with capture.
    bool captured;
    bool focused;
    std::string events;  // what the engine got, '|' between events
    bool handled;
    // Presses VK_SHIFT on the simulated keyboard, apart from the MK_SHIFT flag in wparam. The
    // shifted wheel case sets both.
    bool shift = false;
    // When false, the window reports that the screen point is not over it, and the wheel message
    // is then left unhandled.
    bool on_top = true;
    // Client position the window reports for the pointer. WM_SETCURSOR carries no point in these
    // cases, so this field alone decides whether the pointer is over the control.
    UiPoint cursor{150, 80};
  };
  // Wheel messages carry screen coordinates: (1150, 280) less the client origin (1000, 200) is
  // (150, 80), which is view point 50,30, while (1020, 220) becomes (20, 20) and misses the
  // control. Shift moves the 120 from the vertical to the horizontal distance. Single presses and
  // releases are forwarded but reported as not handled; double clicks, wheel turns and keys that
  // are forwarded are reported as handled. Mouse leave is tested against its point as well, so an
  // lparam of 0 lies outside and sends nothing.
  const Case cases[] = {
      {"move inside", WM_MOUSEMOVE, 0, in, false, false, "move 50,30", false},
      {"move outside", WM_MOUSEMOVE, 0, out, false, false, "", false},
      {"move outside while captured", WM_MOUSEMOVE, MK_LBUTTON, out, true, false, "move -80,-30", false},
      {"left press inside focuses", WM_LBUTTONDOWN, MK_LBUTTON, in, false, false, "focus|down left 50,30 x1", false},
      {"left press inside, focused", WM_LBUTTONDOWN, MK_LBUTTON, in, false, true, "down left 50,30 x1", false},
      {"right press inside", WM_RBUTTONDOWN, MK_RBUTTON, in, false, true, "down right 50,30 x1", false},
      {"middle press inside", WM_MBUTTONDOWN, MK_MBUTTON, in, false, true, "down middle 50,30 x1", false},
      {"press outside", WM_LBUTTONDOWN, MK_LBUTTON, out, true, false, "", false},
      {"left release inside", WM_LBUTTONUP, 0, in, false, true, "up left 50,30 x1", false},
      {"right release at the view point", WM_RBUTTONUP, 0, in, false, true, "up right 50,30 x1", false},
      {"release outside while captured", WM_MBUTTONUP, 0, out, true, true, "up middle -80,-30 x1", false},
      {"release outside", WM_LBUTTONUP, 0, out, false, true, "", false},
      {"left double click", WM_LBUTTONDBLCLK, MK_LBUTTON, in, false, true, "down left 50,30 x2", true},
      {"right double click is a left one", WM_RBUTTONDBLCLK, MK_RBUTTON, in, false, true, "down left 50,30 x2", true},
      {"middle double click is a left one", WM_MBUTTONDBLCLK, MK_MBUTTON, in, false, true, "down left 50,30 x2", true},
      {"double click outside", WM_LBUTTONDBLCLK, MK_LBUTTON, out, false, true, "", false},
      {"wheel", WM_MOUSEWHEEL, wheel_up, MakeLParam(1150, 280), false, false, "wheel 50,30 0,120", true},
      {"wheel with shift", WM_MOUSEWHEEL, wheel_up | MK_SHIFT, MakeLParam(1150, 280), false, false,
       "wheel 50,30 120,0", true, true},
      {"wheel over a window above", WM_MOUSEWHEEL, wheel_up, MakeLParam(1150, 280), false, false, "", false, false,
       false},
      {"wheel outside the control", WM_MOUSEWHEEL, wheel_up, MakeLParam(1020, 220), false, false, "", false},
      {"mouse leave inside", WM_MOUSELEAVE, 0, in, false, false, "leave 50,30", true},
      {"mouse leave at the origin", WM_MOUSELEAVE, 0, 0, false, false, "", false},
      {"cancel mode", WM_CANCELMODE, 0, 0, false, false, "capture lost", true},
      {"capture changed", WM_CAPTURECHANGED, 0, 0, false, false, "capture lost", true},
      {"cursor over the control", WM_SETCURSOR, 0, 0, false, false, "", true},
      {"cursor elsewhere", WM_SETCURSOR, 0, 0, false, false, "", false, false, true, {20, 20}},
      {"key down, focused", WM_KEYDOWN, 'A', 1, false, true, "key 0 65", true},
      {"key down, not focused", WM_KEYDOWN, 'A', 1, false, false, "", false},
      {"key up", WM_KEYUP, 'A', 1, false, true, "key 2 65", true},
      {"character", WM_CHAR, 'a', 1, false, true, "key 3 97", true},
      {"system key down", WM_SYSKEYDOWN, VK_MENU, 1, false, true, "key 0 18 sys", true},
      {"system key up", WM_SYSKEYUP, VK_MENU, 1, false, true, "key 2 18 sys", true},
      {"system character", WM_SYSCHAR, 'x', 1, false, true, "key 3 120 sys", true},
      {"a message not in the table", WM_TIMER, 1, 0, false, true, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->captured = c.captured;
    window->on_top = c.on_top;
    window->cursor = c.cursor;
    // The window is shared by all the cases, so calls recorded for an earlier one would spoil the
    // count checked below.
    window->default_procs.clear();
    // Focus has to be set before the log is cleared, or the resulting focus or blur event would
    // show up in the comparison.
    window->SetFocus(c.focused ? control : nullptr);
    HoldKeys(c.shift ? std::initializer_list<unsigned>{VK_SHIFT} : std::initializer_list<unsigned>{});
    browser->events.clear();
    // Starts from the opposite of the expected answer, so the check fails if the handler leaves
    // the flag untouched, whichever value is expected.
    bool handled = !c.handled;
    control->MessageHandler(c.msg, c.wparam, c.lparam, handled);
    EXPECT_EQ(Join(browser->events), c.events);
    EXPECT_EQ(handled, c.handled);
    // A handled WM_SETCURSOR must have gone through DefWindowProc exactly once; one that is not
    // handled must not have called it from the control.
    if (c.msg == WM_SETCURSOR) {
      EXPECT_EQ(window->default_procs.size(), c.handled ? 1u : 0u);
    }
    // The empty log singles out the press outside, which must not be expected to take the focus.
    if (c.msg == WM_LBUTTONDOWN && !c.events.empty()) {
      EXPECT_TRUE(control->IsFocused());
    }
  }
}

// Uses messages that would be forwarded in the normal state, at a point inside the control and
// with the focus set, so the state under test is the only reason for silence. Each state is undone
// before the next one is entered, so none hides the effect of another.
TEST_F(OsrInputTest, AHiddenDisabledOrBrowserlessControlForwardsNothing) {
  window->SetFocus(control);
  browser->events.clear();
  const UINT messages[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_MOUSELEAVE, WM_CANCELMODE, WM_KEYDOWN};
  auto expect_nothing = [&](const char* state) {
    SCOPED_TRACE(state);
    // Changing the state may itself log events such as a blur or a repaint request. Only what the
    // messages cause is of interest.
    browser->events.clear();
    for (UINT msg : messages) {
      // Set to true each time, so the handler has to write false itself.
      bool handled = true;
      control->MessageHandler(msg, 0, MakeLParam(150, 80), handled);
      EXPECT_FALSE(handled) << msg;
    }
    EXPECT_EQ(Join(browser->events), "");
  };
  control->SetInternVisible(false);
  expect_nothing("inside a hidden box");
  control->SetInternVisible(true);
  control->SetEnabled(false);
  expect_nothing("disabled");
  control->SetEnabled(true);
  control->SetVisible(false);
  expect_nothing("hidden");

  // This control was never attached to a window or given a browser, and must still answer a press
  // without using either.
  comp::CefControl browserless;
  bool handled = true;
  browserless.MessageHandler(WM_LBUTTONDOWN, 0, MakeLParam(1, 1), handled);
  EXPECT_FALSE(handled);
}

TEST_F(OsrInputTest, MouseEventsCarryTheMouseModifiers) {
  window->SetFocus(control);
  // Alt and Caps Lock come from the keyboard state, Shift and the left button from wparam.
  // VK_SHIFT is not held here, so the expected Shift flag can only have come from the message.
  HoldKeys({VK_MENU}, {VK_CAPITAL});
  browser->modifiers.clear();
  bool handled = false;
  control->MessageHandler(WM_MOUSEMOVE, MK_SHIFT | MK_LBUTTON, MakeLParam(150, 80), handled);
  // Ends the test if nothing or too much was recorded, before element 0 is read.
  ASSERT_EQ(browser->modifiers.size(), 1u);
  EXPECT_EQ(browser->modifiers[0], engine::kEventFlagShiftDown | engine::kEventFlagLeftMouseButton |
                                       engine::kEventFlagAltDown | engine::kEventFlagCapsLockOn);
}

TEST(OsrModifiers, MouseModifiersFlagTable) {
  struct Case {
    WPARAM wparam;
    std::initializer_list<unsigned> down;
    std::initializer_list<unsigned> toggled;
    uint32_t expected;
  };
  // Each flag is tried alone first and all of them together last, which would show one flag
  // overwriting another. A row of {} for both key lists means that wparam is the only source.
  const Case cases[] = {
      {0, {}, {}, 0},
      {MK_SHIFT, {}, {}, engine::kEventFlagShiftDown},
      {MK_CONTROL, {}, {}, engine::kEventFlagControlDown},
      {0, {VK_MENU}, {}, engine::kEventFlagAltDown},
      {MK_LBUTTON, {}, {}, engine::kEventFlagLeftMouseButton},
      {MK_MBUTTON, {}, {}, engine::kEventFlagMiddleMouseButton},
      {MK_RBUTTON, {}, {}, engine::kEventFlagRightMouseButton},
      {0, {}, {VK_NUMLOCK}, engine::kEventFlagNumLockOn},
      {0, {}, {VK_CAPITAL}, engine::kEventFlagCapsLockOn},
      // Shift and Control come from the message, not the key state.
      {0, {VK_SHIFT, VK_CONTROL}, {}, 0},
      {MK_SHIFT | MK_CONTROL | MK_LBUTTON | MK_RBUTTON | MK_MBUTTON, {VK_MENU}, {VK_NUMLOCK, VK_CAPITAL},
       engine::kEventFlagShiftDown | engine::kEventFlagControlDown | engine::kEventFlagAltDown |
           engine::kEventFlagLeftMouseButton | engine::kEventFlagMiddleMouseButton |
           engine::kEventFlagRightMouseButton | engine::kEventFlagNumLockOn | engine::kEventFlagCapsLockOn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "wparam " << c.wparam << " expected " << c.expected);
    HoldKeys(c.down, c.toggled);
    EXPECT_EQ(comp::MouseModifiers(c.wparam), c.expected);
  }
  // There is no fixture here to clear the keyboard afterwards.
  ResetKeyState();
}

TEST(OsrModifiers, KeyboardModifiersFlagTable) {
  // The extended bit tells apart keys that share a code, but in opposite senses: with it, Enter is
  // the numeric pad's; without it, arrows, Insert, Delete and Page Up are the numeric pad's.
  constexpr LPARAM ext = kKeyExtendedBit;
  constexpr uint32_t pad = engine::kEventFlagIsKeyPad;
  constexpr uint32_t left = engine::kEventFlagIsLeft;
  constexpr uint32_t right = engine::kEventFlagIsRight;
  constexpr uint32_t shift = engine::kEventFlagShiftDown;
  constexpr uint32_t ctrl = engine::kEventFlagControlDown;
  constexpr uint32_t alt = engine::kEventFlagAltDown;
  struct Case {
    const char* name;
    WPARAM vk;
    LPARAM lparam;
    std::initializer_list<unsigned> down;
    std::initializer_list<unsigned> toggled;
    uint32_t expected;
  };
  // The side of Shift follows the sided keys held: left wins when both are down, and with neither
  // down there is no side flag at all. The Windows keys get their side from the key code alone,
  // with no key held. Digits and operators of the pad have codes of their own and count as pad
  // keys whatever the extended bit, but VK_SEPARATOR gets no pad flag.
  const Case cases[] = {
      {"plain letter", 'A', 1, {}, {}, 0},
      {"shift held", 'A', 1, {VK_SHIFT}, {}, shift},
      {"control held", 'A', 1, {VK_CONTROL}, {}, ctrl},
      {"alt held", 'A', 1, {VK_MENU}, {}, alt},
      {"locks", 'A', 1, {}, {VK_NUMLOCK, VK_CAPITAL}, engine::kEventFlagNumLockOn | engine::kEventFlagCapsLockOn},
      {"main Enter", VK_RETURN, 1, {}, {}, 0},
      {"numpad Enter", VK_RETURN, 1 | ext, {}, {}, pad},
      {"arrow of the arrow block", VK_LEFT, 1 | ext, {}, {}, 0},
      {"arrow of the numeric pad", VK_LEFT, 1, {}, {}, pad},
      {"Page Up of the numeric pad", VK_PRIOR, 1, {}, {}, pad},
      {"Down of the numeric pad", VK_DOWN, 1, {}, {}, pad},
      {"Insert of the block", VK_INSERT, 1 | ext, {}, {}, 0},
      {"Delete of the numeric pad", VK_DELETE, 1, {}, {}, pad},
      {"Clear", VK_CLEAR, 1, {}, {}, pad},
      {"numpad 0", VK_NUMPAD0, 1, {}, {}, pad},
      {"numpad 9", VK_NUMPAD0 + 9, 1, {}, {}, pad},
      {"numpad *", VK_MULTIPLY, 1, {}, {}, pad},
      {"numpad +", VK_ADD, 1, {}, {}, pad},
      {"numpad -", VK_SUBTRACT, 1, {}, {}, pad},
      {"numpad .", VK_DECIMAL, 1, {}, {}, pad},
      {"numpad /", VK_DIVIDE, 1 | ext, {}, {}, pad},
      {"Num Lock", VK_NUMLOCK, 1 | ext, {}, {}, pad},
      {"separator", VK_SEPARATOR, 1, {}, {}, 0},
      {"left Shift", VK_SHIFT, 1, {VK_SHIFT, VK_LSHIFT}, {}, shift | left},
      {"right Shift", VK_SHIFT, 1, {VK_SHIFT, VK_RSHIFT}, {}, shift | right},
      {"both Shifts: left", VK_SHIFT, 1, {VK_SHIFT, VK_LSHIFT, VK_RSHIFT}, {}, shift | left},
      {"Shift released", VK_SHIFT, 1, {}, {}, 0},
      {"left Control", VK_CONTROL, 1, {VK_CONTROL, VK_LCONTROL}, {}, ctrl | left},
      {"right Control", VK_CONTROL, 1 | ext, {VK_CONTROL, VK_RCONTROL}, {}, ctrl | right},
      {"left Alt", VK_MENU, 1, {VK_MENU, VK_LMENU}, {}, alt | left},
      {"right Alt", VK_MENU, 1 | ext, {VK_MENU, VK_RMENU}, {}, alt | right},
      {"left Windows key", VK_LWIN, 1 | ext, {}, {}, left},
      {"right Windows key", VK_RWIN, 1 | ext, {}, {}, right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HoldKeys(c.down, c.toggled);
    EXPECT_EQ(comp::KeyboardModifiers(c.vk, c.lparam), c.expected);
  }
  ResetKeyState();
}

TEST_F(OsrInputTest, KeyEventsCarryTheKeyAndItsMessageParameters) {
  window->SetFocus(control);
  HoldKeys({VK_CONTROL});
  // Repeat count 1 in the low word, scan code 0x1C from bit 16 up, and the extended bit, which
  // makes this Enter a pad key.
  const LPARAM lparam = 1 | (0x1C << 16) | kKeyExtendedBit;  // numpad Enter
  bool handled = false;
  control->MessageHandler(WM_KEYDOWN, VK_RETURN, lparam, handled);
  ASSERT_EQ(browser->keys.size(), 1u);
  const engine::KeyEvent& key = browser->keys[0];
  EXPECT_EQ(key.type, engine::KeyEventType::kRawKeyDown);
  EXPECT_EQ(key.windows_key_code, VK_RETURN);
  // The native code is the complete lparam, not just the scan code within it.
  EXPECT_EQ(key.native_key_code, static_cast<int>(lparam));
  EXPECT_FALSE(key.is_system_key);
  EXPECT_EQ(key.modifiers, engine::kEventFlagControlDown | engine::kEventFlagIsKeyPad);
  // A raw key down carries no character; the text arrives with a separate character message.
  EXPECT_EQ(key.character, 0);
}

}  // namespace
