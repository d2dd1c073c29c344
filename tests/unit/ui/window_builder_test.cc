// Window documents: the "Window" root, control elements, the factory, Include,
// Event/BubbledEvent, the shadow container, failure and the system buttons.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "skin/global_manager.h"
#include "skin/lang_manager.h"
#include "ui/box.h"
#include "ui/controls/label.h"
#include "ui/window_builder.h"
#include "ui_test_util.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

// A theme directory of its own, with documents written by the tests.
class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart, and the test name does the
    // same for tests within one process.
    dir_ = fs::temp_directory_path() /
           ("morvane_ui_doc_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "cef");
    // The resource path is global, so TearDown has to point it elsewhere before the directory
    // goes.
    GlobalManager::SetResourcePath(base::UTF8ToUTF16(dir_.string() + "/"));
  }
  void TearDown() override {
    test::ResetSkin();
    // A test may have installed a handler that captures its locals by reference. Those are gone
    // once the test body returns, so the handler must not outlive it.
    SetSkinMessageHandler(nullptr);
    fs::remove_all(dir_);
  }
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((dir_ / rel).parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // document is built from it.
    std::ofstream(dir_ / rel) << text;
  }
  // Builds window_ from "cef/basic.xml" holding text.
  bool CreateWindow(const std::string& text) {
    // The path matches the folder and file name that TestWindow returns by default. A second call
    // in one test replaces the document but builds into the same window.
    Write("cef/basic.xml", text);
    return window_.CreateFromDocument();
  }
  Control* Find(const char* name) { return window_.FindControl(test::U16(name)); }

  fs::path dir_;
  test::TestWindow window_;
};

// The shadow band is added on both sides as an attribute is read. With the default 14, "400,300"
// becomes 428x328, even if "shadowcorner" follows. With "5,6,7,8" set first, the width gains 5 + 7
// and the height 6 + 8, giving 412x314. Half of the 1040 work area is 520, plus 28 makes 548. Sums
// too large for an int stop at INT_MAX, and a huge negative size ends as 0.
TEST_F(DocumentTest, WindowAttributesApplyInDocumentOrder) {
  struct Case {
    const char* what;
    const char* attrs;
    int w, h;
  } cases[] = {
      {"size before shadowcorner uses the default band of 14", R"(size="400,300" shadowcorner="5,5,5,5")", 428, 328},
      {"shadowcorner before size", R"(shadowcorner="5,6,7,8" size="400,300")", 412, 314},
      {"without the shadow size is the outer size", R"(shadowattached="false" size="400,300")", 400, 300},
      {"heightpercent of the work area", R"(shadowattached="false" size="500,10" heightpercent="0.8")", 500, 832},
      {"heightpercent limited by maxinfo", R"(shadowattached="false" maxinfo="0,700" heightpercent="0.8")", 0, 700},
      {"heightpercent raised to mininfo", R"(shadowattached="false" mininfo="0,900" heightpercent="0.8")", 0, 900},
      {"heightpercent adds the band", R"(heightpercent="0.5")", 0, 548},
      {"a huge size with the band stays the largest int", R"(size="99999999999,-99999999999")", INT_MAX, 0},
      {"a huge band stays the largest int", R"(shadowcorner="2147483647,0,2147483647,2147483647" heightpercent="0.5")",
       0, INT_MAX},
  };
  for (const Case& c : cases) {
    test::TestWindow w;
    // The work area must be known before Create, because "heightpercent" is worked out while the
    // root's attributes are applied: 0.8 of 1040 is 832.
    w.SetMonitorWorkArea({0, 0, 1920, 1040});
    WindowBuilder b;
    std::u16string doc = u"<Window " + test::U16(c.attrs) + u"><Box/></Window>";
    // Without a parent the caller owns the returned control. It is declared after the window and
    // so is destroyed first.
    std::unique_ptr<Control> root(b.Create(doc, nullptr, &w, nullptr));
    ASSERT_NE(root, nullptr) << c.what;
    EXPECT_EQ(w.GetSize(), (UiSize{c.w, c.h})) << c.what;
  }
}

