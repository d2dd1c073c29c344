// The off-screen browser control on the real engine: the runtime renders
// off-screen, a kit window's document holds a "CefControl", pages come from a
// server on 127.0.0.1, input is real X input (xdotool) and the screen is read
// back from the X server.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <cstdlib>
#include <map>
#include <string>

#include "integration/engine_test_env.h"
#include "integration/ui/window_test_util.h"
#include "base/message_loop.h"
#include "base/string_util.h"
#include "base/thread_manager.h"
#include "browser/controls/cef_control.h"
#include "browser/runtime/cef_manager.h"

namespace {

using ui::test::RunFor;
using ui::test::RunUntil;

// Green page, a magenta square in its top-left corner, a text field, a
// yellow square with a hand cursor; every event the test looks for shows in
// the title.
constexpr char kPage[] = R"HTML(<html><head><title>loading</title></head>
<body style="margin:0;background:#00ff00;width:3000px;height:3000px">
<div style="position:absolute;left:0;top:0;width:60px;height:60px;background:#ff00ff"></div>
<input id="t" style="position:absolute;left:100px;top:100px;width:200px;height:30px">
<div id="hand" style="position:absolute;left:350px;top:100px;width:80px;height:80px;background:#ffff00;cursor:pointer"></div>
<script>
var t = document.getElementById('t');
document.addEventListener('mousedown', function(e) {
  document.title = 'down ' + e.clientX + ',' + e.clientY + ' ' + e.button; });
t.addEventListener('input', function() { document.title = 'typed ' + t.value; });
window.addEventListener('scroll', function() {
  document.title = 'scrolled ' + (window.scrollX > 0) + ',' + (window.scrollY > 0); });
window.onload = function() { document.title = 'ready'; };
</script></body></html>)HTML";

void ServePage(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer) {
  soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
  soup_server_message_set_response(msg, "text/html", SOUP_MEMORY_STATIC, kPage, sizeof(kPage) - 1);
}

// Blue box; the control inside it 50 px from the left and right, 40 px from
// the top and bottom, so at (50, 40) in the window.
constexpr char kDocument[] = R"XML(<?xml version="1.0" encoding="utf-8"?>
<Window size="600,400" shadowattached="false">
  <VBox name="root" bkcolor="link_blue" padding="50,40,50,40">
    <CefControl name="cef_control"/>
  </VBox>
</Window>)XML";

class OsrWindow : public ui::WindowImplBase {
 public:
  std::u16string GetWindowClassName() const override { return u"OsrControlTest"; }
  std::u16string GetSkinFolder() override { return u"test"; }
  std::u16string GetSkinFile() override { return u"osr_control.xml"; }
  ui::Control* CreateControl(const std::u16string& name) override { return comp::CreateCefControl(name); }
};

using integration::Near;
using integration::Rgb;
using integration::ScreenPixel;

constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kBlue{0x2F, 0x8C, 0xE6};  // the theme's "link_blue"

// Saves the screen rectangle as a PNG when MORVANE_TEST_SHOTS names a folder.
void SaveShot(const char* name, ui::UiRect rc) { integration::SaveShot(name, rc.left, rc.top, rc.Width(), rc.Height()); }

// Real input through the X server; the loop keeps running meanwhile.
void Xdotool(const std::string& args) {
  const std::string command = "xdotool " + args;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class OsrControlTest : public ui::test::WindowTest {
 protected:
  static void SetUpTestSuite() {
    WindowTest::SetUpTestSuite();
    env_ = new integration::EngineEnv(ServePage, true);
  }
  static void TearDownTestSuite() { delete env_; }

  void SetUp() override {
    ASSERT_TRUE(env_->started()) << "the engine did not start";
    ASSERT_TRUE(comp::CefManager::Instance()->IsOffscreenRendering());
    ASSERT_FALSE(env_->base_url().empty());
    WriteDocument("osr_control.xml", kDocument);
    window_ = new OsrWindow;
    handle_ = window_->Create(nullptr, u"OsrControlTest", ui::WS_CAPTION | ui::WS_SYSMENU, 0, false);
    ASSERT_NE(handle_, nullptr);
    window_->CenterWindow();
    window_->ShowWindow(true, true);
    cef_ = dynamic_cast<comp::CefControl*>(window_->FindControl(u"cef_control"));
    ASSERT_NE(cef_, nullptr) << "the document's CefControl is not the off-screen one";
    cef_->SetTitleChangeCallback([this](const std::u16string& title) { title_ = base::UTF16ToUTF8(title); });
    cef_->LoadURL(base::UTF8ToUTF16(env_->Url("/osr")));
    ASSERT_TRUE(RunUntil([&] { return title_ == "ready"; }, 30000)) << "the page did not load: " << title_;
    ASSERT_TRUE(RunUntil([&] { return Near(ScreenPixel(Screen(300, 250).x, Screen(300, 250).y), kGreen); }, 10000))
        << "the page never showed on the control; surface " << cef_->GetViewSurface().GetWidth() << "x"
        << cef_->GetViewSurface().GetHeight() << " valid " << cef_->GetViewSurface().IsValid() << " first byte "
        << (cef_->GetViewSurface().IsValid() ? int(cef_->GetViewSurface().GetPixels()[200 * 500 * 4 + 800]) : -1)
        << " paints " << window_->GetPaintCount();
  }
  void TearDown() override {
    if (ui::WindowImplBase::FromHandle(handle_)) {
      window_->Close(0);
      RunUntil([&] { return !ui::WindowImplBase::FromHandle(handle_); });
    }
    EXPECT_TRUE(RunUntil([] { return comp::CefManager::Instance()->open_browser_count == 0; }, 30000))
        << "a browser stayed open after its control went";
  }

  // A point of the window's client area on the screen.
  ui::UiPoint Screen(int x, int y) const {
    ui::UiRect rc = ui::test::ServerRect(window_);
    return {rc.left + x, rc.top + y};
  }
  // Moves the real pointer to a client point of the window.
  void MoveTo(int x, int y) {
    ui::UiPoint p = Screen(x, y);
    Xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y));
  }
  bool TitleBecomes(const std::string& title, int timeout_ms = 10000) {
    return RunUntil([&] { return title_ == title; }, timeout_ms);
  }

  static integration::EngineEnv* env_;

  OsrWindow* window_ = nullptr;
  ui::WindowHandle handle_ = nullptr;
  comp::CefControl* cef_ = nullptr;
  std::string title_;
};

