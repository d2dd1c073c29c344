// The theme's own window documents build, with the controls the windows rely on.
#include <gtest/gtest.h>

#include "skin/global_manager.h"
#include "ui/box.h"
#include "ui/controls/label.h"
#include "ui/controls/rich_edit.h"
#include "ui_test_util.h"

namespace ui {
namespace {

// Runs against the real resource folder of the source tree, so renaming a control or changing a
// size in those documents fails here.
class RepositoryDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    // The u"" in front makes the whole joined literal char16_t, since adjacent string literals
    // take the prefix of the one that has it. The macro must therefore expand to a plain string
    // literal.
    GlobalManager::Startup(u"" MORVANE_SOURCE_DIR "/resources/", u"themes/default", u"lang/zh_CN");
  }
  void TearDown() override { test::ResetSkin(); }

  // Builds folder/file and lays it out at its own size.
  std::unique_ptr<test::TestWindow> Build(const char16_t* folder, const char16_t* file) {
    auto w = std::make_unique<test::TestWindow>();
    // Folder and file have to be set before CreateFromDocument, which takes no arguments and reads
    // the document they name.
    w->folder = folder;
    w->file = file;
    // This has to be EXPECT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns one. The window is handed back even after a failure.
    EXPECT_TRUE(w->CreateFromDocument()) << base::UTF16ToUTF8(file);
    return w;
  }
};

TEST_F(RepositoryDocuments, LauncherFramesTheLoginWindowsPlace) {
  auto launcher = Build(u"cef", u"basic.xml");
  EXPECT_EQ(launcher->GetSize(), (UiSize{1000, 640}));
  EXPECT_NE(launcher->FindControl(u"btn_close"), nullptr);
  EXPECT_NE(launcher->FindControl(u"minbtn"), nullptr);
  auto login = Build(u"cef", u"cef.xml");
  // ASSERT here because the next line dereferences the control.
  ASSERT_NE(login->FindControl(u"cef_control"), nullptr);
  EXPECT_EQ(login->FindControl(u"cef_control")->GetPos(), (UiRect{0, 0, 560, 460}));
  // The login window at (415,135) lies on the launcher's frame, inside the launcher.
  Control* frame = launcher->FindControl(u"login_frame");
  ASSERT_NE(frame, nullptr);
  // The frame's size must equal that of cef_control above, 560x460. Its far corner is (975, 595),
  // which lies within the launcher's 1000x640.
  EXPECT_EQ(frame->GetPos(), (UiRect{415, 135, 415 + 560, 135 + 460}));
}

TEST_F(RepositoryDocuments, GameWindowHasItsNamedControls) {
  auto game = Build(u"cef", u"game.xml");
  for (const char16_t* name : {u"label_title", u"minbtn", u"maxbtn", u"restorebtn", u"btn_close", u"size_left",
                               u"size_right", u"size_bottom", u"cef_control"})
    EXPECT_NE(game->FindControl(name), nullptr) << base::UTF16ToUTF8(name);
  // A dynamic_cast of null gives null, so this covers both a missing control and one of the wrong
  // type.
  EXPECT_NE(dynamic_cast<Label*>(game->FindControl(u"label_title")), nullptr);
  // Comparing the whole vector also fails on a second or repeated name, not just on a missing one.
  EXPECT_EQ(game->factory_names, std::vector<std::u16string>{u"CefControl"});
}

TEST_F(RepositoryDocuments, ToastAndShadow) {
  auto toast = Build(u"toast", u"toast.xml");
  EXPECT_NE(dynamic_cast<RichEdit*>(toast->FindControl(u"content")), nullptr);
  EXPECT_NE(dynamic_cast<Button*>(toast->FindControl(u"close_btn")), nullptr);
  auto shadow = Build(u"shadow", u"shadow.xml");
  EXPECT_TRUE(shadow->IsShadowAttached());
  EXPECT_EQ(shadow->GetSize(), (UiSize{588, 488}));
}

}  // namespace
}  // namespace ui
