// Kit windows on a real X server: control timers, the blinking caret, the
// desktop clipboard, Shift+click selection, input-method text and scroll bar
// drags.

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "integration/ui/window_test_util.h"
#include "ui/box.h"
#include "ui/control.h"
#include "ui/controls/list_box.h"
#include "ui/controls/rich_edit.h"

namespace ui::test {
namespace {

// Exercises input paths of a live kit window: timers, caret, clipboard, input method and scroll
// bar. The fixture writes this document, creates the window and waits for its first paint; the
// tests then send GDK events and read the result from the controls. Key and pointer events take
// effect before the send returns, so their results are checked at once, while blinking, ticks and
// repaints need RunUntil to turn the loop. TearDown closes the window through its handle.
constexpr char kEditDocument[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window shadowattached="false" size="300,200">
  <VBox name="root" bkcolor="white">
    <RichEdit name="edit" width="200" height="28" margin="20,20,0,0" multiline="false"/>
    <RichEdit name="pw" width="200" height="28" margin="20,10,0,0" multiline="false" password="true"/>
    <Control name="ticker" width="10" height="10"/>
    <VListBox name="list" width="120" height="100" margin="20,10,0,0" vscrollbar="true">
      <Control height="50"/><Control height="50"/><Control height="50"/><Control height="50"/>
      <Control height="50"/><Control height="50"/><Control height="50"/><Control height="50"/>
    </VListBox>
  </VBox>
</Window>
)";

class InputWindow : public WindowImplBase {
 public:
  std::u16string GetWindowClassName() const override { return u"KitInputTestWindow"; }
  std::u16string GetSkinFolder() override { return u"test"; }
  std::u16string GetSkinFile() override { return u"input.xml"; }
  // Records the character before the base class handles it, so chars holds what a message hook
  // sees. An entry is one UTF-16 unit, so a character outside the basic plane takes two entries.
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override {
    if (msg == WM_CHAR) chars.push_back(static_cast<char16_t>(wparam));
    return WindowImplBase::HandleMessage(msg, wparam, lparam);
  }
  std::u16string chars;
};

class KitInputTest : public WindowTest {
 protected:
  void SetUp() override {
    WriteDocument("input.xml", kEditDocument);
    window_ = new InputWindow;
    handle_ = window_->Create(nullptr, u"KitInputTestWindow", WS_CAPTION | WS_SYSMENU, 0, false);
    ASSERT_NE(handle_, nullptr);
    window_->CenterWindow();
    window_->ShowWindow(true, true);
    ASSERT_TRUE(RunUntil([&] { return window_->GetPaintCount() > 0; })) << "the window never painted";
    edit_ = dynamic_cast<RichEdit*>(window_->FindControl(u"edit"));
    ASSERT_NE(edit_, nullptr);
  }
  // The object is reached through window_ after the handle lookup succeeds, because a closed
  // window may have taken its object with it. The loop has to turn for the close to finish before
  // the next test starts.
  void TearDown() override {
    if (WindowImplBase::FromHandle(handle_)) {
      window_->Close(0);
      RunUntil([&] { return !WindowImplBase::FromHandle(handle_); });
      RunFor(20);
    }
  }
  void ClickOn(Control* c) {
    Click(window_, (c->GetPos().left + c->GetPos().right) / 2, (c->GetPos().top + c->GetPos().bottom) / 2);
  }
  static void SetDesktopClipboard(const char* text) {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text, -1);
  }
  static std::string DesktopClipboard() {
    // Waits for the clipboard owner's answer by running the main loop. The result is null when
    // there is no text, which becomes an empty string here, and otherwise belongs to the caller.
    gchar* t = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string s = t ? t : "";
    g_free(t);
    return s;
  }

