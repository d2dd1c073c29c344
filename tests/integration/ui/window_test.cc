// Kit windows built from documents on a real X server.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "integration/ui/window_test_util.h"
#include "ui/control.h"
#include "ui/controls/label.h"
#include "ui/controls/rich_edit.h"

namespace ui::test {
namespace {

// Builds kit windows from this document on a real X server and checks dragging, sizing, messages,
// keys, closing, full screen and painting. TestWindow records the messages and clicks that reach
// it, and KitWindowTest shows one such window per test and closes it afterwards; tests of creation
// or closing make their own. Window state such as GetWindowRect changes at once, while the
// server's view, posted messages and painting follow as the loop turns, so those are polled with
// RunUntil. The kit deletes a window object after its window is destroyed, so code after a close
// works with the handle.
constexpr char kDocument[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window shadowattached="false" size="400,300" caption="0,0,0,40" sizebox="4,4,4,4">
  <VBox name="root" bkcolor="bk_caption">
    <HBox name="caption" height="40" padding="10,0,4,0">
      <Label name="title" text="Kit window" font="system_bold_14" normaltextcolor="white" valign="center"/>
      <Control/>
      <Button name="maxbtn" width="30" height="30" valign="center" text="+" normaltextcolor="white"/>
      <Button name="restorebtn" width="30" height="30" valign="center" text="-" normaltextcolor="white" visible="false"/>
      <Button name="closebtn" width="30" height="30" valign="center" text="x" normaltextcolor="white"/>
    </HBox>
    <Button name="btn_ok" width="120" height="36" margin="40,40,0,0" text="OK" class="btn_gold"/>
    <Option name="opt_a" group="g" text="A" width="60" height="24" margin="40,10,0,0" selectedtextcolor="gold"/>
    <Option name="opt_b" group="g" text="B" width="60" height="24" margin="40,4,0,0" selectedtextcolor="gold"/>
    <RichEdit name="edit" width="200" height="28" margin="40,10,0,0" bkcolor="white" multiline="false"/>
  </VBox>
</Window>
)";

// A message as it reached the window. The values are plain copies: an lparam that carried a
// pointer must not be followed later, since HandleMessage may already have deleted what it pointed
// to.
struct Message {
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
};

// Raised by the TestWindow destructor, subclasses included. It runs on across tests, so a test
// compares it with a value read at its own start.
int g_deleted = 0;

// Window under test that logs what reaches it. Messages are stored before the kit handles them,
// clicks are stored by control name, and the counters show how often a hook took something.
class TestWindow : public WindowImplBase {
 public:
  explicit TestWindow(std::string file = "window.xml") : file_(std::move(file)) {}
  ~TestWindow() override { ++g_deleted; }
  std::u16string GetWindowClassName() const override { return u"KitTestWindow"; }
  std::u16string GetSkinFolder() override { return u"test"; }
  std::u16string GetSkinFile() override { return base::UTF8ToUTF16(file_); }
  // Listens at the root, so one handler catches clicks that bubble up from the controls below; the
  // sender is still the control that was clicked.
  void InitWindow() override {
    GetRoot()->AttachBubbledEvent(kEventClick, [this](const EventArgs& e) {
      clicks.push_back(base::UTF16ToUTF8(e.sender->GetName()));
      return true;
    });
  }
  // Takes F11, which is VK_F1 + 10, whatever the modifiers, and M when Ctrl is the sole modifier;
  // with Ctrl+Shift the comparison fails. Returning false leaves the key to the normal handling.
  bool OnAcceleratorKey(unsigned vk, int64_t modifiers) override {
    if (vk != VK_F1 + 10 && !(vk == 'M' && modifiers == kModifierControl)) return false;
    ++accelerators;
    return true;
  }
  // Records first and then passes the message on. For WM_USER + 100 the lparam is a heap string
  // whose ownership came with the message: it is copied and deleted here, so a second delivery of
  // the same message would free it twice.
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override {
    messages.push_back({msg, wparam, lparam});
    if (msg == WM_USER + 100 && lparam) {
      posted_text = *reinterpret_cast<std::u16string*>(lparam);
      delete reinterpret_cast<std::u16string*>(lparam);
      ++posted_count;
    }
    return WindowImplBase::HandleMessage(msg, wparam, lparam);
  }
  // Searches from the newest entry back and returns null when there is no match. The pointer goes
  // into the messages vector, so it is good until the next message is recorded or the log is
  // cleared.
  const Message* Last(UINT msg) const {
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
      if (it->msg == msg) return &*it;
    return nullptr;
  }

  std::vector<Message> messages;
  std::vector<std::string> clicks;
  std::u16string posted_text;
  int posted_count = 0;
  int accelerators = 0;  // F11 and Ctrl+M taken by OnAcceleratorKey

