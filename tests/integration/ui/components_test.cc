// The kit's components: the shadowed window and the toast.

#include <string>

#include "integration/ui/window_test_util.h"
#include "ui/control.h"
#include "ui/controls/rich_edit.h"
#include "ui/gtk/shadow_wnd_base.h"
#include "ui/gtk/toast.h"

namespace ui::test {
namespace {

// Drives two kit components over windows built from a small document: the shadow window that
// follows its owner's rectangle, and the toast that centres itself on a parent. Both tests write
// shadowed.xml before Create, because the window class names it as its skin. Closing finishes in
// the UI loop, so the tests pump it with RunUntil and look the handle up again instead of touching
// the object.
constexpr char kShadowed[] = R"(<Window shadowattached="false" size="300,200" caption="0,0,0,30">
  <Box bkcolor="bk_window"/>
</Window>)";

class ShadowedWindow : public comp::ShadowWndBase {
 public:
  std::u16string GetSkinFolder() override { return u"test"; }
  std::u16string GetSkinFile() override { return u"shadowed.xml"; }
};

using ComponentTest = WindowTest;

TEST_F(ComponentTest, ShadowWindowStaysAroundTheWindowByTheShadowBand) {
  WriteDocument("shadowed.xml", kShadowed);
  auto* w = new ShadowedWindow;
  WindowHandle h = w->Create(nullptr, u"Shadowed", 0, 0, true);
  ASSERT_NE(h, nullptr);
  WindowImplBase* shadow = w->GetShadowWindow();
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->GetWindowClassName(), u"ShadowWindow");
  w->SetPos({200, 150, 500, 350}, false, SWP_NOZORDER);
  w->ShowWindow(true, true);
  // shadow.xml's band is 14 on every side.
  EXPECT_EQ(shadow->GetWindowRect(), (UiRect{186, 136, 514, 364}));
  // Place and size change in one call and the shadow follows both: 300-14=286, 250-14=236,
  // 700+14=714, 550+14=564.
  w->SetPos({300, 250, 700, 550}, false, SWP_NOZORDER);
  EXPECT_EQ(shadow->GetWindowRect(), (UiRect{286, 236, 714, 564}));
  // Maximised, the shadow is not shown; hidden with the window.
  w->Maximize();
  EXPECT_FALSE(shadow->IsWindowVisible());
  w->Restore();
  w->ShowWindow(false, false);
  EXPECT_FALSE(shadow->IsWindowVisible());

  // The shadow goes with the window.
  auto shadow_alive = shadow->GetWeakFlag();
  // The weak flag was taken before this call, since the raw shadow pointer cannot tell whether its
  // object still exists.
  w->Close(1);
  ASSERT_TRUE(RunUntil([&] { return !WindowImplBase::FromHandle(h) && shadow_alive.expired(); }));
}

TEST_F(ComponentTest, ToastShowsItsTextOverTheParentAndClosesAfterItsTime) {
  WriteDocument("shadowed.xml", kShadowed);
  auto* parent = new ShadowedWindow;
  WindowHandle ph = parent->Create(nullptr, u"Parent", 0, 0);
  ASSERT_NE(ph, nullptr);
  parent->SetPos({100, 100, 900, 700}, false, SWP_NOZORDER | SWP_SHOWWINDOW);

  comp::Toast* toast = comp::Toast::ShowToast(u"登录成功", 300, ph);
  ASSERT_NE(toast, nullptr);
  // The handle is kept because it can still be looked up after the toast object is gone.
  WindowHandle th = toast->GetHWND();
  auto* content = dynamic_cast<RichEdit*>(toast->FindControl(u"content"));
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->GetText(), u"登录成功");
  EXPECT_TRUE(toast->IsWindowVisible());
  // Centred on its parent.
  UiRect t = toast->GetWindowRect();
  // The parent spans 100 to 900 and 100 to 700, so its centre is 500,400.
  EXPECT_EQ((t.left + t.right) / 2, 500);
  EXPECT_EQ((t.top + t.bottom) / 2, 400);
  ASSERT_TRUE(RunUntil([&] { return !WindowImplBase::FromHandle(th); }, 5000)) << "the toast did not close itself";

  // "close_btn" closes it before its time.
  toast = comp::Toast::ShowToast(u"hello", 60000, ph);
  ASSERT_NE(toast, nullptr);
  th = toast->GetHWND();
  Control* close = toast->FindControl(u"close_btn");
  ASSERT_NE(close, nullptr);
  RunUntil([&] { return toast->GetPaintCount() > 0; });
  UiPoint p{(close->GetPos().left + close->GetPos().right) / 2, (close->GetPos().top + close->GetPos().bottom) / 2};
  // With a time of 60000, a close within the wait below has to come from this click.
  Click(toast, p.x, p.y);
  ASSERT_TRUE(RunUntil([&] { return !WindowImplBase::FromHandle(th); }));

  parent->Close(1);
  RunUntil([&] { return !WindowImplBase::FromHandle(ph); });
}

}  // namespace
}  // namespace ui::test
