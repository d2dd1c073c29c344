// Arrangements: overlapping box, row, column and grid, with fixed, "auto" and
// "stretch" sizes, min and max, margins, padding, childmargin, alignment and float.
#include <gtest/gtest.h>

#include "ui/box.h"
#include "ui/controls/label.h"
#include "ui/window_builder.h"
#include "ui_test_util.h"

namespace ui {
namespace {

// Builds markup text, lays the root out in 0,0,w,h and returns each named control's rectangle.
std::map<std::string, UiRect> Layout(const std::string& markup, int w, int h) {
  // The markup is wrapped in a single outer element, so a fragment still parses as a document with
  // one root. If nothing can be built the map stays empty, and the caller's check for the name
  // reports the case.
  WindowBuilder b;
  std::unique_ptr<Control> root(b.Create(test::U16("<R>" + markup + "</R>"), nullptr, nullptr, nullptr));
  std::map<std::string, UiRect> rects;
  if (!root) return rects;
  root->SetPos({0, 0, w, h});
  // The tree is walked with an explicit stack that pops the last sibling first. If two siblings
  // had the same name, the earlier one would be written last and win, so names in a case should be
  // unique.
  std::vector<Control*> stack{root.get()};
  while (!stack.empty()) {
    Control* c = stack.back();
    stack.pop_back();
    if (!c->GetName().empty()) rects[base::UTF16ToUTF8(c->GetName())] = c->GetPos();
    // The cast to Box is valid only behind this check; a plain Control has no items to walk.
    if (c->IsContainer())
      for (Control* child : static_cast<Box*>(c)->GetItems()) stack.push_back(child);
  }
  return rects;
}

// Every case is laid out in 400x100, so expected values follow from those two numbers. Three equal
// children get 400 / 3 = 133 each, and the last runs from 266 to 400, which makes it 134 wide. In
// the padding case b starts at 10 (padding) + 2 (margin) + 50 (width) + 4 (childmargin) = 66 and
// ends at 400 - 10 = 390.
TEST(Layout, Arrangements) {
  struct Case {
    const char* what;
    const char* markup;
    const char* name;
    // Holds edges (left, top, right, bottom), not a position and a size: {100, 0, 250, 100} is 150
    // wide.
    UiRect expected;
  } cases[] = {
      {"row shares what fixed children leave", R"(<HBox><Control name="a" width="100"/><Control name="b"/><Control name="c"/></HBox>)",
       "b", {100, 0, 250, 100}},
      {"row: last stretch child takes the odd pixel", R"(<HBox><Control name="a"/><Control name="b"/><Control name="c"/></HBox>)",
       "c", {266, 0, 400, 100}},
      {"row honours max and shares the rest", R"(<HBox><Control name="a" maxwidth="50"/><Control name="b"/></HBox>)", "b",
       {50, 0, 400, 100}},
      {"row honours min", R"(<HBox><Control name="a" minwidth="300"/><Control name="b"/></HBox>)", "b", {300, 0, 400, 100}},
      {"row with padding, margin and childmargin",
       R"(<HBox padding="10,5,10,5" childmargin="4"><Control name="a" width="50" margin="2,3,0,0"/><Control name="b"/></HBox>)",
       "b", {66, 5, 390, 95}},
      {"row aligns vertically", R"(<HBox><Control name="a" width="10" height="20" valign="center"/></HBox>)", "a",
       {0, 40, 10, 60}},
      {"row places auto labels by their text", R"(<HBox><Label name="a" text="abc"/><Control name="b"/></HBox>)", "b",
       {21, 0, 400, 100}},
      {"column shares height", R"(<VBox><Control name="a" height="40"/><Control name="b"/></VBox>)", "b", {0, 40, 400, 100}},
      {"column aligns horizontally", R"(<VBox><Control name="a" width="100" height="10" halign="right"/></VBox>)", "a",
       {300, 0, 400, 10}},
      {"column centres", R"(<VBox><Control name="a" width="100" height="10" halign="center"/></VBox>)", "a",
       {150, 0, 250, 10}},
      {"box overlaps and aligns", R"(<Box><Control name="a"/><Control name="b" width="40" height="20" halign="right" valign="bottom"/></Box>)",
       "b", {360, 80, 400, 100}},
      {"box child margin", R"(<Box><Control name="a" margin="5,6,7,8"/></Box>)", "a", {5, 6, 393, 92}},
      {"float child leaves the row", R"(<HBox><Control name="f" float="true" width="30" height="30" margin="10,10,0,0"/><Control name="a"/></HBox>)",
       "a", {0, 0, 400, 100}},
      {"float child placed by its margin", R"(<HBox><Control name="f" float="true" width="30" height="30" margin="10,10,0,0"/><Control name="a"/></HBox>)",
       "f", {10, 10, 40, 40}},
      {"hidden children take no room", R"(<HBox><Control name="a" visible="false"/><Control name="b"/></HBox>)", "b",
       {0, 0, 400, 100}},
      {"zero width", R"(<HBox><Control name="a" width="0"/><Control name="b"/></HBox>)", "b", {0, 0, 400, 100}},
      {"grid with item size", R"(<TileBox columns="3" itemsize="50,20" childmargin="5"><Control/><Control/><Control/><Control name="d"/></TileBox>)",
       "d", {0, 25, 50, 45}},
      {"grid divides the row without an item width", R"(<TileBox columns="4"><Control height="10"/><Control name="b" height="10"/></TileBox>)",
       "b", {100, 0, 200, 10}},
      {"tile list is a grid", R"(<TileListBox columns="2" itemsize="30,30"><Control/><Control/><Control name="c"/></TileListBox>)",
       "c", {0, 30, 30, 60}},
      {"child larger than the row overflows", R"(<HBox><Control name="a" width="500"/><Control name="b"/></HBox>)", "b",
       {500, 0, 500, 100}},
  };
  for (const Case& c : cases) {
    auto rects = Layout(c.markup, 400, 100);
    // Checked before the lookup below, because operator[] on a map would insert an empty rectangle
    // for a missing name and hide the real cause.
    ASSERT_TRUE(rects.count(c.name)) << c.what;
    EXPECT_EQ(rects[c.name], c.expected) << c.what;
  }
}

// Asks for the estimate directly, with no SetPos first. The stretch child adds no width of its
// own, yet the childmargin before it still counts, which is the second 5 in the sum. The label
// gives 14 for two characters, the same 7 per character as the 21 for "abc" in the table above.
TEST(Layout, AutoContainersMeasureTheirChildren) {
  WindowBuilder b;
  std::unique_ptr<Control> row(b.Create(
      u"<R><HBox width=\"auto\" height=\"auto\" padding=\"1,2,3,4\" childmargin=\"5\">"
      u"<Control width=\"10\" height=\"7\" margin=\"1,1,1,1\"/><Label text=\"ab\"/><Control/></HBox></R>",
      nullptr, nullptr, nullptr));
  // 1+ (1+10+1) +5+ 14 +5+ 0 +3 ; height: max(7+2, 16, 0) + 2 + 4.
  EXPECT_EQ(row->EstimateSize({1000, 1000}), (UiSize{40, 22}));
}

// The order of the steps matters: no image, then an image with a source rectangle, then one
// without. The last step also shows that the 20x10 from the previous image is not kept.
TEST(Layout, AutoControlTakesItsImagesSize) {
  Control c;
  c.SetAttribute(u"width", u"auto");
  c.SetAttribute(u"height", u"auto");
  EXPECT_EQ(c.EstimateSize({100, 100}), (UiSize{0, 0}));
  // The size comes from the source rectangle, right minus left and bottom minus top, so the file
  // itself need not exist.
  c.SetAttribute(u"bkimage", u"file='missing.png' source='0,0,20,10'");
  EXPECT_EQ(c.EstimateSize({100, 100}), (UiSize{20, 10}));
  c.SetAttribute(u"bkimage", u"missing.png");  // cannot be decoded: no size
  EXPECT_EQ(c.EstimateSize({100, 100}), (UiSize{0, 0}));
}

}  // namespace
}  // namespace ui