 private:
  std::string file_;
};

class KitWindowTest : public WindowTest {
 protected:
  // The document must exist before Create reads it. The wait for a first paint means the tests
  // start from a window that is on screen and laid out.
  void SetUp() override {
    WriteDocument("window.xml", kDocument);
    window_ = new TestWindow;
    handle_ = window_->Create(nullptr, u"KitTestWindow", WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, false);
    ASSERT_NE(handle_, nullptr);
    window_->CenterWindow();
    window_->ShowWindow(true, true);
    ASSERT_TRUE(RunUntil([&] { return window_->GetPaintCount() > 0; })) << "the window never painted";
  }
  void TearDown() override {
    // Some tests close the window themselves, and the kit then deletes the object; the handle
    // lookup keeps window_ from being used after that.
    if (WindowImplBase::FromHandle(handle_)) {
      window_->Close(0);
      RunUntil([&] { return !WindowImplBase::FromHandle(handle_); });
      RunFor(20);
    }
  }
  // Gives the middle of a control in client coordinates, the ones SendPointer takes. A missing
  // name records a failure and returns a default point, so the caller goes on. Ask again after a
  // layout change, since positions move.
  UiPoint CenterOf(const char* name) {
    Control* c = window_->FindControl(base::UTF8ToUTF16(name));
    EXPECT_NE(c, nullptr) << name;
    if (!c) return {};
    return {(c->GetPos().left + c->GetPos().right) / 2, (c->GetPos().top + c->GetPos().bottom) / 2};
  }

