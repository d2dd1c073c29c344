// The edit's caret, selection, keys, mouse and clipboard, headless: the fixed
// measurer makes every character 10 pixels wide and every line 16 high.

#include "ui/controls/rich_edit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/string_util.h"
#include "ui/clipboard.h"
#include "ui/text_measurer.h"
#include "ui/window.h"
#include "ui/window_input.h"

namespace ui {
namespace {

constexpr int64_t kShift = kModifierShift;
constexpr int64_t kCtrl = kModifierControl;

// A window with one focused edit of 200x48 at the origin.
class EditFixture {
 public:
  // Attributes are applied before the edit is attached and arranged. The fixture keeps only a raw
  // pointer and never deletes the edit itself.
  explicit EditFixture(std::initializer_list<std::pair<std::u16string, std::u16string>> attributes = {}) {
    window.SetAttribute(u"shadowattached", u"false");
    // Fixed sizes make every coordinate in the mouse tests computable by hand: on a left-aligned,
    // unscrolled line, boundary n lies at x = 10 * n, and line n starts at y = 16 * n. The 48
    // pixels of height hold three lines.
    window.SetTextMeasurer(std::make_unique<FixedTextMeasurer>(10, 16));
    edit = new RichEdit;
    for (const auto& [name, value] : attributes) edit->SetAttribute(name, value);
    window.AttachRoot(edit);
    window.Resize(200, 48);
    window.ArrangeRoot();
    window.SetFocus(edit);
  }
  // Hands the event straight to the edit, bypassing the window's input routing, with the modifier
  // bits in lparam. The mouse tests go through WindowInput instead.
  void Key(uint64_t vk, int64_t modifiers = 0) {
    EventArgs e;
    e.type = kEventKeyDown;
    e.wparam = vk;
    e.lparam = modifiers;
    edit->HandleMessage(e);
  }
  // Sends only the character event, with no key-down before it. The code goes into both ch and
  // wparam.
  void Char(char16_t ch) {
    EventArgs e;
    e.type = kEventChar;
    e.ch = ch;
    e.wparam = ch;
    edit->HandleMessage(e);
  }