// The document also holds things to be passed over: an unknown attribute, a Class without a name
// and a Font without a usable definition. None of them may make the creation fail.
TEST_F(DocumentTest, WindowSettingsAndClasses) {
  LangManager::GetInstance().LoadStringTableFromBytes("STRID_TITLE=Morvane\n");
  ASSERT_TRUE(CreateWindow(R"(<?xml version="1.0" encoding="utf-8"?>
<Window shadowattached="false" size="640,480" caption="0,0,0,36" sizebox="4,4,4,4" roundcorner="5,5"
        mininfo="100,80" maxinfo="0,0" textid="STRID_TITLE" alphafixcorner="1,2,3,4" Bogus="1">
  <Class name="btn" value="width=&quot;30&quot; height=&quot;20&quot;"/>
  <Class value="width=&quot;1&quot;"/>
  <Font id="x" name="y"/>
  <VBox name="root"><Button name="b" class="btn"/></VBox>
</Window>)"));
  // The title is checked after the table is emptied, so "textid" must have been resolved while the
  // window was built.
  LangManager::GetInstance().Clear();
  EXPECT_EQ(window_.GetTitle(), u"Morvane");
  EXPECT_EQ(window_.GetCaptionRect(), (UiRect{0, 0, 0, 36}));
  EXPECT_EQ(window_.GetSizeBox(), (UiRect{4, 4, 4, 4}));
  EXPECT_EQ(window_.GetRoundCorner(), (UiSize{5, 5}));
  EXPECT_EQ(window_.GetMinInfo(), (UiSize{100, 80}));
  EXPECT_EQ(window_.GetAlphaFixCorner(), (UiRect{1, 2, 3, 4}));
  // Two Class elements were read, but the one without a name is not kept.
  EXPECT_EQ(window_.GetClasses().size(), 1u);
  Control* b = Find("b");
  ASSERT_NE(b, nullptr);
  // The button has no size of its own; both numbers come from the attribute list stored in class
  // "btn".
  EXPECT_EQ(b->GetFixedWidth(), 30);
  EXPECT_EQ(b->GetFixedHeight(), 20);
  EXPECT_EQ(window_.GetRoot()->GetName(), u"root");
}

// Each limit is treated according to the shadow setting at its place in the document. "mininfo"
// comes while the shadow is on, so 100 becomes 128 and the 0 stays 0. "maxinfo" follows
// "shadowattached" false and is kept as written, even though it is smaller than the minimum.
TEST_F(DocumentTest, BandIsAddedToNonZeroLimitsAsItStands) {
  ASSERT_TRUE(CreateWindow(R"(<Window mininfo="100,0" shadowattached="false" maxinfo="50,60"><Box/></Window>)"));
  EXPECT_EQ(window_.GetMinInfo(), (UiSize{128, 0}));
  EXPECT_EQ(window_.GetMaxInfo(), (UiSize{50, 60}));
}

TEST_F(DocumentTest, ShadowContainerWrapsTheRoot) {
  ASSERT_TRUE(CreateWindow(R"(<Window size="400,300"><Box name="root" width="400" height="stretch"/></Window>)"));
  // The window's root is now the wrapper. The document's own root is its child and is still found
  // by name.
  Control* root = window_.GetRoot();
  EXPECT_EQ(root->GetType(), u"ShadowBox");
  EXPECT_EQ(root->GetFixedWidth(), 428);
  // Stretch is a marker and not a length, so the band must not be added to it as it is to the
  // fixed width of 400.
  EXPECT_EQ(root->GetFixedHeight(), kLengthStretch);
  EXPECT_EQ(root->GetBkImage().GetAttribute().file_name, u"../public/bk/bk_shadow.png");
  Control* inner = Find("root");
  EXPECT_EQ(inner->GetBorderRound(), (UiSize{3, 3}));
  // The window is 428x328 with a band of 14 on each side, so the inner root runs from 14 to 414
  // and from 14 to 314.
  EXPECT_EQ(inner->GetPos(), (UiRect{14, 14, 414, 314}));
}

// The root is still wrapped and the wrapper shows the given image, but the inner root keeps square
// corners instead of the 3,3 that goes with the default shadow.
TEST_F(DocumentTest, OwnShadowImageStopsTheRounding) {
  ASSERT_TRUE(CreateWindow(R"(<Window shadowimage="s.png" size="10,10"><Box name="root"/></Window>)"));
  EXPECT_EQ(Find("root")->GetBorderRound(), (UiSize{0, 0}));
  EXPECT_EQ(window_.GetRoot()->GetBkImage().GetAttribute().image_string, u"s.png");
}

// The kit's own names aren't passed to the factory. When the factory returns null, the element is
// dropped with everything inside it, and building goes on with its next sibling.
TEST_F(DocumentTest, UnknownNamesGoToTheFactory) {
  ASSERT_TRUE(CreateWindow(R"(<Window shadowattached="false"><VBox>
    <Lable name="typo"><Button name="inside_typo"/></Lable>
    <CefControl name="cef_control" width="50"/>
    <Label name="after"/>
  </VBox></Window>)"));
  EXPECT_EQ(window_.factory_names, (std::vector<std::u16string>{u"Lable", u"CefControl"}));
  EXPECT_EQ(Find("typo"), nullptr);
  EXPECT_EQ(Find("inside_typo"), nullptr);
  ASSERT_NE(Find("cef_control"), nullptr);
  EXPECT_EQ(Find("cef_control")->GetFixedWidth(), 50);
  // The factory returned a plain Control, so the element name must have been given to it by the
  // builder.
  EXPECT_EQ(Find("cef_control")->GetElementName(), u"CefControl");
  EXPECT_NE(Find("after"), nullptr);
}

TEST_F(DocumentTest, FailureShowsTheRelativePath) {
  std::u16string text, caption;
  // Keeps the last message. The path in it is relative to the theme, so the temporary directory
  // must not show up in the text.
  SetSkinMessageHandler([&](const std::u16string& t, const std::u16string& c) {
    text = t;
    caption = c;
  });
  EXPECT_FALSE(window_.CreateFromDocument());  // no file written
  EXPECT_EQ(text, u"Failed to load xml file cef/basic.xml");
  EXPECT_EQ(caption, u"Skin");
  EXPECT_EQ(window_.GetRoot(), nullptr);
  // A document without a control element is a failure too.
  text.clear();
  // The text was emptied first, so a message left from the previous failure can't satisfy the
  // check. A Class is a definition and doesn't count as a control.
  EXPECT_FALSE(CreateWindow(R"(<Window size="1,1"><Class name="a" value=""/></Window>)"));
  EXPECT_EQ(text, u"Failed to load xml file cef/basic.xml");
  // And a malformed one.
  text.clear();
  // The closing tag doesn't match its opening tag, so parsing fails.
  EXPECT_FALSE(CreateWindow(R"(<Window><Box></Boxes></Window>)"));
  EXPECT_EQ(text, u"Failed to load xml file cef/basic.xml");
}

// Three copies of a two-control document make six children. The count of 0, the missing file and
// the Include without a source add nothing and don't stop the build. The last source is a document
// in itself, not a path, and adds the seventh child.
TEST_F(DocumentTest, IncludeAddsCopiesOfADocument) {
  Write("parts/row.xml", R"(<Include><Label name="item"/><Control/></Include>)");
  ASSERT_TRUE(CreateWindow(R"(<Window shadowattached="false"><VBox name="root">
    <Include source="parts/row.xml" count="3"/>
    <Include source="parts/row.xml" count="0"/>
    <Include source="parts/missing.xml"/>
    <Include/>
    <Include source="&lt;R&gt;&lt;Button name=&quot;txt&quot;/&gt;&lt;/R&gt;"/>
  </VBox></Window>)"));
  auto* root = static_cast<Box*>(Find("root"));
  ASSERT_EQ(root->GetCount(), 7u);
  EXPECT_EQ(root->GetItemAt(0)->GetName(), u"item");
  // Copies go in one after another, so the labels are at 0, 2 and 4, the plain controls at 1, 3
  // and 5, and "txt" at 6.
  EXPECT_EQ(root->GetItemAt(4)->GetName(), u"item");
  EXPECT_EQ(root->GetItemAt(6)->GetName(), u"txt");
}

// One document includes itself, and two include each other with large counts. The main check is
// that creation returns and succeeds; the number of children is left open, since it depends on the
// builder's limits.
TEST_F(DocumentTest, IncludeCyclesEnd) {
  Write("parts/self.xml", R"(<I><HBox><Include source="parts/self.xml" count="2"/></HBox></I>)");
  Write("parts/a.xml", R"(<I><Control/><Include source="parts/b.xml" count="1000"/></I>)");
  Write("parts/b.xml", R"(<I><Control/><Include source="parts/a.xml" count="1000"/></I>)");
  ASSERT_TRUE(CreateWindow(R"(<Window shadowattached="false"><VBox name="root">
    <Include source="parts/self.xml"/><Include source="parts/a.xml" count="1000"/>
  </VBox></Window>)"));
  auto* root = static_cast<Box*>(Find("root"));
  EXPECT_GT(root->GetCount(), 1u);
}

TEST_F(DocumentTest, ControlCountIsBounded) {
  Write("parts/many.xml", R"(<I><Control/><Control/><Control/><Control/></I>)");
  WindowBuilder b;
  Box parent;
  // The request is for 4 x 2,000,000,000 controls, more than 32 bits can hold. The build has to
  // stop at the limit itself and keep what it has made so far. With a parent given, the controls
  // go into it, so the result isn't owned here.
  b.Create(u"<I><Include source=\"parts/many.xml\" count=\"2000000000\"/></I>", nullptr, nullptr, &parent);
  EXPECT_EQ(parent.GetCount(), WindowBuilder::kMaxControls);
}

// Elements nested past the depth limit are left out, but the window is still created.
TEST_F(DocumentTest, DeepDocumentDoesNotOverflow) {
  std::string doc = R"(<Window shadowattached="false">)";
  const int kDepth = 20000;
  for (int i = 0; i < kDepth; ++i) doc += "<Box>";
  for (int i = 0; i < kDepth; ++i) doc += "</Box>";
  doc += "</Window>";
  ASSERT_TRUE(CreateWindow(doc));
  int depth = 0;
  // Counts the boxes that have a child. The innermost has none, so a chain of N boxes counts N -
  // 1, which means that exactly kMaxElementDepth boxes were kept. The cast needs the IsContainer
  // check before it.
  for (Control* c = window_.GetRoot(); c && c->IsContainer() && static_cast<Box*>(c)->GetCount() > 0;
       c = static_cast<Box*>(c)->GetItemAt(0))
    ++depth;
  EXPECT_EQ(depth, WindowBuilder::kMaxElementDepth - 1);
}

// A plain Control can't hold children, so "b" and "c" have nowhere to go. They must not end up in
// the outer parent either, which is why its count stays 1.
TEST_F(DocumentTest, NonContainerParentEndsAtItsFirstControl) {
  WindowBuilder b;
  Box parent;
  Control* c = b.Create(u"<R><Control name=\"a\"><Control name=\"b\"/><Control name=\"c\"/></Control></R>",
                        nullptr, nullptr, &parent);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(parent.GetCount(), 1u);
  EXPECT_EQ(parent.FindControl(u"b", false), nullptr);
}

// With no parent a single control can be returned, and it is the first one.
TEST_F(DocumentTest, ExtraTopLevelControlsHaveNoPlace) {
  WindowBuilder b;
  std::unique_ptr<Control> c(b.Create(u"<R><Control name=\"a\"/><Control name=\"b\"/></R>", nullptr, nullptr, nullptr));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetName(), u"a");
}

// Types and receivers are lists separated by spaces, and the double space must not produce an
// empty entry. The unknown type "nosuchevent" is passed over. The labels stand after the events in
// the document, so a receiver can't be required to exist when its Event is read.
TEST_F(DocumentTest, EventsApplyAttributesToTheirReceivers) {
  ASSERT_TRUE(CreateWindow(R"(<Window shadowattached="false"><VBox name="root">
    <Button name="btn">
      <Event type="mouseenter  mouseleave" receiver="tip_a tip_b" applyattribute="visible=&quot;true&quot;"/>
      <Event type="buttondown nosuchevent" receiver="missing" applyattribute="visible=&quot;true&quot;"/>
    </Button>
    <Label name="tip_a" visible="false"/><Label name="tip_b" visible="false"/>
  </VBox></Window>)"));
  Control* btn = Find("btn");
  Control* a = Find("tip_a");
  Control* b = Find("tip_b");
  btn->SendEvent(kEventMouseEnter);
  EXPECT_TRUE(a->IsVisible());
  EXPECT_TRUE(b->IsVisible());
  // Both labels are hidden again, as otherwise the leave event would have nothing to show.
  a->SetVisible(false);
  b->SetVisible(false);
  btn->SendEvent(kEventMouseLeave);
  EXPECT_TRUE(a->IsVisible());
  EXPECT_TRUE(b->IsVisible());
  btn->SendEvent(kEventMouseButtonDown);  // unknown receiver: nothing happens
}

// With "./" the search starts at the control that holds the Event and ignores case, so "./MARK"
// finds "Mark" in the row. A plain name is matched exactly across the window, so "mark" finds the
// label outside.
TEST_F(DocumentTest, RelativeReceiverSearchesInsideTheParentIgnoringCase) {
  ASSERT_TRUE(CreateWindow(R"(<Window shadowattached="false"><VBox name="root">
    <Label name="mark" text="outside"/>
    <HBox name="row">
      <Event type="mouseenter" receiver="./MARK" applyattribute="text=&quot;hit&quot;"/>
      <Event type="mouseleave" receiver="mark" applyattribute="text=&quot;exact&quot;"/>
      <Label name="Mark" text="inside"/>
    </HBox>
  </VBox></Window>)"));
  auto* row = Find("row");
  auto* outside = static_cast<Label*>(static_cast<Box*>(Find("root"))->GetItemAt(0));
  // Event elements don't become children, so the label is at index 0 although two Events come
  // before it.
  auto* inside = static_cast<Label*>(static_cast<Box*>(row)->GetItemAt(0));
  row->SendEvent(kEventMouseEnter);
  EXPECT_EQ(inside->GetText(), u"hit");
  EXPECT_EQ(outside->GetText(), u"outside");
  row->SendEvent(kEventMouseLeave);
  EXPECT_EQ(outside->GetText(), u"exact");
}

TEST_F(DocumentTest, BubbledEventsFireForControlsInside) {
  ASSERT_TRUE(CreateWindow(R"(<Window shadowattached="false"><VBox name="root">
    <BubbledEvent type="buttondown" receiver="status" applyattribute="text=&quot;pressed&quot;"/>
    <HBox><Button name="deep"/></HBox>
    <Label name="status"/>
    <Control name="plain"><BubbledEvent type="buttondown" receiver="status" applyattribute="text=&quot;no&quot;"/></Control>
  </VBox></Window>)"));
  // The event is sent to a control inside the root, and the root's BubbledEvent answers it. The
  // final text is the root's "pressed" and not the "no" from the control's own element.
  Find("plain")->SendEvent(kEventMouseButtonDown);
  EXPECT_EQ(static_cast<Label*>(Find("status"))->GetText(), u"pressed");
}

TEST_F(DocumentTest, SystemButtons) {
  ASSERT_TRUE(CreateWindow(R"(<Window shadowattached="false" size="300,200"><HBox>
    <Button name="minbtn"/><Button name="maxbtn"/><Button name="restorebtn" visible="false"/><Button name="closebtn"/>
  </HBox></Window>)"));
  auto click = [&](const char* n) { static_cast<Button*>(Find(n))->Activate(); };
  click("minbtn");
  EXPECT_TRUE(window_.IsMinimized());
  // The window is still minimized at this point. Maximizing it also swaps the two buttons, so that
  // one of the pair is visible at a time.
  click("maxbtn");
  EXPECT_TRUE(window_.IsMaximized());
  EXPECT_FALSE(Find("maxbtn")->IsVisible());
  EXPECT_TRUE(Find("restorebtn")->IsVisible());
  click("restorebtn");
  EXPECT_FALSE(window_.IsMaximized());
  EXPECT_TRUE(Find("maxbtn")->IsVisible());
  EXPECT_FALSE(Find("restorebtn")->IsVisible());
  bool closed_event = false;
  // Closing must reach the root as an event too, besides setting the window's closed state.
  window_.GetRoot()->AttachEvent(kEventWindowClose, [&](const EventArgs&) {
    closed_event = true;
    return true;
  });
  click("closebtn");
  EXPECT_TRUE(window_.IsClosed());
  EXPECT_TRUE(closed_event);
}

TEST_F(DocumentTest, RootClickHandlerSeesEveryButton) {
  ASSERT_TRUE(CreateWindow(R"(<Window shadowattached="false" size="300,200"><VBox>
    <HBox><Button name="btn_close"/></HBox><Label name="lbl"/></VBox></Window>)"));
  std::vector<std::u16string> clicked;
  // The handler sits on the root, but the sender is the control that was clicked, so one handler
  // can tell the buttons apart by name.
  window_.GetRoot()->AttachBubbledEvent(kEventClick, [&](const EventArgs& e) {
    clicked.push_back(e.sender->GetName());
    return true;
  });
  static_cast<Button*>(Find("btn_close"))->Activate();
  EventArgs up;
  up.type = kEventMouseButtonUp;
  Find("lbl")->HandleMessage(up);  // a label is not clickable
  EXPECT_EQ(clicked, std::vector<std::u16string>{u"btn_close"});
}

// The lines give 2 x 16 = 32, plus 10 of padding. The width of 28 plus 10 stays below 100, so the
// minimum applies. The auto size replaces the "10,10" in the document.
TEST_F(DocumentTest, AutoRootSizesTheWindow) {
  ASSERT_TRUE(CreateWindow(R"(<Window shadowattached="false" size="10,10">
    <VBox width="auto" height="auto" padding="5,5,5,5" minwidth="100"><Label text="abcd"/><Label text="ab"/></VBox>
  </Window>)"));
  // Two 16-pixel lines, the wider 4 characters of 7 pixels, raised to minwidth.
  EXPECT_EQ(window_.GetSize(), (UiSize{100, 42}));
}

}  // namespace
}  // namespace ui
