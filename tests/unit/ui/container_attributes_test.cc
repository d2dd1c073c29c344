// Containers, lists, scroll bars, tab and child boxes, combos, and the value
// controls (progress, slider, circle progress).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "skin/global_manager.h"
#include "ui/controls/combo.h"
#include "ui/controls/list_box.h"
#include "ui/controls/progress.h"
#include "ui/controls/tab_box.h"
#include "ui_test_util.h"

namespace ui {
namespace {

using test::AttributesOf;
using test::CheckAttributeCases;
using test::Make;

// Each row gives an element, the attributes set on it in order, the name read back and the text
// expected. An empty list pins the default, and a repeated name shows what a second value does to
// the first: columns 3 and then 0 stays 3, and -2 on a new TileBox leaves the default 1.
TEST(ContainerAttributes, DefaultsAndValues) {
  // A scroll bar's "hor" swaps its untouched default size of 16 by 0 to 0 by 16, but once height
  // is 40 the width keeps its 16. Its value is held within the range, so 70 with a range of 50
  // reads 50 and -3 reads 0. A "vscrollbarstyle" alone is enough to make "vscrollbar" read true.
  CheckAttributeCases({
      {"Box", {}, "mousechild", "true"},
      {"HBox", {{"mousechild", "false"}}, "mousechild", "false"},
      {"VBox", {{"padding", "1,2,3,4"}}, "padding", "1,2,3,4"},
      {"Box", {{"childmargin", "6"}}, "childmargin", "6"},
      {"TileBox", {}, "columns", "1"},
      {"TileBox", {{"columns", "4"}}, "columns", "4"},
      {"TileBox", {{"columns", "3"}, {"columns", "0"}}, "columns", "3"},
      {"TileBox", {{"columns", "-2"}}, "columns", "1"},
      {"TileListBox", {}, "itemsize", "0,0"},
      {"TileListBox", {{"itemsize", "80,60"}}, "itemsize", "80,60"},
      {"ListBox", {}, "vscrollunit", "30"},
      {"VListBox", {{"vscrollunit", "12"}}, "vscrollunit", "12"},
      {"HListBox", {{"hscrollunit", "7"}}, "hscrollunit", "7"},
      {"ListBox", {}, "scrollbarfloat", "true"},
      {"ListBox", {{"scrollbarfloat", "false"}}, "scrollbarfloat", "false"},
      {"ListBox", {{"scrollbarpadding", "1,1,1,1"}}, "scrollbarpadding", "1,1,1,1"},
      {"ListBox", {{"holdend", "true"}}, "holdend", "true"},
      {"ListBox", {{"defaultdisplayscrollbar", "false"}}, "defaultdisplayscrollbar", "false"},
      {"ListBox", {{"scrollselect", "true"}}, "scrollselect", "true"},
      {"TreeView", {{"indent", "12"}}, "indent", "12"},
      {"TreeView", {{"scrollselect", "true"}}, "scrollselect", "true"},
      {"VirtualListBox", {{"vscrollbar", "true"}}, "vscrollbar", "true"},
      {"ListBox", {{"vscrollbar", "true"}, {"vscrollbar", "false"}}, "vscrollbar", "false"},
      {"ListBox", {{"vscrollbarstyle", "width=\"8\""}}, "vscrollbar", "true"},
      {"TabBox", {}, "selectedid", "-1"},
      {"TabBox", {{"fadeswitch", "true"}}, "fadeswitch", "true"},
      {"ChildBox", {{"xmlfile", "parts/a.xml"}}, "xmlfile", "parts/a.xml"},
      {"Combo", {}, "dropboxsize", "0,150"},
      {"Combo", {{"dropboxsize", "200,300"}}, "dropboxsize", "200,300"},
      {"Combo", {{"popuptop", "true"}}, "popuptop", "true"},
      {"Combo", {{"vscrollbar", "false"}}, "width", "stretch"},
      {"ScrollBar", {}, "float", "true"},
      {"ScrollBar", {}, "width", "16"},
      {"ScrollBar", {}, "height", "0"},
      {"ScrollBar", {{"hor", "true"}}, "height", "16"},
      {"ScrollBar", {{"hor", "true"}}, "width", "0"},
      {"ScrollBar", {{"height", "40"}, {"hor", "true"}}, "width", "16"},
      {"ScrollBar", {}, "range", "100"},
      {"ScrollBar", {{"range", "50"}, {"value", "70"}}, "value", "50"},
      {"ScrollBar", {{"value", "-3"}}, "value", "0"},
      {"ScrollBar", {}, "linesize", "8"},
      {"ScrollBar", {}, "thumbminlength", "30"},
      {"ScrollBar", {{"showbutton1", "false"}}, "showbutton1", "false"},
      {"ScrollBar", {}, "showbutton2", "true"},
      {"ScrollBar", {}, "autohidescroll", "true"},
      {"ScrollBar", {{"thumbhotimage", "t.png"}}, "thumbhotimage", "t.png"},
      {"ScrollBar", {{"button2disabledimage", "b.png"}}, "button2disabledimage", "b.png"},
      {"ScrollBar", {{"railpushedimage", "r.png"}}, "railpushedimage", "r.png"},
      {"ScrollBar", {{"bknormalimage", "k.png"}}, "bknormalimage", "k.png"},
      {"ScrollBar", {{"bkimage", "k.png"}}, "bkimage", "k.png"},
  });
}

// The same row layout as above, for the controls that show a value. A fraction is dropped when the
// value is written, so 42.9 reads 42, and colour names lose their leading white space.
TEST(ValueAttributes, DefaultsAndValues) {
  CheckAttributeCases({
      {"Progress", {}, "height", "12"},
      {"Progress", {}, "width", "auto"},
      {"Slider", {}, "height", "12"},
      {"CircleProgress", {}, "width", "auto"},
      {"Progress", {}, "align", "center top"},
      {"Progress", {}, "endellipsis", "false"},
      {"Progress", {}, "hor", "true"},
      {"Progress", {}, "min", "0"},
      {"Progress", {}, "max", "100"},
      {"Progress", {{"value", "42.9"}}, "value", "42"},
      {"Progress", {{"min", "50"}, {"max", "50"}}, "max", "50"},
      {"Progress", {{"progresscolor", "  green"}}, "progresscolor", "green"},
      {"Progress", {{"progressimage", "p.png"}}, "progressimage", "p.png"},
      {"Progress", {{"isstretchfore", "false"}}, "isstretchfore", "false"},
      {"Progress", {{"text", "50%"}}, "text", "50%"},
      {"Slider", {}, "step", "1"},
      {"Slider", {{"step", "5"}}, "step", "5"},
      {"Slider", {}, "thumbsize", "10,10"},
      {"Slider", {{"thumbdisabledimage", "d.png"}}, "thumbdisabledimage", "d.png"},
      {"Slider", {{"progressbarpadding", "1,2,3,4"}}, "progressbarpadding", "1,2,3,4"},
      {"Slider", {{"value", "3"}}, "value", "3"},
      {"CircleProgress", {}, "circular", "true"},
      {"CircleProgress", {}, "circlewidth", "1"},
      {"CircleProgress", {}, "clockwise", "true"},
      {"CircleProgress", {{"fgcolor", " blue"}}, "fgcolor", "blue"},
      {"CircleProgress", {{"indicator", "ind.png"}}, "indicator", "ind.png"},
  });
}

TEST(ContainerAttributes, ScrollBarsTakeTheirClasses) {
  // Both classes are registered before Make, because the bars are created while the list's
  // attributes are being applied.
  GlobalManager::AddClass(u"vscrollbar", u"width=\"8\"");
  GlobalManager::AddClass(u"hscrollbar", u"height=\"6\"");
  // The horizontal bar is asked for by its style string only. It must end up with the class's
  // height of 6 and the style's line size of 3, so the style adds to the class instead of
  // replacing it.
  auto list = Make("ListBox", {{"vscrollbar", "true"}, {"hscrollbarstyle", "linesize=\"3\""}});
  auto* box = static_cast<ListBox*>(list.get());
  ASSERT_NE(box->GetVerticalScrollBar(), nullptr);
  EXPECT_EQ(box->GetVerticalScrollBar()->GetFixedWidth(), 8);
  // No layout has run yet, so there is nothing to scroll: the list's bar is hidden with a range of
  // 0, unlike a separate ScrollBar element, whose range starts at 100.
  EXPECT_FALSE(box->GetVerticalScrollBar()->IsVisible());
  EXPECT_EQ(box->GetVerticalScrollBar()->GetScrollRange(), 0);
  ASSERT_NE(box->GetHorizontalScrollBar(), nullptr);
  EXPECT_TRUE(box->GetHorizontalScrollBar()->IsHorizontal());
  EXPECT_EQ(box->GetHorizontalScrollBar()->GetFixedHeight(), 6);
  EXPECT_EQ(box->GetHorizontalScrollBar()->GetLineSize(), 3);
  // The classes are global. Left in place they would shape bars made by later tests, such as the
  // one below that counts on a width of 16.
  test::ResetSkin();
}

TEST(ContainerAttributes, ListScrollsItsChildren) {
  auto list = Make("VListBox", {{"vscrollbar", "true"}});
  auto* box = static_cast<ListBox*>(list.get());
  // The box takes over each child, hence release().
  for (int i = 0; i < 10; ++i) box->Add(Make("Control", {{"height", "30"}}).release());
  // Setting the position runs the layout, which works out the range: ten children of 30 make 300,
  // less the view of 100, leaves 200.
  box->SetPos({0, 0, 100, 100});
  EXPECT_EQ(box->GetScrollRange().cy, 200);
  ASSERT_TRUE(box->GetVerticalScrollBar()->IsVisible());
  // The bar lies along the right edge over the full height, and its default width of 16 puts its
  // left side at 100 - 16 = 84.
  EXPECT_EQ(box->GetVerticalScrollBar()->GetPos(), (UiRect{84, 0, 100, 100}));
  EventArgs wheel;
  wheel.type = kEventMouseScrollWheel;
  // One wheel notch down. The field is unsigned, so the negative delta travels as its bit pattern
  // and the handler has to recover the sign.
  wheel.wparam = static_cast<uint64_t>(-120);
  box->HandleMessage(wheel);
  // One notch moves the view by the default "vscrollunit" of 30, which is also one child's height,
  // so the second child now starts at the top.
  EXPECT_EQ(box->GetScrollPos().cy, 30);
  EXPECT_EQ(box->GetItemAt(1)->GetPos().top, 0);
  // "holdend": a view at the end stays there when items are added.
  box->SetAttribute(u"holdend", u"true");
  // 200 is the end of the current range, the place from which "holdend" has to follow.
  box->SetScrollPos({0, 200});
  box->Add(Make("Control", {{"height", "30"}}).release());
  // The rectangle is the same as before; it is set again so that the layout takes in the eleventh
  // child. The range becomes 11 * 30 - 100 = 230 and the view moves there.
  box->SetPos({0, 0, 100, 100});
  EXPECT_EQ(box->GetScrollPos().cy, 230);
}

TEST(ContainerAttributes, TabBoxShowsOneChild) {
  WindowBuilder b;
  // Create returns the control for the element inside the document's root element, not one for
  // <R>, which is why the result can be cast to TabBox.
  std::unique_ptr<Control> tab(
      b.Create(u"<R><TabBox selectedid=\"1\"><Control/><Control/><Control/></TabBox></R>", nullptr, nullptr, nullptr));
  auto* t = static_cast<TabBox*>(tab.get());
  EXPECT_EQ(t->GetCurSel(), 1);
  EXPECT_FALSE(t->GetItemAt(0)->IsVisible());
  EXPECT_TRUE(t->GetItemAt(1)->IsVisible());
  EXPECT_FALSE(t->GetItemAt(2)->IsVisible());
  // Without "selectedid" the selection passes over the child marked invisible and lands on index
  // 1. The third child is hidden although its own attributes don't ask for it.
  std::unique_ptr<Control> first(b.Create(
      u"<R><TabBox><Control visible=\"false\"/><Control name=\"shown\"/><Control/></TabBox></R>", nullptr, nullptr,
      nullptr));
  t = static_cast<TabBox*>(first.get());
  EXPECT_EQ(t->GetCurSel(), 1);
  EXPECT_FALSE(t->GetItemAt(2)->IsVisible());
  EXPECT_TRUE(t->SelectItem(2));
  EXPECT_FALSE(t->GetItemAt(1)->IsVisible());
  // With three children the valid indexes are 0 to 2; anything else is refused with false.
  EXPECT_FALSE(t->SelectItem(3));
}

TEST(ContainerAttributes, ComboDropBox) {
  // "dropbox" is itself an attribute list, applied to the drop-down list and not to the combo.
  auto combo = Make("Combo", {{"dropbox", "padding=\"2,2,2,2\" bkcolor=\"white\""}, {"dropboxsize", "200,300"}});
  auto* c = static_cast<Combo*>(combo.get());
  c->Add(Make("ListContainerElement", {{"text", "one"}}).release());
  // Items added to the combo go into its list, and one that is already selected when added becomes
  // the combo's current selection.
  c->Add(Make("ListContainerElement", {{"text", "two"}, {"selected", "true"}}).release());
  ListBox* list = c->GetListBox();
  EXPECT_EQ(list->GetCount(), 2u);
  EXPECT_EQ(list->GetLayout()->GetPadding(), (UiRect{2, 2, 2, 2}));
  // The border and the vertical scroll bar are not named in the "dropbox" string; the combo gives
  // them to its list by itself.
  EXPECT_EQ(list->GetBorderSize(), 1);
  EXPECT_NE(list->GetVerticalScrollBar(), nullptr);
  EXPECT_EQ(list->GetBkColor(), u"white");
  EXPECT_EQ(c->GetCurSel(), 1);
  c->SetPos({10, 10, 110, 40});
  // The drop box hangs from the combo's lower left corner (10, 40) and takes its size from
  // "dropboxsize", not from the combo: 10 + 200 = 210 and 40 + 300 = 340.
  EXPECT_EQ(c->GetDropBoxRect(), (UiRect{10, 40, 210, 340}));
  c->SetAttribute(u"popuptop", u"true");
  // On top, the box ends at the combo's upper edge: 10 - 300 = -290. The rectangle is not moved
  // back into positive coordinates.
  EXPECT_EQ(c->GetDropBoxRect(), (UiRect{10, -290, 210, 10}));
}

// Gives each test an empty resource folder and an empty document cache, so that no document read
// by one test is handed to the next.
class ChildBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("morvane_ui_child_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "parts");
    GlobalManager::SetResourcePath(base::UTF8ToUTF16(dir_.string() + "/"));
    ChildBox::ClearDocumentCache();
  }
  void TearDown() override {
    // The cache and the resource path are global, so both are put back before the folder they
    // refer to is deleted.
    ChildBox::ClearDocumentCache();
    test::ResetSkin();
    std::filesystem::remove_all(dir_);
  }
  // The stream is a temporary: it is flushed and closed at the end of the statement, so the file
  // is complete before anything reads it. Folders are not created here; only "parts" exists.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel) << text; }
  std::filesystem::path dir_;
};

TEST_F(ChildBoxTest, DocumentsAreReadOnceAndFillTheBox) {
  Write("parts/panel.xml", R"(<Panel><VBox name="panel"><Label name="inner" text="x"/></VBox></Panel>)");
  test::TestWindow window;
  WindowBuilder b;
  window.AttachRoot(b.Create(
      u"<Window><HBox><ChildBox name=\"a\" xmlfile=\"parts/panel.xml\"/><ChildBox name=\"b\" "
      u"xmlfile=\"parts/panel.xml\"/><ChildBox name=\"c\" xmlfile=\"parts/none.xml\"><Control/></ChildBox></HBox></Window>",
      nullptr, &window, nullptr));
  EXPECT_EQ(ChildBox::GetDocumentLoadCount(), 2u);  // panel once, the missing file once
  auto* a = static_cast<Box*>(window.FindControl(u"a"));
  auto* bb = static_cast<Box*>(window.FindControl(u"b"));
  auto* c = static_cast<Box*>(window.FindControl(u"c"));
  ASSERT_EQ(a->GetCount(), 1u);
  EXPECT_EQ(a->GetItemAt(0)->GetName(), u"panel");
  // The document is read once but built for each box, so both boxes hold a panel of their own.
  EXPECT_EQ(bb->GetCount(), 1u);
  // Controls that come from the child document belong to the same window as the box around them.
  EXPECT_EQ(a->GetItemAt(0)->GetWindow(), &window);
  EXPECT_EQ(c->GetCount(), 0u);  // nothing read: the box is emptied
}

// The document contains itself twice, so without a limit the build would never end. Each nesting
// level adds a ChildBox and the HBox inside it, which gives two levels of depth per document.
TEST_F(ChildBoxTest, SelfReferenceEnds) {
  Write("parts/self.xml", R"(<P><HBox><ChildBox xmlfile="parts/self.xml"/><ChildBox xmlfile="parts/self.xml"/></HBox></P>)");
  test::TestWindow window;
  WindowBuilder b;
  window.AttachRoot(b.Create(u"<Window><ChildBox name=\"top\" xmlfile=\"parts/self.xml\"/></Window>", nullptr,
                             &window, nullptr));
  int depth = 0;
  // Follows the first child down until a box is empty, which is the ChildBox at the limit.
  // IsContainer is tested first because the cast to Box is valid only for containers.
  for (Control* c = window.GetRoot(); c && c->IsContainer() && static_cast<Box*>(c)->GetCount() > 0;
       c = static_cast<Box*>(c)->GetItemAt(0))
    ++depth;
  EXPECT_EQ(depth, 2 * ChildBox::kMaxNesting);
}

TEST(ValueAttributes, FilledPart) {
  // With min and max both 50, a value of 51 fills the bar; with max below min, a value of 50
  // leaves it empty. A vertical bar fills from the bottom: 25 percent of 12 is 3, so the filled
  // part starts at 9.
  struct {
    std::vector<std::pair<std::string, std::string>> attrs;
    UiRect expected;
  } cases[] = {
      {{{"value", "50"}}, {0, 0, 100, 12}},
      {{{"value", "150"}}, {0, 0, 200, 12}},
      {{{"value", "-5"}}, {0, 0, 0, 12}},
      {{{"min", "50"}, {"max", "50"}, {"value", "51"}}, {0, 0, 200, 12}},
      {{{"min", "50"}, {"max", "10"}, {"value", "50"}}, {0, 0, 0, 12}},
      {{{"hor", "false"}, {"value", "25"}}, {0, 9, 200, 12}},
  };
  for (const auto& c : cases) {
    auto p = Make("Progress", c.attrs);
    // The bar is placed away from the origin to show that the filled part is given relative to the
    // bar's own corner.
    p->SetPos({10, 10, 210, 22});
    EXPECT_EQ(static_cast<Progress*>(p.get())->GetProgressPos(), c.expected);
  }
  auto p = Make("Progress", {{"value", "50"}, {"progressimage", "file='p.png' dest='1,1,2,2'"}});
  p->SetPos({0, 0, 200, 12});
  EXPECT_EQ(static_cast<Progress*>(p.get())->GetProgressImageModifier(), u"destscale='false' dest='0,0,100,12'");
  // Stretched, the whole image is squeezed into the filled part. Unstretched, the source is cut to
  // the same rectangle, so the image is uncovered as the value grows.
  p->SetAttribute(u"isstretchfore", u"false");
  EXPECT_EQ(static_cast<Progress*>(p.get())->GetProgressImageModifier(),
            u"destscale='false' dest='0,0,100,12' source='0,0,100,12'");
  // Read after the image string's own pairs, the modifier's dest wins.
  Image img;
  img.SetImageString(p->GetType() == u"Progress"
                         ? static_cast<Progress*>(p.get())->GetProgressImage().GetAttribute().image_string + u" " +
                               static_cast<Progress*>(p.get())->GetProgressImageModifier()
                         : u"");
  EXPECT_EQ(img.GetAttribute().dest, (IntRect{0, 0, 100, 12}));
}

TEST(ValueAttributes, SliderThumbAndWheel) {
  auto s = Make("Slider", {{"step", "5"}, {"value", "50"}, {"thumbsize", "20,8"}});
  auto* slider = static_cast<Slider*>(s.get());
  slider->SetPos({0, 0, 220, 12});
  // The thumb travels over the width less its own: 220 - 20 = 200, and half of that is 100.
  // Across, it is centred: (12 - 8) / 2 = 2.
  EXPECT_EQ(slider->GetThumbRect(), (UiRect{100, 2, 120, 10}));
  int changes = 0;
  slider->AttachValueChange([&](const EventArgs&) { return ++changes, true; });
  EventArgs wheel;
  wheel.type = kEventMouseScrollWheel;
  wheel.wparam = 120;
  slider->HandleMessage(wheel);
  // A notch up adds one step, 50 + 5, and raises a single change event.
  EXPECT_EQ(slider->GetValue(), 55);
  EXPECT_EQ(changes, 1);
}

TEST(ValueAttributes, CircleColoursAreLookedUpWhenSet) {
  // The colour has to be known before the control is made: the name is turned into a number when
  // the attribute is set.
  GlobalManager::AddTextColor(u"blue", 0xFF0000FF);
  auto c = Make("CircleProgress", {{"fgcolor", " blue"}, {"bgcolor", "undefined"}, {"value", "25"}});
  auto* circle = static_cast<CircleProgress*>(c.get());
  EXPECT_EQ(circle->GetForegroundColor(), 0xFF0000FFu);
  // A name with no colour behind it gives 0, which is fully transparent.
  EXPECT_EQ(circle->GetBackgroundColor(), 0u);
  // A quarter of the default range of 0 to 100 is a quarter of 360 degrees.
  EXPECT_DOUBLE_EQ(circle->GetSweepAngle(), 90.0);
  EXPECT_EQ(circle->ResolveIndicatorPath(), u"");
  test::ResetSkin();
}

}  // namespace
}  // namespace ui