  Window window;
  RichEdit* edit;
};

// One step of a case: a key with modifiers, or a typed character.
struct Step {
  uint64_t vk = 0;
  int64_t modifiers = 0;
  // A nonzero value makes the step a typed character, and vk and modifiers are then ignored.
  char16_t ch = 0;
};
Step K(uint64_t vk, int64_t modifiers = 0) { return {vk, modifiers, 0}; }
Step C(char16_t ch) { return {0, 0, ch}; }

constexpr uint64_t kLeft = RichEdit::kKeyLeft, kRight = RichEdit::kKeyRight, kHome = RichEdit::kKeyHome,
                   kEnd = RichEdit::kKeyEnd, kUp = RichEdit::kKeyUp, kDown = RichEdit::kKeyDown,
                   kDelete = RichEdit::kKeyDelete;
// Backspace reaches the edit as a character, like Enter's '\r', so the cases write C(kBack).
// Delete is a key and is written K(kDelete).
constexpr char16_t kBack = 0x08;

// Positions count UTF-16 units and a line break counts as one. In "abc\ndef" the second line
// starts at 4, so Left from the end gives 6, which is column 2, and Up then gives 2. In
// "a\U0001F600b" the end is 4, and two Lefts go to 3 and then to 1, stepping over both halves of
// the pair.
TEST(RichEditKeys, SequencesGiveTextAndSelection) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    std::u16string text;
    std::vector<Step> steps;
    std::u16string expected;
    // The anchor is the end of the selection that stays put and the caret is the end that moves,
    // so the caret may be the smaller one: two Shift+Lefts from the end of "hello" give 5 and 3.
    // Equal values mean nothing is selected.
    size_t anchor, caret;
  } cases[] = {
      {"a new text leaves the caret at its end", {}, u"hello", {}, u"hello", 5, 5},
      {"shift+left selects backwards", {}, u"hello", {K(kLeft, kShift), K(kLeft, kShift)}, u"hello", 5, 3},
      {"shift+home selects to the start", {}, u"hello", {K(kLeft), K(kHome, kShift)}, u"hello", 4, 0},
      {"shift+end from the middle", {}, u"hello", {K(kHome), K(kRight), K(kEnd, kShift)}, u"hello", 1, 5},
      {"typing replaces the selection", {}, u"hello", {K(kHome, kShift), C(u'x')}, u"x", 1, 1},
      {"typing inserts at the caret", {}, u"hllo", {K(kHome), K(kRight), C(u'e')}, u"hello", 2, 2},
      {"left collapses a selection to its start", {}, u"hello", {K('A', kCtrl), K(kLeft)}, u"hello", 0, 0},
      {"right collapses a selection to its end", {}, u"hello",
       {K(kHome), K(kRight, kShift), K(kRight, kShift), K(kRight)}, u"hello", 2, 2},
      {"ctrl+a selects everything", {}, u"hello", {K(kHome), K('A', kCtrl)}, u"hello", 0, 5},
      {"plain a is no shortcut", {}, u"", {K('A')}, u"", 0, 0},
      {"backspace removes the selection", {}, u"hello",
       {K(kHome), K(kRight, kShift), K(kRight, kShift), C(kBack)}, u"llo", 0, 0},
      {"backspace removes the character before the caret", {}, u"hello", {K(kLeft), C(kBack)}, u"helo", 3, 3},
      {"backspace at the start does nothing", {}, u"hi", {K(kHome), C(kBack)}, u"hi", 0, 0},
      {"delete removes the character after the caret", {}, u"hello", {K(kHome), K(kDelete)}, u"ello", 0, 0},
      {"delete at the end does nothing", {}, u"hi", {K(kDelete)}, u"hi", 2, 2},
      {"delete removes the selection", {}, u"hello", {K(kLeft, kShift), K(kLeft, kShift), K(kDelete)}, u"hel",
       3, 3},
      {"left at the start stays", {}, u"hi", {K(kHome), K(kLeft), K(kLeft)}, u"hi", 0, 0},
      {"right at the end stays", {}, u"hi", {K(kRight)}, u"hi", 2, 2},
      {"a surrogate pair is one step", {}, u"a\U0001F600b", {K(kLeft), K(kLeft)}, u"a\U0001F600b", 1, 1},
      {"backspace removes both halves of a pair", {}, u"a\U0001F600b", {K(kLeft), C(kBack)}, u"ab", 1, 1},
      {"delete removes both halves of a pair", {}, u"a\U0001F600b", {K(kHome), K(kRight), K(kDelete)}, u"ab", 1, 1},
      {"ctrl+left goes to the word's start", {}, u"foo bar", {K(kLeft, kCtrl)}, u"foo bar", 4, 4},
      {"ctrl+left twice reaches the first word", {}, u"foo bar", {K(kLeft, kCtrl), K(kLeft, kCtrl)}, u"foo bar",
       0, 0},
      {"ctrl+right goes past the word and its spaces", {}, u"foo  bar", {K(kHome), K(kRight, kCtrl)}, u"foo  bar",
       5, 5},
      {"ctrl+shift+left selects a word", {}, u"foo bar", {K(kLeft, kCtrl | kShift)}, u"foo bar", 7, 4},
      {"a password has no words to stop at", {{u"password", u"true"}}, u"foo bar", {K(kLeft, kCtrl)}, u"foo bar",
       0, 0},
      {"a number edit ignores a letter and keeps the selection", {{u"number", u"true"}}, u"12",
       {K('A', kCtrl), C(u'a')}, u"12", 0, 2},
      {"a read-only edit selects but never changes", {{u"readonly", u"true"}}, u"abc",
       {K('A', kCtrl), K(kDelete), C(kBack), C(u'x'), K('X', kCtrl), K('V', kCtrl)}, u"abc", 0, 3},
      {"enter is ignored on a single line", {{u"multiline", u"false"}}, u"ab", {C(u'\r')}, u"ab", 2, 2},
      {"enter starts a line when multi-line", {}, u"ab", {C(u'\r')}, u"ab\n", 3, 3},
      {"home and end stay on the caret's line", {}, u"ab\ncd", {K(kHome)}, u"ab\ncd", 3, 3},
      {"end of the first line", {}, u"ab\ncd", {K(kHome, kCtrl), K(kEnd)}, u"ab\ncd", 2, 2},
      {"ctrl+end reaches the text's end", {}, u"ab\ncd", {K(kHome, kCtrl), K(kEnd, kCtrl)}, u"ab\ncd", 5, 5},
      {"down keeps the column", {}, u"abc\ndef", {K(kHome, kCtrl), K(kRight), K(kDown)}, u"abc\ndef", 5, 5},
      {"up keeps the column", {}, u"abc\ndef", {K(kLeft), K(kUp)}, u"abc\ndef", 2, 2},
      {"up on the first line goes to its start", {}, u"abc\ndef", {K(kHome, kCtrl), K(kRight), K(kUp)},
       u"abc\ndef", 0, 0},
      {"down on the last line goes to the end", {}, u"abc\ndef", {K(kHome), K(kDown)}, u"abc\ndef", 7, 7},
      {"shift+down selects a line", {}, u"abc\ndef", {K(kHome, kCtrl), K(kDown, kShift)}, u"abc\ndef", 0, 4},
      {"up and down do nothing on a single line", {{u"multiline", u"false"}}, u"abc", {K(kHome), K(kDown)},
       u"abc", 0, 0},
  };
  for (const Case& c : cases) {
    // A new fixture per case keeps attributes, text and selection from leaking into the next one.
    EditFixture f;
    for (const auto& [name, value] : c.attributes) f.edit->SetAttribute(name, value);
    // Setting the text puts the caret at its end, as the first case checks, so every step sequence
    // starts from there and not from 0.
    f.edit->SetText(c.text);
    for (const Step& s : c.steps) {
      if (s.ch) f.Char(s.ch);
      else f.Key(s.vk, s.modifiers);
    }
    EXPECT_EQ(f.edit->GetText(), c.expected) << c.name;
    EXPECT_EQ(f.edit->GetAnchorPos(), c.anchor) << c.name;
    EXPECT_EQ(f.edit->GetCaretPos(), c.caret) << c.name;
  }
}