  TestWindow* window_ = nullptr;
  WindowHandle handle_ = nullptr;
};

TEST_F(KitWindowTest, ShowsWithTheDocumentSizeCentredOnTheWorkArea) {
  UiRect work = window_->GetMonitorWorkArea();
  // Half of the space left over goes before the window: in a work area of 1024x768 at 0,0 it
  // starts at (1024-400)/2=312 and (768-300)/2=234.
  UiRect expected{work.left + (work.Width() - 400) / 2, work.top + (work.Height() - 300) / 2, 0, 0};
  expected.right = expected.left + 400;
  expected.bottom = expected.top + 300;
  EXPECT_EQ(window_->GetWindowRect(), expected);
  EXPECT_TRUE(window_->IsWindowVisible());
  // The X server applies the place and size on its own time, so its answer is polled, unlike the
  // kit's own rectangle above.
  ASSERT_TRUE(RunUntil([&] { return ServerRect(window_) == expected; }))
      << "server rect " << ServerRect(window_).left << "," << ServerRect(window_).top << " "
      << ServerRect(window_).Width() << "x" << ServerRect(window_).Height();
  EXPECT_EQ(window_->GetRoot()->GetPos(), (UiRect{0, 0, 400, 300}));
}

TEST_F(KitWindowTest, CaptionDragMovesTheWindow) {
  UiRect before = window_->GetWindowRect();
  // Client points are relative to the window as it stands at each event.
  SendPointer(window_, GDK_BUTTON_PRESS, 120, 20);
  SendPointer(window_, GDK_MOTION_NOTIFY, 170, 50, 1, GDK_BUTTON1_MASK);   // moves by 50,30
  // The grab point stays 120,20 in the window, which has already moved by 50,30. This event is
  // another 170-120=50 and 70-20=50 away from it, which makes 100,80.
  SendPointer(window_, GDK_MOTION_NOTIFY, 170, 70, 1, GDK_BUTTON1_MASK);   // then by 100,80 in all
  // Released exactly on the grab point, so the release itself calls for no further move.
  SendPointer(window_, GDK_BUTTON_RELEASE, 120, 20, 1, GDK_BUTTON1_MASK);
  UiRect moved = before;
  moved.Offset(100, 80);
  EXPECT_EQ(window_->GetWindowRect(), moved);
  EXPECT_TRUE(RunUntil([&] { return ServerRect(window_) == moved; }));
  const Message* move = window_->Last(WM_MOVE);
  ASSERT_NE(move, nullptr);
  // WM_MOVE packs the new left edge in the low word and the top in the high word.
  EXPECT_EQ(GetXLParam(move->lparam), moved.left);
  EXPECT_EQ(GetYLParam(move->lparam), moved.top);
}

TEST_F(KitWindowTest, PressOutsideTheCaptionDoesNotDrag) {
  UiRect before = window_->GetWindowRect();
  // 300,200 lies below the 40 high caption, inside the 4 wide borders and to the right of the
  // controls, so nothing there starts a drag.
  SendPointer(window_, GDK_BUTTON_PRESS, 300, 200);
  SendPointer(window_, GDK_MOTION_NOTIFY, 350, 250, 1, GDK_BUTTON1_MASK);
  SendPointer(window_, GDK_BUTTON_RELEASE, 350, 250, 1, GDK_BUTTON1_MASK);
  EXPECT_EQ(window_->GetWindowRect(), before);
}

TEST_F(KitWindowTest, SizeboxBorderResizesTheWindow) {
  UiRect before = window_->GetWindowRect();
  // The right border band covers 396 to 400. Moving from 398 to 448 adds 50, so the width goes
  // from 400 to 450 and the left edge stays.
  SendPointer(window_, GDK_BUTTON_PRESS, 398, 150);  // right border
  SendPointer(window_, GDK_MOTION_NOTIFY, 448, 150, 1, GDK_BUTTON1_MASK);
  SendPointer(window_, GDK_BUTTON_RELEASE, 398, 150, 1, GDK_BUTTON1_MASK);
  EXPECT_EQ(window_->GetWindowRect().Width(), before.Width() + 50);
  const Message* size = window_->Last(WM_SIZE);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->wparam, SIZE_RESTORED);
  // WM_SIZE carries the width in the low word and the height in the high word; a drag on the right
  // border leaves the height at 300.
  EXPECT_EQ(LowWord(static_cast<uint64_t>(size->lparam)), 450);
  EXPECT_EQ(HighWord(static_cast<uint64_t>(size->lparam)), 300);
  EXPECT_TRUE(RunUntil([&] { return window_->GetRoot()->GetPos().Width() == 450; }))
      << "the root is laid out again for the new size";
}

TEST_F(KitWindowTest, ClickOnAButtonReachesTheRootsBubbledHandler) {
  UiPoint p = CenterOf("btn_ok");
  SendPointer(window_, GDK_MOTION_NOTIFY, p.x, p.y);
  EXPECT_EQ(window_->FindControl(u"btn_ok")->GetState(), kControlStateHot);
  SendPointer(window_, GDK_BUTTON_PRESS, p.x, p.y);
  EXPECT_EQ(window_->FindControl(u"btn_ok")->GetState(), kControlStatePushed);
  // The press captures the pointer, so the button also gets the release when it happens elsewhere;
  // the capture ends with that release.
  EXPECT_TRUE(window_->IsCaptured());
  SendPointer(window_, GDK_BUTTON_RELEASE, p.x, p.y, 1, GDK_BUTTON1_MASK);
  EXPECT_FALSE(window_->IsCaptured());
  EXPECT_EQ(window_->clicks, std::vector<std::string>{"btn_ok"});
}

TEST_F(KitWindowTest, ReleaseOutsideThePressedButtonIsNoClick) {
  UiPoint p = CenterOf("btn_ok");
  SendPointer(window_, GDK_BUTTON_PRESS, p.x, p.y);
  SendPointer(window_, GDK_MOTION_NOTIFY, 300, 250, 1, GDK_BUTTON1_MASK);
  // The button is still the pressed one, but with the pointer off it, it must not look hovered.
  EXPECT_NE(window_->FindControl(u"btn_ok")->GetState(), kControlStateHot);
  SendPointer(window_, GDK_BUTTON_RELEASE, 300, 250, 1, GDK_BUTTON1_MASK);
  EXPECT_TRUE(window_->clicks.empty());
  EXPECT_EQ(window_->FindControl(u"btn_ok")->GetState(), kControlStateNormal);
}

TEST_F(KitWindowTest, OptionsOfAGroupDeselectEachOther) {
  auto* a = dynamic_cast<Option*>(window_->FindControl(u"opt_a"));
  auto* b = dynamic_cast<Option*>(window_->FindControl(u"opt_b"));
  ASSERT_TRUE(a && b);
  UiPoint pa = CenterOf("opt_a"), pb = CenterOf("opt_b");
  Click(window_, pa.x, pa.y);
  EXPECT_TRUE(a->IsSelected());
  Click(window_, pb.x, pb.y);
  EXPECT_TRUE(b->IsSelected());
  // Selecting the second option clears the first because both carry the group name "g".
  EXPECT_FALSE(a->IsSelected());
}

TEST_F(KitWindowTest, MaxbtnAndRestorebtnMaximiseAndRestore) {
  UiRect before = window_->GetWindowRect();
  UiPoint p = CenterOf("maxbtn");
  Click(window_, p.x, p.y);
  EXPECT_TRUE(window_->IsMaximized());
  EXPECT_EQ(window_->GetWindowRect(), window_->GetMonitorWorkArea());
  EXPECT_FALSE(window_->FindControl(u"maxbtn")->IsVisible());
  EXPECT_TRUE(window_->FindControl(u"restorebtn")->IsVisible());
  const Message* size = window_->Last(WM_SIZE);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->wparam, SIZE_MAXIMIZED);
  // While maximised the caption does not drag.
  SendPointer(window_, GDK_BUTTON_PRESS, 120, 20);
  SendPointer(window_, GDK_MOTION_NOTIFY, 200, 60, 1, GDK_BUTTON1_MASK);
  SendPointer(window_, GDK_BUTTON_RELEASE, 200, 60, 1, GDK_BUTTON1_MASK);
  EXPECT_EQ(window_->GetWindowRect(), window_->GetMonitorWorkArea());