integration::EngineEnv* OsrControlTest::env_ = nullptr;

TEST_F(OsrControlTest, ThePageShowsOnTheControlsRectangleOnly) {
  const ui::UiRect rc = cef_->GetPos();
  const ui::UiRect root = window_->GetRoot()->GetPos();
  EXPECT_EQ(rc, (ui::UiRect{root.left + 50, root.top + 40, root.right - 50, root.bottom - 40}));
  SaveShot("osr_shown", ui::test::ServerRect(window_));
  struct Case {
    const char* where;
    int x, y;
    Rgb colour;
  };
  const Case cases[] = {
      {"page's corner square", rc.left + 1, rc.top + 1, kMagenta},
      {"corner square's last pixel", rc.left + 59, rc.top + 59, kMagenta},
      {"page background", rc.left + 61, rc.top + 61, kGreen},
      {"control's bottom-right pixel", rc.right - 1, rc.bottom - 1, kGreen},
      {"left of the control", rc.left - 1, rc.top + 10, kBlue},
      {"above the control", rc.left + 10, rc.top - 1, kBlue},
      {"right of the control", rc.right, rc.bottom - 1, kBlue},
      {"below the control", rc.right - 1, rc.bottom, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ui::UiPoint p = Screen(c.x, c.y);
    Rgb got = ScreenPixel(p.x, p.y);
    EXPECT_TRUE(Near(got, c.colour)) << got.r << "," << got.g << "," << got.b;
  }
}

TEST_F(OsrControlTest, ClickTypeAndWheelReachThePageAtTheViewPoint) {
  // The text field's middle: (200, 115) in the page, (250, 155) in the window.
  MoveTo(250, 155);
  Xdotool("click 1");
  ASSERT_TRUE(TitleBecomes("down 200,115 0")) << title_;
  EXPECT_TRUE(cef_->IsFocused()) << "a press on the control gives it the kit focus";

  Xdotool("type hi");
  ASSERT_TRUE(TitleBecomes("typed hi")) << title_;

  // Shift + wheel down scrolls to the right only.
  Xdotool("keydown shift click 5 keyup shift");
  ASSERT_TRUE(TitleBecomes("scrolled true,false")) << title_;
  Xdotool("click 5");
  ASSERT_TRUE(TitleBecomes("scrolled true,true")) << title_;
}

TEST_F(OsrControlTest, AHiddenControlForwardsNothing) {
  cef_->SetVisible(false);
  ui::UiPoint mid = Screen(300, 200);
  EXPECT_TRUE(RunUntil([&] { return Near(ScreenPixel(mid.x, mid.y), kBlue); }, 10000))
      << "the hidden control still shows its page";
  MoveTo(250, 155);
  Xdotool("click 1 click 5");
  RunFor(800);
  EXPECT_EQ(title_, "ready");
  cef_->SetVisible(true);
  EXPECT_TRUE(RunUntil([&] { return Near(ScreenPixel(mid.x, mid.y), kGreen); }, 10000));
  Xdotool("click 1");
  EXPECT_TRUE(TitleBecomes("down 200,115 0")) << title_;
}

TEST_F(OsrControlTest, ThePagesCursorShowsOnTheHostWindow) {
  GdkWindow* host = gtk_widget_get_window(window_->GetGtkWindow());
  GdkCursor* pointer = gdk_cursor_new_from_name(gdk_window_get_display(host), "pointer");
  ASSERT_NE(pointer, nullptr);
  // Over the page's background, then over the square with "cursor: pointer"
  // (page (390, 140), window (440, 180)).
  MoveTo(300, 300);
  RunFor(300);
  EXPECT_NE(gdk_window_get_cursor(host), pointer);
  MoveTo(440, 180);
  EXPECT_TRUE(RunUntil([&] { return gdk_window_get_cursor(host) == pointer; }, 10000))
      << "the hand cursor did not reach the host window";
  MoveTo(300, 300);
  EXPECT_TRUE(RunUntil([&] { return gdk_window_get_cursor(host) != pointer; }, 10000));
  g_object_unref(pointer);
}

}  // namespace
