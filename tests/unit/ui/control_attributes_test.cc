// Attributes every control accepts: value kinds, defaults, what is ignored and
// what leaves a setting unchanged, in document order.
#include <gtest/gtest.h>

#include "skin/global_manager.h"
#include "skin/lang_manager.h"
#include "ui/box.h"
#include "ui/control.h"
#include "ui_test_util.h"

namespace ui {
namespace {

using test::AttributesOf;
using test::Make;

// One row of the table below; "what" is printed when the row fails.
struct Case {
  const char* what;
  // A list of pairs and not a map, because order matters and a name may come twice: first a good
  // value, then one that must leave it unchanged.
  std::vector<std::pair<std::string, std::string>> attrs;
  const char* name;
  const char* expected;
};

// Each row makes a new control, applies the pairs in order and compares one attribute as the
// control writes it back, so the expected text is in the writer's form: a margin read with spaces
// comes back with commas.
TEST(ControlAttributes, ReadAsHeld) {
  // For width and height -1 means stretch, -2 means auto and other negative numbers are ignored.
  // The limits differ from each other: minwidth ignores -3 but maxwidth takes it. In the margin "1
  // ,2,3,4" the space already counts as the separator, so the comma stands where a number is
  // expected and reads as 0, which moves the rest along to 1,0,2,3.
  const Case kCases[] = {
      // Layout.
      {"width default is stretch", {}, "width", "stretch"},
      {"width fixed", {{"width", "120"}}, "width", "120"},
      {"width with a unit suffix reads the number", {{"width", "120px"}}, "width", "120"},
      {"width -1 is stretch", {{"width", "50"}, {"width", "-1"}}, "width", "stretch"},
      {"width -2 is auto", {{"width", "-2"}}, "width", "auto"},
      {"width auto", {{"width", "auto"}}, "width", "auto"},
      {"width -5 leaves it unchanged", {{"width", "40"}, {"width", "-5"}}, "width", "40"},
      {"width 0 is zero pixels", {{"width", "0"}}, "width", "0"},
      {"height as width", {{"height", "stretch"}, {"height", "-7"}}, "height", "stretch"},
      {"minwidth default", {}, "minwidth", "-1"},
      {"minwidth -3 is ignored", {{"minwidth", "10"}, {"minwidth", "-3"}}, "minwidth", "10"},
      {"maxwidth default", {}, "maxwidth", "9999999"},
      {"maxwidth -3 is taken", {{"maxwidth", "-3"}}, "maxwidth", "-3"},
      {"maxheight auto is taken", {{"maxheight", "auto"}}, "maxheight", "auto"},
      {"margin with commas", {{"margin", "1,2,3,4"}}, "margin", "1,2,3,4"},
      {"margin with spaces reads the same", {{"margin", "1 2 3 4"}}, "margin", "1,2,3,4"},
      {"margin space before comma reads 0", {{"margin", "1 ,2,3,4"}}, "margin", "1,0,2,3"},
      {"margin too short reads 0", {{"margin", "5"}}, "margin", "5,0,0,0"},
      {"halign center", {{"halign", "center"}}, "halign", "center"},
      {"halign unknown word unchanged", {{"halign", "right"}, {"halign", "middle"}}, "halign", "right"},
      {"valign bottom", {{"valign", "bottom"}}, "valign", "bottom"},
      {"float", {{"float", "true"}}, "float", "true"},
      {"renderoffset", {{"renderoffset", "3,-4"}}, "renderoffset", "3,-4"},
      // Appearance.
      {"bkcolor strips leading white space", {{"bkcolor", "  bk_blue"}}, "bkcolor", "bk_blue"},
      {"bkcolor1", {{"bkcolor1", "\tbk_dark"}}, "bkcolor1", "bk_dark"},
      {"bkimage keeps the string", {{"bkimage", "file='a.png' corner='1,1,1,1'"}}, "bkimage",
       "file='a.png' corner='1,1,1,1'"},
      {"normalcolor keeps white space", {{"normalcolor", " x"}}, "normalcolor", " x"},
      {"hotcolor switches the hot fade on", {{"hotcolor", "hot"}}, "fadehot", "true"},
      {"hotimage switches the hot fade on", {{"hotimage", "h.png"}}, "fadehot", "true"},
      {"forehotimage switches the hot fade on", {{"forehotimage", "h.png"}}, "fadehot", "true"},
      {"pushedcolor does not", {{"pushedcolor", "p"}}, "fadehot", "false"},
      {"fadehot can be switched off after hotcolor", {{"hotcolor", "h"}, {"fadehot", "false"}}, "fadehot",
       "false"},
      {"bordersize single", {{"bordersize", "2"}}, "bordersize", "2"},
      {"bordersize single clears the sides", {{"bordersize", "0,0,0,1"}, {"bordersize", "2"}},
       "bottombordersize", "0"},
      {"bordersize four keeps the single", {{"bordersize", "2"}, {"bordersize", "0,0,0,1"}}, "bordersize",
       "2"},
      {"bordersize four sets the sides", {{"bordersize", "2"}, {"bordersize", "0,0,0,1"}},
       "bottombordersize", "1"},
      {"leftbordersize", {{"leftbordersize", "3"}}, "leftbordersize", "3"},
      {"borderround", {{"borderround", "5,6"}}, "borderround", "5,6"},
      {"alpha", {{"alpha", "128"}}, "alpha", "128"},
      {"alpha is kept within 0 to 255", {{"alpha", "300"}}, "alpha", "255"},
      {"state hot", {{"state", "hot"}}, "state", "hot"},
      {"state unknown unchanged", {{"state", "pushed"}, {"state", "weird"}}, "state", "pushed"},
      {"cursortype hand", {{"cursortype", "hand"}}, "cursortype", "hand"},
      {"cursortype unknown unchanged", {{"cursortype", "ibeam"}, {"cursortype", "cross"}}, "cursortype",
       "ibeam"},
      {"cache", {{"cache", "true"}}, "cache", "true"},
      // Behaviour and identity.
      {"name", {{"name", "btn_close"}}, "name", "btn_close"},
      {"visible True is false", {{"visible", "True"}}, "visible", "false"},
      {"visible 1 is false", {{"visible", "1"}}, "visible", "false"},
      {"fadevisible true shows", {{"visible", "false"}, {"fadevisible", "true"}}, "visible", "true"},
      {"fadevisible other hides", {{"fadevisible", "yes"}}, "visible", "false"},
      {"enabled false", {{"enabled", "false"}}, "enabled", "false"},
      {"enabled false shows disabled", {{"enabled", "false"}}, "state", "disabled"},
      {"state normal on a disabled control", {{"enabled", "false"}, {"state", "normal"}}, "state", "normal"},
      {"mouse", {{"mouse", "false"}}, "mouse", "false"},
      {"keyboard", {{"keyboard", "false"}}, "keyboard", "false"},
      {"receivepointer", {{"receivepointer", "false"}}, "receivepointer", "false"},
      {"nofocus default", {}, "nofocus", "false"},
      {"nofocus false still sets it", {{"nofocus", "false"}}, "nofocus", "true"},
      {"menu", {{"menu", "true"}}, "menu", "true"},
      {"tooltiptext line breaks", {{"tooltiptext", "one<n>two"}}, "tooltiptext", "one\r\ntwo"},
      {"tooltiptextid", {{"tooltiptextid", "STRID_TIP"}}, "tooltiptextid", "STRID_TIP"},
      {"dataid", {{"dataid", "42"}}, "dataid", "42"},
      {"unknown attribute is ignored", {{"Width", "10"}}, "width", "stretch"},
      // Animations.
      {"fadealpha", {{"fadealpha", "true"}}, "fadealpha", "true"},
      {"fadewidth", {{"fadewidth", "true"}}, "fadewidth", "true"},
      {"fadeheight", {{"fadeheight", "true"}}, "fadeheight", "true"},
      {"fadeinoutxfromleft", {{"fadeinoutxfromleft", "true"}}, "fadeinoutxfromleft", "true"},
      {"fadeinoutxfromright", {{"fadeinoutxfromright", "true"}}, "fadeinoutxfromright", "true"},
      {"fadeinoutyfromtop", {{"fadeinoutyfromtop", "true"}}, "fadeinoutyfromtop", "true"},
      {"fadeinoutyfrombottom", {{"fadeinoutyfrombottom", "true"}}, "fadeinoutyfrombottom", "true"},
  };
  for (const Case& c : kCases) {
    auto control = Make("Control", c.attrs);
    auto attrs = AttributesOf(*control);
    // Checked first because operator[] would add an empty entry for a missing name, and the
    // failure would then look like a wrong value.
    ASSERT_TRUE(attrs.count(c.name)) << c.what;
    EXPECT_EQ(attrs[c.name], c.expected) << c.what;
  }
}

TEST(ControlAttributes, StateSetsTheHotFadeLevel) {
  auto c = Make("Control", {{"state", "hot"}});
  // 255 is fully hot and 0 not hot at all; the attribute goes straight to either end.
  EXPECT_EQ(c->GetHotAlpha(), 255);
  c->SetAttribute(u"state", u"normal");
  EXPECT_EQ(c->GetHotAlpha(), 0);
  // "state" does not enable or disable.
  c->SetAttribute(u"state", u"disabled");
  // The "disabled" state is only what the control shows. The link runs the other way: "enabled"
  // set to false also changes the state.
  EXPECT_TRUE(c->IsEnabled());
}

TEST(ControlAttributes, TooltipFallsBackToItsTextId) {
  // The text is found through its id in the string table, so the table is loaded before the
  // tooltip is asked for.
  LangManager::GetInstance().LoadStringTableFromBytes("STRID_TIP=from table\n");
  auto c = Make("Control", {{"tooltiptextid", "STRID_TIP"}});
  EXPECT_EQ(c->GetToolTipText(), u"from table");
  // A text of its own wins over the id, which is still set.
  c->SetAttribute(u"tooltiptext", u"own");
  EXPECT_EQ(c->GetToolTipText(), u"own");
  // The language manager is a single shared object, so the strings are removed for the tests that
  // follow.
  LangManager::GetInstance().Clear();
}

// Sets up global classes and classes of one window. "shared" is in both with different heights, 1
// and 2, so the height a control ends up with tells which one was used.
class ClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GlobalManager::AddClass(u"wide", u"width=\"300\"");
    GlobalManager::AddClass(u"narrow", u"width=\"20\" height=\"10\"");
    GlobalManager::AddClass(u"shared", u"height=\"1\"");
    // This class names itself before it sets its height, so the height is only reached if the
    // inner reference comes to an end.
    GlobalManager::AddClass(u"loop", u"class=\"loop\" height=\"5\"");
    window_.AddClass(u"shared", u"height=\"2\"");
    window_.AddClass(u"mine", u"height=\"3\"");
  }
  // The global classes outlive the fixture and have to be dropped; the window's own go with
  // window_.
  void TearDown() override { test::ResetSkin(); }
  test::TestWindow window_;
};