  // Looked up after maximising: this button was hidden before, and the caption has been laid out
  // again at the new width.
  p = CenterOf("restorebtn");
  Click(window_, p.x, p.y);
  EXPECT_FALSE(window_->IsMaximized());
  // The rectangle from before maximising is kept and comes back exactly, place and size.
  EXPECT_EQ(window_->GetWindowRect(), before);
  EXPECT_TRUE(window_->FindControl(u"maxbtn")->IsVisible());
  EXPECT_EQ(window_->Last(WM_SIZE)->wparam, SIZE_RESTORED);
}

TEST_F(KitWindowTest, ClosebtnDestroysTheWindowAndTheKitDeletesTheObject) {
  int deleted = g_deleted;
  UiPoint p = CenterOf("closebtn");
  Click(window_, p.x, p.y);
  // The click starts a close that finishes in the loop. From here window_ may point to a deleted
  // object, so the last check uses the handle.
  ASSERT_TRUE(RunUntil([&] { return g_deleted == deleted + 1; })) << "the window object was not deleted";
  EXPECT_EQ(WindowImplBase::FromHandle(handle_), nullptr);
}

// Counts close requests and decides their outcome: handled set to true keeps the window, false
// lets the default closing go on and destroy it.
class KeepOpenWindow : public TestWindow {
 public:
  LRESULT OnClose(UINT, WPARAM, LPARAM, bool& handled) override {
    ++close_hook;
    handled = keep;
    return 0;
  }
  int close_hook = 0;
  bool keep = true;
};

// Uses the plain fixture, because the window needs a different class and must not be closed by
// TearDown. The first close is refused and the second one goes through.
TEST_F(WindowTest, CloseRunsTheCloseHookWhichMayKeepTheWindow) {
  WriteDocument("window.xml", kDocument);
  auto* w = new KeepOpenWindow;
  WindowHandle h = w->Create(nullptr, u"KeepOpen", 0, 0, false);
  ASSERT_NE(h, nullptr);
  w->Close(7);
  EXPECT_EQ(w->close_hook, 0) << "closing posts WM_CLOSE; nothing runs at once";
  ASSERT_TRUE(RunUntil([&] { return w->close_hook == 1; }));
  // The result of the refused close is stored all the same.
  EXPECT_EQ(w->GetCloseResult(), 7u);
  EXPECT_NE(WindowImplBase::FromHandle(h), nullptr);
  w->keep = false;
  w->Close(1);
  ASSERT_TRUE(RunUntil([&] { return !WindowImplBase::FromHandle(h); }));
  RunFor(20);
}

TEST_F(KitWindowTest, MoveSizeAndActivateReachTheMessageHook) {
  window_->SetPos({100, 120, 600, 520}, false, SWP_NOZORDER | SWP_NOACTIVATE);
  const Message* move = window_->Last(WM_MOVE);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(GetXLParam(move->lparam), 100);
  EXPECT_EQ(GetYLParam(move->lparam), 120);
  const Message* size = window_->Last(WM_SIZE);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->wparam, SIZE_RESTORED);
  // The rectangle gives edges, not a size: 600-100=500 wide and 520-120=400 high.
  EXPECT_EQ(size->lparam, MakeLParam(500, 400));
  EXPECT_TRUE(RunUntil([&] { return ServerRect(window_) == (UiRect{100, 120, 600, 520}); }));

  // SWP_NOMOVE keeps the place, SWP_NOSIZE the size.
  window_->SetPos({0, 0, 300, 200}, false, SWP_NOMOVE | SWP_NOZORDER);
  // The given 0,0 is ignored and the size 300x200 is set at the old corner: 100+300=400 and
  // 120+200=320.
  EXPECT_EQ(window_->GetWindowRect(), (UiRect{100, 120, 400, 320}));
  window_->SetPos({50, 60, 0, 0}, false, SWP_NOSIZE | SWP_NOZORDER);
  // Here the empty size is ignored: 50+300=350 and 60+200=260.
  EXPECT_EQ(window_->GetWindowRect(), (UiRect{50, 60, 350, 260}));

  // Starts from an empty log so that the activations counted below come from these focus events.
  window_->messages.clear();
  SendFocus(window_, false);
  SendFocus(window_, true);
  std::vector<WPARAM> activations;
  for (const Message& m : window_->messages)
    if (m.msg == WM_ACTIVATE) activations.push_back(LowWord(m.wparam));
  // The window may already have been active or not: the last two are what matters.
  ASSERT_GE(activations.size(), 1u);
  EXPECT_EQ(activations.back(), WA_ACTIVE);
  SendFocus(window_, false);
  EXPECT_EQ(LowWord(window_->Last(WM_ACTIVATE)->wparam), WA_INACTIVE);
}