// The text is three units long: one for the letter and two for the pair.
TEST(RichEditSelection, SetSelStopsAtTheEndAndOutsideSurrogatePairs) {
  EditFixture f;
  f.edit->SetText(u"a\U0001F600");
  // The two arguments show two separate corrections: 100 is cut to the length 3, and 2 moves back
  // to 1, the start of the pair. The anchor stays behind the caret, and the selected text still
  // reads forwards.
  f.edit->SetSel(100, 2);  // 2 is between the halves of the pair
  EXPECT_EQ(f.edit->GetAnchorPos(), 3u);
  EXPECT_EQ(f.edit->GetCaretPos(), 1u);
  EXPECT_EQ(f.edit->GetSelText(), u"\U0001F600");
}

// Each case checks the text and the clipboard together, since a refused command must leave both
// alone. Filtering applies to what enters the edit and not to the clipboard: a number edit takes
// "12" from "a1b2", and the clipboard still holds "a1b2".
TEST(RichEditClipboard, CommandsFollowTheSwitches) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    std::u16string text;
    std::vector<Step> steps;
    // Where nothing may be copied this is "old", so that an unwanted write, even of an empty
    // string, would show.
    std::u16string clipboard_before;
    std::u16string expected_text;
    std::u16string expected_clipboard;
  } cases[] = {
      {"ctrl+c copies the selection", {}, u"hello", {K(kLeft, kShift), K(kLeft, kShift), K('C', kCtrl)}, u"",
       u"hello", u"lo"},
      {"ctrl+c without a selection copies nothing", {}, u"hello", {K('C', kCtrl)}, u"old", u"hello", u"old"},
      {"ctrl+x cuts", {}, u"hello", {K(kLeft, kShift), K('X', kCtrl)}, u"", u"hell", u"o"},
      {"shift+delete cuts", {}, u"hello", {K(kLeft, kShift), K(kDelete, kShift)}, u"", u"hell", u"o"},
      {"ctrl+insert copies", {}, u"hello", {K('A', kCtrl), K(RichEdit::kKeyInsert, kCtrl)}, u"", u"hello",
       u"hello"},
      {"ctrl+v replaces the selection", {}, u"hello", {K('A', kCtrl), K('V', kCtrl)}, u"bye", u"bye", u"bye"},
      {"shift+insert pastes at the caret", {}, u"ac", {K(kLeft), K(RichEdit::kKeyInsert, kShift)}, u"b", u"abc",
       u"b"},
      {"a password is never copied", {{u"password", u"true"}}, u"secret", {K('A', kCtrl), K('C', kCtrl)}, u"old",
       u"secret", u"old"},
      {"a password is never cut", {{u"password", u"true"}}, u"secret", {K('A', kCtrl), K('X', kCtrl)}, u"old",
       u"secret", u"old"},
      {"a password takes a paste", {{u"password", u"true"}}, u"", {K('V', kCtrl)}, u"pw", u"pw", u"pw"},
      {"a read-only edit copies", {{u"readonly", u"true"}}, u"abc", {K('A', kCtrl), K('C', kCtrl)}, u"", u"abc",
       u"abc"},
      {"a read-only edit does not cut", {{u"readonly", u"true"}}, u"abc", {K('A', kCtrl), K('X', kCtrl)}, u"old",
       u"abc", u"old"},
      {"a number edit pastes only the digits", {{u"number", u"true"}}, u"", {K('V', kCtrl)}, u"a1b2", u"12",
       u"a1b2"},
      {"a single line pastes without the line breaks", {{u"multiline", u"false"}}, u"", {K('V', kCtrl)},
       u"x\r\ny\n", u"xy", u"x\r\ny\n"},
      {"a multi-line paste keeps one LF per break", {}, u"", {K('V', kCtrl)}, u"x\r\ny\rz", u"x\ny\nz",
       u"x\r\ny\rz"},
  };
  for (const Case& c : cases) {
    EditFixture f;
    for (const auto& [name, value] : c.attributes) f.edit->SetAttribute(name, value);
    f.edit->SetText(c.text);
    // The clipboard is not part of the fixture and outlives it, so each case must set it to get
    // rid of what the previous one left.
    GetClipboard()->SetText(c.clipboard_before);
    // Only keys are sent here. A character step added to this table would arrive as key 0, so
    // typing needs the loop of the test above.
    for (const Step& s : c.steps) f.Key(s.vk, s.modifiers);
    EXPECT_EQ(f.edit->GetText(), c.expected_text) << c.name;
    EXPECT_EQ(GetClipboard()->GetText(), c.expected_clipboard) << c.name;
  }
}

