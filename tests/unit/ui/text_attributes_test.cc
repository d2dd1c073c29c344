// Labels, buttons, check boxes, options, list items and the rich edit.
#include <gtest/gtest.h>

#include "skin/global_manager.h"
#include "skin/lang_manager.h"
#include "ui/controls/label.h"
#include "ui/controls/list_box.h"
#include "ui/controls/rich_edit.h"
#include "ui_test_util.h"

namespace ui {
namespace {

using test::AttributesOf;
using test::CheckAttributeCases;
using test::Make;

// A row with no attributes pins a default. Rows don't affect each other, because the helper makes
// a new control for each. A wrong value is reported and the table goes on, but an unknown element
// name or an attribute that isn't written ends the helper at that row.
TEST(TextAttributes, DefaultsAndValues) {
  // Some rows pin parsing rules. "left,vcenter" on a Label reads back as "center vcenter", because
  // "center" is found inside "vcenter". "selected" set to "TRUE" stays false, so case counts. A
  // rich edit's "readonly" set to "true" and then "maybe" stays true, so an unknown word leaves
  // the former value.
  CheckAttributeCases({
      // Defaults by kind.
      {"Label", {}, "width", "auto"},
      {"Label", {}, "height", "auto"},
      {"LabelBox", {}, "width", "stretch"},
      {"Button", {}, "width", "auto"},
      {"ButtonBox", {}, "height", "stretch"},
      {"CheckBox", {}, "width", "auto"},
      {"Option", {}, "height", "auto"},
      {"CheckBoxBox", {}, "width", "stretch"},
      {"OptionBox", {}, "width", "stretch"},
      {"ListContainerElement", {}, "width", "stretch"},
      {"TreeNode", {}, "height", "stretch"},
      {"RichEdit", {}, "width", "stretch"},
      {"Label", {}, "align", "left top"},
      {"LabelBox", {}, "align", "left top"},
      {"Button", {}, "align", "center vcenter"},
      {"CheckBoxBox", {}, "align", "center vcenter"},
      {"ListContainerElement", {}, "align", "left vcenter"},
      {"ListContainerElement", {}, "receivepointer", "false"},
      {"Label", {}, "normaltextcolor", "textdefaultcolor"},
      {"Label", {}, "disabledtextcolor", "textdefaultdisablecolor"},
      {"Label", {}, "endellipsis", "true"},
      {"Label", {}, "singleline", "true"},
      {"RichEdit", {}, "normaltextcolor", "textdefaultcolor"},
      {"RichEdit", {}, "disabledtextcolor", "textdefaultcolor"},
      {"RichEdit", {}, "multiline", "true"},
      {"RichEdit", {}, "wanttab", "true"},
      {"RichEdit", {}, "align", "left top"},
      // Label attributes.
      {"Label", {{"text", "hi"}}, "text", "hi"},
      {"Label", {{"font", "f1"}}, "font", "f1"},
      {"Label", {{"align", "left,vcenter"}}, "align", "center vcenter"},
      {"Label", {{"align", "right,bottom"}}, "align", "right bottom"},
      {"Button", {{"align", "left"}}, "align", "left top"},
      {"Label", {{"align", "center"}}, "align", "center top"},
      {"Label", {{"endellipsis", "false"}}, "endellipsis", "false"},
      {"Label", {{"singleline", "false"}}, "singleline", "false"},
      {"Label", {{"linelimit", "true"}}, "linelimit", "true"},
      {"Label", {{"textpadding", "1,2,3,4"}}, "textpadding", "1,2,3,4"},
      {"Label", {{"hottextcolor", "red"}}, "fadehot", "true"},
      {"LabelBox", {{"padding", "2,2,2,2"}}, "padding", "2,2,2,2"},
      {"ButtonBox", {{"childmargin", "4"}}, "childmargin", "4"},
      {"ButtonBox", {{"mousechild", "false"}}, "mousechild", "false"},
      {"Label", {{"width", "30"}}, "width", "30"},
      // Check box and option attributes.
      {"CheckBox", {{"selected", "true"}}, "selected", "true"},
      {"CheckBox", {{"selected", "TRUE"}}, "selected", "false"},
      {"CheckBoxBox", {{"selectednormalimage", "s.png"}}, "selectednormalimage", "s.png"},
      {"CheckBox", {{"selectedforehotimage", "f.png"}}, "selectedforehotimage", "f.png"},
      {"Option", {{"selectedtextcolor", "white"}}, "selectedtextcolor", "white"},
      {"OptionBox", {{"selectedpushedcolor", "p"}}, "selectedpushedcolor", "p"},
      {"Option", {{"group", "tabs"}}, "group", "tabs"},
      {"ListContainerElement", {{"group", "g"}, {"text", "row"}}, "text", "row"},
      // Rich edit.
      {"RichEdit", {{"multiline", "yes"}}, "multiline", "true"},
      {"RichEdit", {{"multiline", "false"}}, "multiline", "false"},
      {"RichEdit", {{"readonly", "true"}, {"readonly", "maybe"}}, "readonly", "true"},
      {"RichEdit", {{"password", "true"}}, "password", "true"},
      {"RichEdit", {{"number", "true"}}, "number", "true"},
      {"RichEdit", {{"autovscroll", "true"}}, "autovscroll", "true"},
      {"RichEdit", {{"autohscroll", "true"}}, "autohscroll", "true"},
      {"RichEdit", {{"vscrollbar", "true"}}, "vscrollbar", "true"},
      {"RichEdit", {{"hscrollbar", "true"}}, "hscrollbar", "true"},
      {"RichEdit", {{"align", "right vcenter"}}, "align", "right vcenter"},
      {"RichEdit", {{"align", "hcenter,bottom"}}, "align", "hcenter bottom"},
      {"RichEdit", {{"normaltextcolor", "  blue"}}, "normaltextcolor", "blue"},
      {"RichEdit", {{"caretcolor", " c"}}, "caretcolor", "c"},
      {"RichEdit", {{"prompttext", "type here"}}, "prompttext", "type here"},
      {"RichEdit", {{"promptcolor", " grey"}}, "promptcolor", "grey"},
      {"RichEdit", {{"promptmode", "true"}}, "promptmode", "true"},
      {"RichEdit", {{"focusedimage", "f.png"}}, "focusedimage", "f.png"},
      {"RichEdit", {{"wanttab", "false"}}, "wanttab", "false"},
      {"RichEdit", {{"wantreturnmsg", "true"}}, "wantreturnmsg", "true"},
      {"RichEdit", {{"returnmsgwantctrl", "true"}}, "returnmsgwantctrl", "true"},
      {"RichEdit", {{"rich", "true"}}, "rich", "true"},
      {"RichEdit", {{"text", "abc"}}, "text", "abc"},
      {"RichEdit", {{"padding", "3,3,3,3"}}, "padding", "3,3,3,3"},
      {"RichEdit", {{"vscrollunit", "5"}}, "width", "stretch"},
      {"RichEdit", {{"bkcolor", "white"}}, "bkcolor", "white"},
  });
  // The table can't express an absent attribute, as its helper asserts that the name was written,
  // so the absence of "vscrollunit" is checked here.
  EXPECT_EQ(AttributesOf(*Make("RichEdit", {})).count("vscrollunit"), 0u);
}

// The vertical words also set the single line flag, while "center" alone does not: "left,vcenter"
// gives center, vcenter and single line, "top" gives single line alone, and the unknown "middle"
// adds nothing.
TEST(TextAttributes, AlignWordsMatchInsideOtherWords) {
  struct {
    const char* value;
    unsigned expected;
  } cases[] = {
      {"left,vcenter", kTextCenter | kTextVCenter | kTextSingleLine},
      {"right,bottom", kTextRight | kTextBottom | kTextSingleLine},
      {"center", kTextCenter},
      {"top", kTextSingleLine},
      {"middle", 0},
  };
  // The starting flags are 0, so each expected value is exactly what the words add.
  for (const auto& c : cases) EXPECT_EQ(ApplyLabelAlign(0, test::U16(c.value)), c.expected) << c.value;
}

// An id missing from the table gives empty text, not the id itself, and the label's own text wins
// over an id that resolves.
TEST(TextAttributes, TextIdIsLookedUpWhileTextIsEmpty) {
  // The string table is one global object, so the test fills it here and clears it before it ends.
  LangManager::GetInstance().LoadStringTableFromBytes("STRID_A=from table\n");
  Label label;
  label.SetAttribute(u"textid", u"STRID_MISSING");
  EXPECT_EQ(label.GetText(), u"");
  label.SetAttribute(u"textid", u"STRID_A");
  EXPECT_EQ(label.GetText(), u"from table");
  label.SetAttribute(u"text", u"own");
  EXPECT_EQ(label.GetText(), u"own");
  // A rich edit reads its text id once.
  RichEdit edit;
  edit.SetAttribute(u"textid", u"STRID_A");
  edit.SetAttribute(u"prompttextid", u"STRID_A");
  // Clearing the table shows when each id is resolved. The edit's text was fetched as the
  // attribute was set and survives, while its prompt is looked up on reading and comes back empty.
  LangManager::GetInstance().Clear();
  EXPECT_EQ(edit.GetText(), u"from table");
  EXPECT_EQ(edit.GetPromptText(), u"");
}

// The pushed colour falls back to the hot one and then to the normal one: with just "n" set both
// states give "n", and once hot is "h" pushed gives "h".
TEST(TextAttributes, StateTextColorsFallBack) {
  Button b;
  b.SetAttribute(u"normaltextcolor", u"n");
  EXPECT_EQ(b.GetPaintStateTextColor(kControlStateHot), u"n");
  EXPECT_EQ(b.GetPaintStateTextColor(kControlStatePushed), u"n");
  b.SetAttribute(u"hottextcolor", u"h");
  EXPECT_EQ(b.GetPaintStateTextColor(kControlStatePushed), u"h");
  // An empty colour counts as not set. The disabled state then goes straight to the normal "n",
  // although hot is "h" by now.
  b.SetAttribute(u"disabledtextcolor", u"");
  EXPECT_EQ(b.GetPaintStateTextColor(kControlStateDisabled), u"n");
}

TEST(TextAttributes, LabelSizesItselfToTextAndPadding) {
  Label label;  // no window: the default 7x16 measurer
  label.SetAttribute(u"text", u"abcde");
  label.SetAttribute(u"textpadding", u"2,3,4,5");
  // Five characters of 7 pixels make 35, plus 2 and 4 of side padding; one line of 16 gets 3 and 5
  // above and below. The result is 41x24.
  EXPECT_EQ(label.EstimateSize({500, 500}), (UiSize{35 + 6, 16 + 8}));
  // The fixed width includes the padding. The rows are "ab", "cd" and "e", so the height is 48 + 8
  // = 56. Wrapping needs "singleline" turned off.
  label.SetAttribute(u"width", u"20");
  label.SetAttribute(u"singleline", u"false");
  // Fixed width, text wrapped at 20 - 6 = 14 pixels: two characters a row.
  EXPECT_EQ(label.EstimateSize({500, 500}), (UiSize{20, 3 * 16 + 8}));
}

TEST(TextAttributes, CheckBoxAndOptionSelection) {
  // Declared before the controls so that it is destroyed after them: they point to it, and an
  // option leaves its group there when it ends.
  test::TestWindow window;
  auto cb = Make("CheckBox", {{"selected", "true"}}, &window);
  EXPECT_TRUE(static_cast<CheckBox*>(cb.get())->IsSelected());
  int selects = 0, unselects = 0;
  // The handlers are attached after Make has applied "selected", so the initial selection isn't
  // counted. The comma expression counts and then returns true.
  cb->AttachSelect([&](const EventArgs&) { return ++selects, true; });
  cb->AttachUnSelect([&](const EventArgs&) { return ++unselects, true; });
  // The first activation unselects the box and the second selects it again, which gives one event
  // of each kind.
  static_cast<CheckBox*>(cb.get())->Activate();
  static_cast<CheckBox*>(cb.get())->Activate();
  EXPECT_EQ(unselects, 1);
  EXPECT_EQ(selects, 1);

  // Make sets the window before the attributes, and the group lives in the window. An Option and
  // an OptionBox share group "g" here, while the option in "h" must keep its selection.
  auto a = Make("Option", {{"group", "g"}, {"selected", "true"}}, &window);
  auto b = Make("OptionBox", {{"group", "g"}}, &window);
  auto other = Make("Option", {{"group", "h"}, {"selected", "true"}}, &window);
  static_cast<OptionBox*>(b.get())->Activate();
  EXPECT_FALSE(static_cast<Option*>(a.get())->IsSelected());
  EXPECT_TRUE(static_cast<OptionBox*>(b.get())->IsSelected());
  EXPECT_TRUE(static_cast<Option*>(other.get())->IsSelected());
  // A click on a selected option keeps it selected.
  static_cast<OptionBox*>(b.get())->Activate();
  EXPECT_TRUE(static_cast<OptionBox*>(b.get())->IsSelected());
  b.reset();  // leaves the group
  static_cast<Option*>(a.get())->Activate();
  // Just a is left in "g"; a destroyed option must not stay listed, since the group would then
  // hold a dangling pointer.
  EXPECT_EQ(window.GetOptionGroup(u"g").size(), 1u);
}

TEST(TextAttributes, ButtonClicksOnPressAndReleaseInside) {
  Button b;
  // No layout runs here, so the rectangle is set by hand. Points (5,5) and (6,6) lie inside it,
  // and (60,6) lies past its right edge at 50.
  b.SetPos({0, 0, 50, 20});
  int clicks = 0;
  b.AttachClick([&](const EventArgs&) { return ++clicks, true; });
  EventArgs down{kEventMouseButtonDown, nullptr, 0, 0, {5, 5}, 0};
  EventArgs up_inside{kEventMouseButtonUp, nullptr, 0, 0, {6, 6}, 0};
  EventArgs up_outside{kEventMouseButtonUp, nullptr, 0, 0, {60, 6}, 0};
  b.HandleMessage(down);
  b.HandleMessage(up_inside);
  b.HandleMessage(down);
  b.HandleMessage(up_outside);
  EXPECT_EQ(clicks, 1);
  // A disabled button ignores the same press and release that counted before.
  b.SetAttribute(u"enabled", u"false");
  b.HandleMessage(down);
  b.HandleMessage(up_inside);
  EXPECT_EQ(clicks, 1);
}

TEST(TextAttributes, RichEditKeys) {
  RichEdit edit;
  int returns = 0, tabs = 0;
  edit.AttachEvent(kEventReturn, [&](const EventArgs&) { return ++returns, true; });
  edit.AttachEvent(kEventTab, [&](const EventArgs&) { return ++tabs, true; });
  // Sends a key press with the key code in wparam and the modifier flags in lparam.
  auto key = [&](uint64_t code, int64_t mods) {
    EventArgs e;
    e.type = kEventKeyDown;
    e.wparam = code;
    e.lparam = mods;
    edit.HandleMessage(e);
  };
  key(RichEdit::kKeyReturn, 0);
  EXPECT_EQ(returns, 0);  // only with "wantreturnmsg"
  // Of the three presses that follow, the plain Return counts; with Ctrl or Shift held no message
  // is sent.
  edit.SetAttribute(u"wantreturnmsg", u"true");
  key(RichEdit::kKeyReturn, 0);
  key(RichEdit::kKeyReturn, kModifierControl);
  key(RichEdit::kKeyReturn, kModifierShift);
  EXPECT_EQ(returns, 1);
  // This setting swaps the roles: Ctrl+Return now sends the message and the plain key does not, so
  // the count goes from 1 to 2.
  edit.SetAttribute(u"returnmsgwantctrl", u"true");
  key(RichEdit::kKeyReturn, kModifierControl);
  key(RichEdit::kKeyReturn, 0);
  EXPECT_EQ(returns, 2);
  // "wanttab" is true by default, so the edit keeps the key and no tab event goes out until the
  // attribute is turned off.
  key(RichEdit::kKeyTab, 0);
  EXPECT_EQ(tabs, 0);
  edit.SetAttribute(u"wanttab", u"false");
  key(RichEdit::kKeyTab, 0);
  EXPECT_EQ(tabs, 1);

  // In number mode inserted text is filtered, not refused as a whole: "a1b2" leaves "12".
  edit.SetAttribute(u"number", u"true");
  edit.InsertText(u"a1b2");
  EXPECT_EQ(edit.GetText(), u"12");
  edit.SetAttribute(u"readonly", u"true");
  edit.InsertText(u"3");
  EXPECT_EQ(edit.GetText(), u"12");
}

// The prompt is shown when it has both a text and a colour and the edit is empty. Setting the text
// alone isn't enough.
TEST(TextAttributes, PromptNeedsAColour) {
  RichEdit edit;
  edit.SetAttribute(u"prompttext", u"name");
  EXPECT_FALSE(edit.IsPromptShown());
  edit.SetAttribute(u"promptcolor", u"grey");
  EXPECT_TRUE(edit.IsPromptShown());
  edit.SetText(u"x");
  EXPECT_FALSE(edit.IsPromptShown());
}

// The colour is chosen from the enabled state at the time of the call, so disabling the edit
// switches "n" to "d" without setting a colour again.
TEST(TextAttributes, RichEditTextColourFollowsEnabled) {
  RichEdit edit;
  edit.SetAttribute(u"normaltextcolor", u"n");
  edit.SetAttribute(u"disabledtextcolor", u"d");
  EXPECT_EQ(edit.GetTextColor(), u"n");
  edit.SetAttribute(u"enabled", u"false");
  EXPECT_EQ(edit.GetTextColor(), u"d");
}

}  // namespace
}  // namespace ui