TEST_F(KitWindowTest, SwpHideAndShowWindowFlags) {
  window_->SetPos({10, 10, 410, 310}, false, SWP_HIDEWINDOW | SWP_NOACTIVATE);
  EXPECT_FALSE(window_->IsWindowVisible());
  // The widget is unmapped as the loop turns, while IsWindowVisible already gives the new answer.
  EXPECT_TRUE(RunUntil([&] { return !gtk_widget_get_mapped(window_->GetGtkWindow()); }));
  window_->SetPos({20, 30, 420, 330}, false, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  EXPECT_TRUE(window_->IsWindowVisible());
  // Place and size given in the same call that shows the window must reach the server too, not
  // just the kit's own record.
  EXPECT_TRUE(RunUntil([&] { return ServerRect(window_) == (UiRect{20, 30, 420, 330}); }));
}

TEST_F(KitWindowTest, PostedApplicationMessageArrivesOnceFromAnotherThread) {
  // The thread gets the handle by value and does not touch the window object. The string passes to
  // the window with the message and is deleted in its HandleMessage.
  std::thread poster([h = handle_] {
    PostMessage(h, WM_USER + 100, 0, reinterpret_cast<LPARAM>(new std::u16string(u"http://game/?m=game")));
  });
  // Joining before the loop turns means the message has been posted but not delivered, which the
  // next check relies on.
  poster.join();
  EXPECT_EQ(window_->posted_count, 0) << "posting never runs the message at once";
  ASSERT_TRUE(RunUntil([&] { return window_->posted_count == 1; }));
  // Leaves time for a wrong second delivery to show up in the count.
  RunFor(50);
  EXPECT_EQ(window_->posted_count, 1);
  EXPECT_EQ(window_->posted_text, u"http://game/?m=game");
}

TEST_F(KitWindowTest, PostedMessagesKeepTheirOrder) {
  // Offsets 1 to 20 stay clear of WM_USER + 100, whose lparam HandleMessage reads as a string.
  for (UINT i = 0; i < 20; ++i) window_->PostMessage(WM_USER + 1 + i, 0, 0);
  ASSERT_TRUE(RunUntil([&] { return window_->Last(WM_USER + 20) != nullptr; }));
  std::vector<UINT> order;
  for (const Message& m : window_->messages)
    if (m.msg > WM_USER && m.msg <= WM_USER + 20) order.push_back(m.msg - WM_USER);
  // The wait ended at the message posted last, so a lost or overtaken one shows up here as a short
  // list.
  ASSERT_EQ(order.size(), 20u);
  for (UINT i = 0; i < 20; ++i) EXPECT_EQ(order[i], i + 1);
}

TEST_F(WindowTest, MessagePostedToAClosedWindowIsDropped) {
  WriteDocument("window.xml", kDocument);
  auto* w = new TestWindow;
  WindowHandle h = w->Create(nullptr, u"Gone", 0, 0, false);
  ASSERT_NE(h, nullptr);
  w->Close(1);
  ASSERT_TRUE(RunUntil([&] { return !WindowImplBase::FromHandle(h); }));
  // Posting to a handle whose window is gone still reports success, and the message is dropped
  // when it comes to be delivered. A null handle is refused at once.
  EXPECT_TRUE(PostMessage(h, WM_USER + 1, 0, 0));
  RunFor(50);  // nothing to deliver to; must not crash
  EXPECT_FALSE(PostMessage(nullptr, WM_USER + 1, 0, 0));
}

// Logs the messages it is shown and, while swallow is set, marks left button presses and releases
// as handled, which ends their way to the window.
class SwallowFilter : public IUIMessageFilter {
 public:
  LRESULT MessageHandler(UINT msg, WPARAM, LPARAM, bool& handled) override {
    seen.push_back(msg);
    handled = swallow && (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP);
    return 0;
  }
  std::vector<UINT> seen;
  bool swallow = true;
};

TEST_F(KitWindowTest, MessageFiltersSeeMessagesBeforeTheKit) {
  SwallowFilter filter;
  window_->AddMessageFilter(&filter);
  UiPoint p = CenterOf("btn_ok");
  Click(window_, p.x, p.y);
  EXPECT_TRUE(window_->clicks.empty()) << "the kit must not see what a filter handled";
  EXPECT_NE(std::find(filter.seen.begin(), filter.seen.end(), WM_LBUTTONDOWN), filter.seen.end());
  // The window holds the address of a local object, so the filter must be taken out before this
  // function ends. The same click then gets through and is counted.
  window_->RemoveMessageFilter(&filter);
  Click(window_, p.x, p.y);
  EXPECT_EQ(window_->clicks.size(), 1u);
}

TEST_F(KitWindowTest, WheelCarriesScreenCoordinates) {
  GdkEvent* e = gdk_event_new(GDK_SCROLL);
  // Freeing the event drops a reference on its window, so the event needs a reference of its own;
  // without it the window would lose one it still needs.
  e->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window_->GetGtkWindow())));
  e->scroll.direction = GDK_SCROLL_DOWN;
  UiRect r = window_->GetWindowRect();
  e->scroll.x = 10;
  e->scroll.y = 60;
  e->scroll.x_root = r.left + 10;
  e->scroll.y_root = r.top + 60;
  // GDK expects pointer events to name their device.
  gdk_event_set_device(e, Pointer());
  gtk_main_do_event(e);
  gdk_event_free(e);
  const Message* wheel = window_->Last(WM_MOUSEWHEEL);
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(GetWheelDelta(wheel->wparam), -WHEEL_DELTA);
  // The event held 10,60 in client coordinates; the message must carry the root position, as Win32
  // does for the wheel, so the window's corner is added.
  EXPECT_EQ(GetXLParam(wheel->lparam), r.left + 10);
  EXPECT_EQ(GetYLParam(wheel->lparam), r.top + 60);
}