// The caret goes to the closer side of the character under the mouse: x = 14 is nearer to 10 and
// gives 1, while 16 is nearer to 20 and gives 2. Past the text's end at x = 50 it stays at 5. The
// press at y = 40 is below the first 16 pixels but still finds position 3, because a single-line
// edit has no other line to hit.
TEST(RichEditMouse, ClickPlacesTheCaretAtTheNearestBoundary) {
  struct Case {
    int x, y;
    size_t caret;
  } cases[] = {{0, 5, 0}, {14, 5, 1}, {16, 5, 2}, {33, 5, 3}, {190, 5, 5}, {4, 5, 0}, {33, 40, 3}};
  for (const Case& c : cases) {
    EditFixture f({{u"multiline", u"false"}});
    f.edit->SetText(u"hello");
    WindowInput input(&f.window);
    input.MouseDown({c.x, c.y}, WindowInput::kLeft, false);
    input.MouseUp({c.x, c.y}, WindowInput::kLeft);
    EXPECT_EQ(f.edit->GetCaretPos(), c.caret) << c.x << "," << c.y;
    EXPECT_FALSE(f.edit->HasSelection());
  }
}

TEST(RichEditMouse, ClickOnASecondLinePlacesTheCaretThere) {
  EditFixture f;
  f.edit->SetText(u"abc\ndef");
  WindowInput input(&f.window);
  // y = 20 falls in the second line, which covers 16 to 31. x = 21 is nearest to column 2, and the
  // line starts at position 4, so the caret is at 6.
  input.MouseDown({21, 20}, WindowInput::kLeft, false);
  EXPECT_EQ(f.edit->GetCaretPos(), 6u);
}

// Each line is aligned by its own width, so the two start at different x. Aligned right, "ab"
// starts at 180 and "cdef" at 160: x = 175 on the second line is 15 pixels in, which rounds up to
// column 2, and 3 + 2 = 5. Centred, they start at 90 and 80. A press exactly halfway through a
// character goes to its right side, as 185 and 95 show, and one left of the line goes to its
// start.
TEST(RichEditMouse, AlignedLinesOfAMultiLineEditAreHitWhereTheyArePainted) {
  struct Case {
    const char16_t* align;
    int x, y;
    size_t caret;
  } cases[] = {
      {u"right", 185, 5, 1}, {u"right", 170, 5, 0}, {u"right", 199, 5, 2}, {u"right", 175, 20, 5},
      {u"hcenter", 95, 5, 1}, {u"hcenter", 80, 20, 3}, {u"hcenter", 95, 20, 5}, {u"left", 15, 5, 2},
  };
  for (const Case& c : cases) {
    EditFixture f({{u"align", c.align}});
    f.edit->SetText(u"ab\ncdef");  // lines 20 and 40 wide in a 200-wide edit
    WindowInput input(&f.window);
    input.MouseDown({c.x, c.y}, WindowInput::kLeft, false);
    input.MouseUp({c.x, c.y}, WindowInput::kLeft);
    EXPECT_EQ(f.edit->GetCaretPos(), c.caret) << base::UTF16ToUTF8(c.align) << " " << c.x << "," << c.y;
  }
}