// A class acts as if its attributes stood where "class" stands. "wide narrow" sets the width to
// 300 and then 20, a later width of 5 replaces that, and a class that comes after a width replaces
// it in turn. Unknown names and extra spaces are passed over.
TEST_F(ClassTest, ClassesApplyInOrderAtTheirPosition) {
  struct C {
    std::vector<std::pair<std::string, std::string>> attrs;
    const char* width;
    const char* height;
  } cases[] = {
      {{{"class", "wide narrow"}}, "20", "10"},
      {{{"class", "wide narrow"}, {"width", "5"}}, "5", "10"},
      {{{"width", "5"}, {"class", "wide"}}, "300", "stretch"},
      {{{"class", "  unknown   wide  "}}, "300", "stretch"},
      // A global class wins over the window's class of the same name.
      {{{"class", "shared"}}, "stretch", "1"},
      {{{"class", "mine"}}, "stretch", "3"},
  };
  for (const auto& c : cases) {
    // The window is passed in so that its classes can be found as well as the global ones.
    auto control = Make("Control", c.attrs, &window_);
    auto attrs = AttributesOf(*control);
    EXPECT_EQ(attrs["width"], c.width);
    EXPECT_EQ(attrs["height"], c.height);
  }
}

TEST_F(ClassTest, ClassNamingItselfEnds) {
  auto control = Make("Control", {{"class", "loop"}}, &window_);
  // The height after the self reference is still applied: the inner use is cut short, not the
  // whole class.
  EXPECT_EQ(control->GetFixedHeight(), 5);
}