TEST_F(KitWindowTest, KeysBecomeVirtualKeyMessagesWithTheExtendedBit) {
  // Pairs of keys that share a virtual key are told apart by the extended bit: the keypad Enter
  // has it and the main Enter does not, while the arrow Up has it and the keypad Up does not.
  // Letters map to the capital, so "a" gives 'A'.
  struct Case {
    guint keyval;
    unsigned vk;
    bool extended;
  } cases[] = {
      {GDK_KEY_Return, VK_RETURN, false}, {GDK_KEY_KP_Enter, VK_RETURN, true}, {GDK_KEY_Up, VK_UP, true},
      {GDK_KEY_KP_Up, VK_UP, false},      {GDK_KEY_a, 'A', false},             {GDK_KEY_Delete, VK_DELETE, true},
      {GDK_KEY_F5, VK_F1 + 4, false},     {GDK_KEY_KP_5, VK_NUMPAD0 + 5, false},
  };
  for (const Case& c : cases) {
    // Without this, a message from the case before could satisfy Last when the present key sends
    // none.
    window_->messages.clear();
    SendKey(window_, c.keyval, true);
    const Message* down = window_->Last(WM_KEYDOWN);
    ASSERT_NE(down, nullptr) << gdk_keyval_name(c.keyval);
    EXPECT_EQ(down->wparam, c.vk) << gdk_keyval_name(c.keyval);
    EXPECT_EQ((down->lparam & kKeyExtendedBit) != 0, c.extended) << gdk_keyval_name(c.keyval);
    SendKey(window_, c.keyval, false);
    EXPECT_NE(window_->Last(WM_KEYUP), nullptr);
  }
}

TEST_F(KitWindowTest, AcceleratorKeysComeFirstOncePerPressEvenWithANativeChildFocused) {
  // A native child with the focus, as a browser view has it.
  GtkWidget* child = gtk_entry_new();
  // The child goes into the window's host container, a GtkFixed, and must be shown before it can
  // take the focus.
  gtk_fixed_put(GTK_FIXED(window_->GetHostContainer()), child, 10, 200);
  gtk_widget_show(child);
  gtk_widget_grab_focus(child);
  ASSERT_EQ(gtk_window_get_focus(GTK_WINDOW(window_->GetGtkWindow())), child);
  window_->messages.clear();
  SendKey(window_, GDK_KEY_m, true, GDK_CONTROL_MASK);
  SendKey(window_, GDK_KEY_m, true, GDK_CONTROL_MASK);  // the key repeating
  SendKey(window_, GDK_KEY_m, false, GDK_CONTROL_MASK);
  // Two presses with no release between them count as one, so a held key runs its accelerator
  // once.
  EXPECT_EQ(window_->accelerators, 1);
  // Other keys go to the child, not to the kit.
  SendKey(window_, GDK_KEY_a);
  SendKey(window_, GDK_KEY_a, false);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(child)), "a");
  EXPECT_EQ(window_->Last(WM_KEYDOWN), nullptr);
  EXPECT_EQ(window_->Last(WM_KEYUP), nullptr);
  // A key taken before the window lost the focus does not swallow the next press.
  SendKey(window_, GDK_KEY_F11);
  SendFocus(window_, false);
  SendFocus(window_, true);
  SendKey(window_, GDK_KEY_F11);
  // One Ctrl+M and two F11 make 3. No release of F11 was sent; the focus loss is what makes the
  // second press count as new.
  EXPECT_EQ(window_->accelerators, 3);
  gtk_widget_destroy(child);
}