  InputWindow* window_ = nullptr;
  WindowHandle handle_ = nullptr;
  RichEdit* edit_ = nullptr;
};

TEST_F(KitInputTest, ControlTimerTicksUntilKilled) {
  Control* ticker = window_->FindControl(u"ticker");
  int ticks = 0;
  ticker->AttachEvent(kEventTimer, [&](const EventArgs& e) {
    // The timer's id arrives in wparam, so ticks of another id are not counted.
    if (e.wparam == 7) ++ticks;
    return true;
  });
  ASSERT_TRUE(window_->SetTimer(ticker, 7, 5));
  ASSERT_TRUE(RunUntil([&] { return ticks >= 3; })) << "the timer never ticked three times";
  window_->KillTimer(ticker, 7);
  int after = ticks;
  // Ten periods of 5: a timer that survived KillTimer would have raised the count by now.
  RunFor(50);
  EXPECT_EQ(ticks, after);
}

TEST_F(KitInputTest, DestroyedControlsTimerNeverCallsBack) {
  auto* root = dynamic_cast<Box*>(window_->FindControl(u"root"));
  Control* ticker = window_->FindControl(u"ticker");
  // Counts are compared with this baseline, as the window may hold timers of its own.
  size_t before = window_->GetTimerCount();
  ASSERT_TRUE(window_->SetTimer(ticker, 1, 5));
  ASSERT_TRUE(window_->SetTimer(ticker, 2, 5));
  EXPECT_EQ(window_->GetTimerCount(), before + 2);
  root->Remove(ticker);  // deletes it
  // Removing the control takes both of its timers away without a KillTimer call.
  EXPECT_EQ(window_->GetTimerCount(), before);
  RunFor(40);  // a stale tick would reach freed memory (the sanitizer build sees it)
}

TEST_F(KitInputTest, FocusedEditsCaretBlinks) {
  ClickOn(edit_);
  ASSERT_TRUE(edit_->IsFocused());
  ASSERT_TRUE(RunUntil([&] { return !edit_->IsCaretOn(); })) << "the caret never blinked off";
  ASSERT_TRUE(RunUntil([&] { return edit_->IsCaretOn(); })) << "the caret never came back";
  // Typing shows the caret at once.
  ASSERT_TRUE(RunUntil([&] { return !edit_->IsCaretOn(); }));
  // The caret was off just before this key and the loop does not turn before the check, so an
  // ordinary blink is not what turns it on.
  SendKey(window_, GDK_KEY_a);
  EXPECT_TRUE(edit_->IsCaretOn());
}

TEST_F(KitInputTest, CopyAndPasteGoThroughTheDesktopClipboard) {
  ClickOn(edit_);
  for (guint k : {GDK_KEY_a, GDK_KEY_b, GDK_KEY_c}) SendKey(window_, k);
  ASSERT_EQ(edit_->GetText(), u"abc");
  SendKey(window_, GDK_KEY_a, true, GDK_CONTROL_MASK);
  SendKey(window_, GDK_KEY_c, true, GDK_CONTROL_MASK);
  EXPECT_EQ(DesktopClipboard(), "abc");
  SetDesktopClipboard("中文 text");
  // Ctrl+A left "abc" selected, so the paste replaces it instead of adding to it.
  SendKey(window_, GDK_KEY_v, true, GDK_CONTROL_MASK);
  EXPECT_EQ(edit_->GetText(), u"中文 text");
  // Shift+Left twice, then cut.
  SendKey(window_, GDK_KEY_Left, true, GDK_SHIFT_MASK);
  // The paste left the caret at the end, so two steps back select "xt"; cutting them leaves five
  // of the seven characters.
  SendKey(window_, GDK_KEY_Left, true, GDK_SHIFT_MASK);
  SendKey(window_, GDK_KEY_x, true, GDK_CONTROL_MASK);
  EXPECT_EQ(edit_->GetText(), u"中文 te");
  EXPECT_EQ(DesktopClipboard(), "xt");
}

TEST_F(KitInputTest, ShiftClickExtendsTheSelection) {
  ClickOn(edit_);
  for (guint k : {GDK_KEY_a, GDK_KEY_b, GDK_KEY_c, GDK_KEY_d}) SendKey(window_, k);
  const UiRect r = edit_->GetPos();
  const int y = (r.top + r.bottom) / 2;
  Click(window_, r.left + 1, y);  // before the first letter
  ASSERT_EQ(edit_->GetCaretPos(), 0u);
  // Extends from the caret at 0 to a point past the last letter, which selects the four letters.
  // The release state includes button 1 because GDK reports the state as it was just before the
  // event.
  SendPointer(window_, GDK_BUTTON_PRESS, r.right - 2, y, 1, GDK_SHIFT_MASK);
  SendPointer(window_, GDK_BUTTON_RELEASE, r.right - 2, y, 1, GDK_SHIFT_MASK | GDK_BUTTON1_MASK);
  EXPECT_EQ(edit_->GetSelText(), u"abcd");
}

TEST_F(KitInputTest, PasswordNeverReachesTheClipboard) {
  auto* pw = dynamic_cast<RichEdit*>(window_->FindControl(u"pw"));
  ClickOn(pw);
  for (guint k : {GDK_KEY_s, GDK_KEY_e, GDK_KEY_c}) SendKey(window_, k);
  ASSERT_EQ(pw->GetText(), u"sec");
  // A known text on the clipboard makes a copy or a cut that writes anything visible, even an
  // empty string.
  SetDesktopClipboard("before");
  SendKey(window_, GDK_KEY_a, true, GDK_CONTROL_MASK);
  SendKey(window_, GDK_KEY_c, true, GDK_CONTROL_MASK);
  SendKey(window_, GDK_KEY_x, true, GDK_CONTROL_MASK);
  EXPECT_EQ(DesktopClipboard(), "before");
  // Cut is refused as a whole: the selected text also stays in the edit.
  EXPECT_EQ(pw->GetText(), u"sec");
}

TEST_F(KitInputTest, InputMethodTextGoesToTheFocusedEdit) {
  ASSERT_NE(window_->GetIMContext(), nullptr);
  ClickOn(edit_);
  window_->chars.clear();
  // Emits the signal an input method sends when it commits text, so no key event is involved.
  g_signal_emit_by_name(window_->GetIMContext(), "commit", "中文");
  EXPECT_EQ(edit_->GetText(), u"中文");
  EXPECT_EQ(window_->chars, u"中文");  // as characters, which hooks see
  // A character outside the basic plane arrives as its surrogate pair.
  g_signal_emit_by_name(window_->GetIMContext(), "commit", "\U0001F600");
  // U+1F600 is sent as 0xD83D and then 0xDE00; the edit must keep both units in that order to hold
  // the character.
  EXPECT_EQ(edit_->GetText(), u"中文\U0001F600");
}

TEST_F(KitInputTest, DraggingTheThumbScrollsTheList) {
  auto* list = dynamic_cast<ScrollableBox*>(window_->FindControl(u"list"));
  ASSERT_NE(list, nullptr);
  ScrollBar* bar = list->GetVerticalScrollBar();
  ASSERT_TRUE(bar && bar->IsVisible());
  // Eight items of 50 make 400 of content in a view of 100, which leaves 300 to scroll.
  ASSERT_EQ(bar->GetScrollRange(), 300);
  UiRect thumb = bar->GetThumbRect();
  int x = bar->GetPos().left + bar->GetPos().Width() / 2;
  // The thumb's rectangle is relative to the bar, so the bar's top is added; 2 more puts the point
  // inside the thumb.
  int y = bar->GetPos().top + thumb.top + 2;
  SendPointer(window_, GDK_MOTION_NOTIFY, x, y);
  SendPointer(window_, GDK_BUTTON_PRESS, x, y);
  // Forty steps of 5 drag 200 down, further than a bar in a list 100 high can go, so the position
  // must stop at 300.
  for (int dy = 5; dy <= 200; dy += 5) SendPointer(window_, GDK_MOTION_NOTIFY, x, y + dy, 1, GDK_BUTTON1_MASK);
  SendPointer(window_, GDK_BUTTON_RELEASE, x, y + 200, 1, GDK_BUTTON1_MASK);
  EXPECT_EQ(list->GetScrollPos().cy, 300);
  EXPECT_EQ(bar->GetScrollPos(), 300);
  // A click on the top button steps a line back.
  Click(window_, x, bar->GetPos().top + 3);
  EXPECT_EQ(list->GetScrollPos().cy, 300 - bar->GetLineSize());
  // The moved content is painted.
  uint64_t frames = window_->GetPaintCount();
  ASSERT_TRUE(RunUntil([&] { return window_->GetPaintCount() > frames; })) << "no repaint after scrolling";
}

}  // namespace
}  // namespace ui::test