// The pair after a double space is lost, but reading picks up again at the next one: height keeps
// its default while margin is set.
TEST(ControlAttributes, AttributeListSkipsAPairAfterTwoSpaces) {
  Control c;
  c.ApplyAttributeList(u"width=\"1\"  height=\"2\" margin=\"3,3,3,3\"");
  EXPECT_EQ(c.GetFixedWidth(), 1);
  EXPECT_EQ(c.GetFixedHeight(), kLengthStretch);
  EXPECT_EQ(c.GetMargin(), (UiRect{3, 3, 3, 3}));
}

TEST(ControlEvents, HandlersRunThenBubbleAndStopOnFalse) {
  // The root is a local, and the boxes and controls under it come from new because the parent owns
  // and frees its children.
  Box root;
  auto* inner = new Box;
  auto* leaf = new Control;
  root.Add(inner);
  inner->Add(leaf);
  std::vector<std::string> order;
  // The control's own handlers for the event run first, then those attached for all events, then
  // the bubbled handlers from the nearest parent outwards.
  leaf->AttachEvent(kEventMouseEnter, [&](const EventArgs& e) {
    EXPECT_EQ(e.sender, leaf);
    order.push_back("own");
    return true;
  });
  leaf->AttachAllEvents([&](const EventArgs&) {
    order.push_back("own-all");
    return true;
  });
  inner->AttachBubbledEvent(kEventMouseEnter, [&](const EventArgs&) {
    order.push_back("inner");
    return true;
  });
  root.AttachBubbledEvent(kEventMouseEnter, [&](const EventArgs&) {
    order.push_back("root");
    return true;
  });
  // SendEvent gives true when the event went all the way up with no handler returning false.
  EXPECT_TRUE(leaf->SendEvent(kEventMouseEnter));
  EXPECT_EQ(order, (std::vector<std::string>{"own", "own-all", "inner", "root"}));

  order.clear();
  // This handler returns false, so the root's is not reached and SendEvent returns false.
  inner->AttachBubbledEvent(kEventMouseLeave, [&](const EventArgs&) { return false; });
  root.AttachBubbledEvent(kEventMouseLeave, [&](const EventArgs&) {
    order.push_back("root");
    return true;
  });
  EXPECT_FALSE(leaf->SendEvent(kEventMouseLeave));
  // The leaf's handler for all events runs for this type too, while "own" was attached for mouse
  // enter only. The inner handler records nothing.
  EXPECT_EQ(order, std::vector<std::string>{"own-all"});
}