TEST_F(KitWindowTest, FullScreenCoversTheMonitorAndGoesBackToMaximisedOrWhereItWas) {
  GdkRectangle monitor{};
  gdk_monitor_get_geometry(gdk_display_get_monitor_at_window(gdk_display_get_default(),
                                                              gtk_widget_get_window(window_->GetGtkWindow())),
                           &monitor);
  // GDK gives a corner and a size, while UiRect holds four edges.
  const UiRect screen{monitor.x, monitor.y, monitor.x + monitor.width, monitor.y + monitor.height};
  const UiRect before = window_->GetWindowRect();
  window_->SetFullScreen(true);
  EXPECT_TRUE(window_->IsFullScreen());
  EXPECT_EQ(window_->GetWindowRect(), screen);
  EXPECT_TRUE(RunUntil([&] { return ServerRect(window_) == screen; }));
  // No caption drag while full screen.
  SendPointer(window_, GDK_BUTTON_PRESS, 120, 20);
  SendPointer(window_, GDK_MOTION_NOTIFY, 170, 50, 1, GDK_BUTTON1_MASK);
  SendPointer(window_, GDK_BUTTON_RELEASE, 170, 50, 1, GDK_BUTTON1_MASK);
  EXPECT_EQ(window_->GetWindowRect(), screen);
  window_->SetFullScreen(false);
  EXPECT_FALSE(window_->IsFullScreen());
  EXPECT_EQ(window_->GetWindowRect(), before);
  // Full screen from a maximised window must return to maximised, not to the rectangle saved
  // before it.
  window_->Maximize();
  window_->SetFullScreen(true);
  window_->SetFullScreen(false);
  EXPECT_TRUE(window_->IsMaximized());
  EXPECT_EQ(window_->GetWindowRect(), window_->GetMonitorWorkArea());
}

TEST_F(KitWindowTest, TypingGoesToTheFocusedEdit) {
  auto* edit = dynamic_cast<RichEdit*>(window_->FindControl(u"edit"));
  ASSERT_NE(edit, nullptr);
  UiPoint p = CenterOf("edit");
  Click(window_, p.x, p.y);
  EXPECT_TRUE(edit->IsFocused());
  for (guint k : {GDK_KEY_H, GDK_KEY_i, GDK_KEY_exclam}) SendKey(window_, k);
  EXPECT_EQ(edit->GetText(), u"Hi!");
  const Message* ch = window_->Last(WM_CHAR);
  ASSERT_NE(ch, nullptr);
  // WM_CHAR carries the character itself, unlike WM_KEYDOWN, which carries a virtual key.
  EXPECT_EQ(ch->wparam, static_cast<WPARAM>(u'!'));
  SendKey(window_, GDK_KEY_BackSpace);
  EXPECT_EQ(edit->GetText(), u"Hi");
  // Ctrl held: a shortcut, not a character.
  SendKey(window_, GDK_KEY_x, true, GDK_CONTROL_MASK);
  EXPECT_EQ(edit->GetText(), u"Hi");
}

TEST_F(WindowTest, UnreadableDocumentFailsCreationWithoutDeletingTheObject) {
  // Creation fails because the document was not written. The object then stays with the caller, so
  // the count must not change and the test deletes it itself at the end.
  int deleted = g_deleted;
  auto* w = new TestWindow("missing.xml");
  EXPECT_EQ(w->Create(nullptr, u"Missing", WS_VISIBLE, 0, false), nullptr);
  RunFor(30);
  EXPECT_EQ(g_deleted, deleted) << "the caller may still hold the object";
  // Operations on the window-less object do nothing.
  w->ShowWindow(true, true);
  w->SetPos({0, 0, 10, 10}, false, SWP_SHOWWINDOW);
  w->CenterWindow();
  // With no window there is nothing to close, and this must not lead to the object being deleted
  // either.
  w->Close(1);
  RunFor(30);
  EXPECT_FALSE(w->IsWindowVisible());
  delete w;
}