// The press at x = 10 sets the anchor to 1 and the move to x = 42 brings the caret to 4, which
// selects "ell". If the drag outlived the release, the move to x = 80 would extend the selection
// to position 8.
TEST(RichEditMouse, DragSelectsWhileTheButtonIsHeld) {
  EditFixture f({{u"multiline", u"false"}});
  f.edit->SetText(u"hello world");
  WindowInput input(&f.window);
  input.MouseDown({10, 5}, WindowInput::kLeft, false);
  input.MouseMove({42, 5});
  EXPECT_EQ(f.edit->GetAnchorPos(), 1u);
  EXPECT_EQ(f.edit->GetCaretPos(), 4u);
  input.MouseUp({42, 5}, WindowInput::kLeft);
  // Moving after the release selects no further.
  input.MouseMove({80, 5});
  EXPECT_EQ(f.edit->GetSelText(), u"ell");
}

// The first click puts the anchor at 2, and both shift clicks measure from there: x = 72 gives 7
// and selects 2 to 7, then x = 0 selects 0 to 2. The second does not add to the earlier selection,
// it replaces it.
TEST(RichEditMouse, ShiftClickExtendsFromTheAnchor) {
  EditFixture f({{u"multiline", u"false"}});
  f.edit->SetText(u"hello world");
  WindowInput input(&f.window);
  auto click = [&](int x, int64_t modifiers) {
    // The modifiers go with the press only; the release carries none.
    input.MouseDown({x, 5}, WindowInput::kLeft, false, modifiers);
    input.MouseUp({x, 5}, WindowInput::kLeft);
  };
  click(20, 0);
  click(72, kModifierShift);
  EXPECT_EQ(f.edit->GetSelText(), u"llo w");
  click(0, kModifierShift);  // to the other side of the anchor
  EXPECT_EQ(f.edit->GetSelText(), u"he");
  click(50, 0);  // a plain click starts again
  EXPECT_EQ(f.edit->GetSelText(), u"");
  EXPECT_EQ(f.edit->GetCaretPos(), 5u);
}

// The run selected is the one under the mouse: x = 55 is inside the second letter of "bar", which
// covers 40 to 70. A press past the end takes the last word. Spaces form a run of their own, and
// punctuation ends a word. A password is selected whole, so a double click does not reveal where
// its words end.
TEST(RichEditMouse, DoubleClickSelectsAWordOrEverything) {
  struct Case {
    const char* name;
    bool password;
    std::u16string text;
    int x;
    std::u16string selected;
  } cases[] = {
      {"a word", false, u"foo bar baz", 55, u"bar"},
      {"the word before the end", false, u"foo bar", 150, u"bar"},
      {"a run of spaces", false, u"foo   bar", 42, u"   "},
      {"punctuation apart from the word", false, u"foo,bar", 12, u"foo"},
      {"a password: everything", true, u"foo bar", 12, u"foo bar"},
      {"an empty edit: nothing", false, u"", 12, u""},
  };
  for (const Case& c : cases) {
    EditFixture f({{u"multiline", u"false"}});
    if (c.password) f.edit->SetAttribute(u"password", u"true");
    f.edit->SetText(c.text);
    WindowInput input(&f.window);
    // An ordinary click comes first and the second press carries the double-click flag, so the
    // selection must also survive the release that follows it.
    input.MouseDown({c.x, 5}, WindowInput::kLeft, false);
    input.MouseUp({c.x, 5}, WindowInput::kLeft);
    input.MouseDown({c.x, 5}, WindowInput::kLeft, true);
    input.MouseUp({c.x, 5}, WindowInput::kLeft);
    EXPECT_EQ(f.edit->GetSelText(), c.selected) << c.name;
  }
}

// Digits at 10 pixels each make a line two million pixels wide in a 200-pixel edit. The paste must
// arrive uncut, and the hit test must still give a position within the text.
TEST(RichEditInput, HugePasteAndHitTestStayBounded) {
  EditFixture f({{u"multiline", u"false"}});
  GetClipboard()->SetText(std::u16string(200000, u'7'));
  f.Key('V', kCtrl);
  EXPECT_EQ(f.edit->GetText().size(), 200000u);
  WindowInput input(&f.window);
  input.MouseDown({100, 5}, WindowInput::kLeft, false);
  input.MouseUp({100, 5}, WindowInput::kLeft);
  // Only the upper bound is checked, not a particular position.
  EXPECT_LE(f.edit->GetCaretPos(), 200000u);
}

}  // namespace
}  // namespace ui