TEST(ControlEvents, AHandlerMayDeleteTheSender) {
  Box root;
  auto* leaf = new Control;
  root.Add(leaf);
  bool root_ran = false;
  leaf->AttachEvent(kEventMouseEnter, [&](const EventArgs&) {
    // Removing the leaf deletes it while its own event is still being sent. After the handler
    // returns, the sender must not be touched again.
    root.Remove(leaf);
    return true;
  });
  root.AttachBubbledEvent(kEventMouseEnter, [&](const EventArgs&) {
    root_ran = true;
    return true;
  });
  // The handler returned true, yet the result is false: with the sender gone, the event ends there
  // and doesn't bubble to the root.
  EXPECT_FALSE(leaf->SendEvent(kEventMouseEnter));
  EXPECT_FALSE(root_ran);
  EXPECT_EQ(root.GetCount(), 0u);
}

// Names in documents are matched exactly, case included, and need not repeat the constant's name:
// "buttondown" is the mouse button event. A name that isn't known gives kEventNone and not an
// error.
TEST(ControlEvents, DocumentEventNames) {
  EXPECT_EQ(EventTypeFromName(u"mouseenter"), kEventMouseEnter);
  EXPECT_EQ(EventTypeFromName(u"buttondown"), kEventMouseButtonDown);
  EXPECT_EQ(EventTypeFromName(u"windowclose"), kEventWindowClose);
  EXPECT_EQ(EventTypeFromName(u"click"), kEventNone);
  EXPECT_EQ(EventTypeFromName(u"MouseEnter"), kEventNone);
}

}  // namespace
}  // namespace ui