TEST_F(WindowTest, InitWindowHidingAVisibleWindowKeepsItHidden) {
  class HidingWindow : public TestWindow {
   public:
    // Runs during Create, before the WS_VISIBLE style has its effect, so Create must not show the
    // window over this decision. It also replaces the click handler of TestWindow, which this test
    // does not need.
    void InitWindow() override { ShowWindow(false, true); }
  };
  WriteDocument("window.xml", kDocument);
  auto* w = new HidingWindow;
  WindowHandle h = w->Create(nullptr, u"Hidden", WS_VISIBLE, 0, false);
  ASSERT_NE(h, nullptr);
  RunFor(30);
  EXPECT_FALSE(w->IsWindowVisible());
  EXPECT_FALSE(gtk_widget_get_visible(w->GetGtkWindow()));
  w->Close(1);
  RunUntil([&] { return !WindowImplBase::FromHandle(h); });
}

TEST_F(WindowTest, MaximizeStyleOpensMaximised) {
  WriteDocument("window.xml", kDocument);
  auto* w = new TestWindow;
  WindowHandle h = w->Create(nullptr, u"Max", WS_VISIBLE | WS_MAXIMIZE, 0, false);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(w->IsMaximized());
  EXPECT_TRUE(w->IsWindowVisible());
  EXPECT_EQ(w->GetWindowRect(), w->GetMonitorWorkArea());
  // The size message is sent while Create runs, so it is in the log without turning the loop.
  ASSERT_NE(w->Last(WM_SIZE), nullptr);
  EXPECT_EQ(w->Last(WM_SIZE)->wparam, SIZE_MAXIMIZED);
  w->Close(1);
  RunUntil([&] { return !WindowImplBase::FromHandle(h); });
}

// The window on screen and "morvane-skin render" of the same document are
// the same painting.
TEST_F(KitWindowTest, ScreenshotMatchesTheRenderCommand) {
  window_->SetPos({40, 40, 440, 340}, false, SWP_NOZORDER);
  ASSERT_TRUE(RunUntil([&] { return ServerRect(window_) == (UiRect{40, 40, 440, 340}); }));
  // The server already has the final rectangle, so waiting for a higher count gives a frame
  // painted at that place and size.
  uint64_t painted = window_->GetPaintCount();
  gtk_widget_queue_draw(window_->GetGtkWindow());
  ASSERT_TRUE(RunUntil([&] { return window_->GetPaintCount() > painted; }));
  // A painted frame still has to reach the server, where the pixels are read back from.
  RunFor(100);
  GdkWindow* gw = gtk_widget_get_window(window_->GetGtkWindow());
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gw, 0, 0, 400, 300);
  ASSERT_NE(shot, nullptr);

  std::string out = (ThemeDir() / "window_render.png").string();
  // The tool gets the same document and theme folder as the window and writes a PNG to compare
  // with.
  std::string cmd = std::string(MORVANE_SKIN_TOOL) + " render test/window.xml --theme " + ThemeDir().string() +
                    " --out " + out + " > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  GError* error = nullptr;
  GdkPixbuf* rendered = gdk_pixbuf_new_from_file(out.c_str(), &error);
  ASSERT_NE(rendered, nullptr) << (error ? error->message : "");
  ASSERT_EQ(gdk_pixbuf_get_width(rendered), 400);
  ASSERT_EQ(gdk_pixbuf_get_height(rendered), 300);

  int differing = 0;
  // The two images may differ in channel count, for example 3 without alpha and 4 with it, so each
  // is stepped by its own. Rows are found by rowstride because they may be padded.
  const int sn = gdk_pixbuf_get_n_channels(shot), rn = gdk_pixbuf_get_n_channels(rendered);
  for (int y = 0; y < 300; ++y) {
    const guchar* a = gdk_pixbuf_read_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot);
    const guchar* b = gdk_pixbuf_read_pixels(rendered) + y * gdk_pixbuf_get_rowstride(rendered);
    for (int x = 0; x < 400; ++x) {
      for (int c = 0; c < 3; ++c) {
        // A pixel counts once, as soon as its red, green or blue is more than 8 apart; alpha is
        // not compared.
        if (std::abs(a[x * sn + c] - b[x * rn + c]) > 8) {
          ++differing;
          break;
        }
      }
    }
  }
  // Identical painting; a handful of pixels of slack for the server's rounding.
  EXPECT_LT(differing, 400 * 300 / 1000) << differing << " pixels differ";
  // The limit is 400*300/1000=120 pixels, so 119 still pass. On a failure the screenshot is saved
  // beside the rendered image; the expectation above does not end the test, so this line and the
  // releases still run.
  if (differing >= 400 * 300 / 1000) gdk_pixbuf_save(shot, (ThemeDir() / "window_shot.png").c_str(), "png", nullptr, nullptr);
  g_object_unref(shot);
  g_object_unref(rendered);
}

}  // namespace
}  // namespace ui::test
