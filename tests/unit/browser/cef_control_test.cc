/*
 * Feeds the off-screen browser control and its pixel surfaces with engine callbacks by hand, then
 * checks the surfaces, the window's invalidation count and the blits that come out. Most tests
 * share a fixture that has a control in a window and a browser that records what it is told. A
 * popup takes a fixed order: a view frame, the popup's rectangle, the popup's frame, then a paint.
 * Attaching another root to the window deletes the control attached before, so a test that does so
 * must not touch the old pointer again.
 */
#include "browser/controls/cef_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "browser/controls/cef_native_control.h"
#include "browser/runtime/cef_manager.h"
#include "engine/paint_frame.h"
#include "osr_test_util.h"
#include "ui/render_context.h"

namespace {

using browser_test::InputRecordingBrowser;
using browser_test::OsrControlTest;
using comp::CefControl;
using comp::PaintSurface;
using engine::PaintElementType;

// A frame of one colour, in the engine's layout.
std::vector<uint8_t> Frame(int width, int height, uint8_t fill) {
  // The cast makes the whole product a size_t. At four bytes a pixel, 800x600 gives 1,920,000
  // bytes.
  return std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, fill);
}

// Records the blits a paint makes.
class BlitRecorder : public ui::RenderContext {
 public:
  struct Blit {
    ui::UiRect dest;
    // Kept as a bare address, not a copy: tests compare it with the surface's own pointer to see
    // which buffer was drawn.
    const void* pixels;
    int width, height;
    ui::UiPoint src;
  };
  // Fills, lines and text are swallowed, so a background or border drawn by the control never
  // counts as a blit.
  void FillRect(const ui::UiRect&, uint32_t) override {}
  void FillGradient(const ui::UiRect&, uint32_t, uint32_t) override {}
  void DrawRect(const ui::UiRect&, int, uint32_t) override {}
  void DrawRoundRect(const ui::UiRect&, ui::UiSize, int, uint32_t) override {}
  void DrawLine(ui::UiPoint, ui::UiPoint, int, uint32_t) override {}
  bool DrawImage(const ui::UiRect&, ui::Image&, const std::u16string&, uint8_t) override { return false; }
  void DrawText(const ui::UiRect&, const std::u16string&, uint32_t, const std::u16string&, unsigned) override {}
  void BlitPixels(const ui::UiRect& dest, const void* pixels, int width, int height, ui::UiPoint src) override {
    blits.push_back({dest, pixels, width, height, src});
  }
  std::vector<Blit> blits;
};

TEST(PaintSurface, IsMadeAgainOnlyWhenTheSizeChanges) {
  PaintSurface surface;
  EXPECT_FALSE(surface.IsValid());
  ASSERT_TRUE(surface.Recreate(800, 600));
  EXPECT_EQ(surface.GetByteSize(), 800u * 600u * 4u);
  const uint8_t* pixels = surface.GetPixels();
  // Zero-filled.
  EXPECT_EQ(pixels[0], 0);
  // Reading the last byte also shows that the reported size is really there.
  EXPECT_EQ(pixels[surface.GetByteSize() - 1], 0);
  // The pointer taken above is not used past this point, as a surface of another size may sit at
  // another address.
  ASSERT_TRUE(surface.Recreate(1024, 768));
  EXPECT_EQ(surface.GetWidth(), 1024);
  EXPECT_EQ(surface.GetHeight(), 768);
}

TEST(PaintSurface, FailedCreationLeavesItEmptyWithTheOldSize) {
  struct Case {
    int width, height;
  };
  // Covers a zero on either side, a negative side and a size too large: 70000 x 70000 is
  // 4,900,000,000 pixels, more than a 32-bit count can hold.
  for (const Case& c : {Case{0, 600}, Case{800, 0}, Case{-1, 10}, Case{70000, 70000}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    PaintSurface surface;
    // Starts from a valid surface, so the failure has pixels to give up and a size to leave
    // behind.
    ASSERT_TRUE(surface.Recreate(16, 8));
    EXPECT_FALSE(surface.Recreate(c.width, c.height));
    EXPECT_FALSE(surface.IsValid());
    EXPECT_EQ(surface.GetPixels(), nullptr);
    EXPECT_EQ(surface.GetByteSize(), 0u);
    // The old size outlives the pixels, so callers must ask IsValid() or GetPixels(), not the
    // width and height, before they read.
    EXPECT_EQ(surface.GetWidth(), 16);
    EXPECT_EQ(surface.GetHeight(), 8);
  }
}

TEST_F(OsrControlTest, ViewFramesReuseTheSurfaceOfTheSameSize) {
  auto first = Frame(800, 600, 0x11);
  control->OnPaint(browser, PaintElementType::kView, {}, first.data(), 800, 600);
  const uint8_t* pixels = control->GetViewSurface().GetPixels();
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels[0], 0x11);

  auto second = Frame(800, 600, 0x22);
  control->OnPaint(browser, PaintElementType::kView, {}, second.data(), 800, 600);
  // The same address means the second frame was copied into the existing buffer, which is why the
  // old pointer may still be read below.
  EXPECT_EQ(control->GetViewSurface().GetPixels(), pixels);
  // Index 1,919,999 is the last byte of the frame; a copy cut short would leave 0x11 there.
  EXPECT_EQ(pixels[800 * 600 * 4 - 1], 0x22);

  auto larger = Frame(1024, 768, 0x33);
  control->OnPaint(browser, PaintElementType::kView, {}, larger.data(), 1024, 768);
  EXPECT_EQ(control->GetViewSurface().GetWidth(), 1024);
  EXPECT_EQ(control->GetViewSurface().GetHeight(), 768);
  EXPECT_EQ(control->GetViewSurface().GetPixels()[1024 * 768 * 4 - 1], 0x33);
}

// A pooled engine frame filled with one colour.
std::shared_ptr<const engine::PaintFrame> HeldFrame(engine::PaintFramePool& pool, int width, int height,
                                                    uint8_t fill) {
  // Written through a non-const pointer first and handed out as const, so the pixels stay fixed
  // once a surface shares them.
  std::shared_ptr<engine::PaintFrame> frame = pool.Acquire(width, height);
  std::memset(frame->data(), fill, frame->size());
  return frame;
}

TEST_F(OsrControlTest, FramesByReferenceAreHeldAndRawFramesAfterThemCopied) {
  engine::PaintFramePool pool;
  auto held = HeldFrame(pool, 800, 600, 0x11);
  // Counted relative to this point, since setting up the control may already have invalidated the
  // window.
  const int before = window->invalidations;
  control->OnPaintFrame(browser, PaintElementType::kView, {}, held);
  EXPECT_EQ(window->invalidations, before + 1);
  // Equal addresses show that the surface shows the engine's frame itself and made no copy.
  EXPECT_EQ(control->GetViewSurface().GetPixels(), held->data());
  EXPECT_FALSE(control->GetViewSurface().OwnsPixels());

  // A raw frame of the same size needs pixels of the surface's own.
  auto raw = Frame(800, 600, 0x22);
  control->OnPaint(browser, PaintElementType::kView, {}, raw.data(), 800, 600);
  ASSERT_TRUE(control->GetViewSurface().OwnsPixels());
  EXPECT_NE(control->GetViewSurface().GetPixels(), held->data());
  EXPECT_EQ(control->GetViewSurface().GetPixels()[800 * 600 * 4 - 1], 0x22);
  // The sizes match, so reusing the current buffer would have written 0x22 into a frame the
  // surface does not own.
  EXPECT_EQ(held->data()[0], 0x11);

  // The popup's rules hold for frames by reference too.
  auto popup = HeldFrame(pool, 120, 80, 0x33);
  // A view frame is already there, so the missing popup rectangle alone makes this frame go
  // unused.
  control->OnPaintFrame(browser, PaintElementType::kPopup, {}, popup);
  EXPECT_FALSE(control->GetPopupSurface().IsValid());
  control->OnPopupSize(browser, {30, 40, 120, 80});
  control->OnPaintFrame(browser, PaintElementType::kPopup, {}, popup);
  EXPECT_EQ(control->GetPopupSurface().GetPixels(), popup->data());
  EXPECT_EQ(control->GetPopupSurface().GetWidth(), 120);
}

TEST_F(OsrControlTest, PopupFramesNeedAViewFrameAndAPopupRectButAlwaysInvalidate) {
  auto view = Frame(400, 300, 0x10);
  auto popup = Frame(120, 80, 0x20);
  const engine::Rect place{30, 40, 120, 80};
  struct Case {
    const char* name;
    bool view_first;
    bool with_rect;
    bool copied;
  };
  // Each row starts with a new control, so no view frame or rectangle is left from the row before.
  for (const Case& c : {Case{"before any view frame", false, true, false},
                        Case{"without a popup rectangle", true, false, false},
                        Case{"with both", true, true, true}}) {
    SCOPED_TRACE(c.name);
    // The window owns the control once it is attached. From the first pass on the fixture's
    // control is deleted, so the loop uses only this pointer.
    auto* fresh = new CefControl();
    window->AttachRoot(fresh);  // the previous control goes
    fresh->SetPos(kControlRect);
    if (c.view_first)
      fresh->OnPaint(browser, PaintElementType::kView, {}, view.data(), 400, 300);
    if (c.with_rect)
      fresh->OnPopupSize(browser, place);
    // Read after the view frame and the rectangle, so that only the popup frame's own invalidation
    // is counted.
    const int before = window->invalidations;
    fresh->OnPaint(browser, PaintElementType::kPopup, {}, popup.data(), 120, 80);
    // Holds for the frames that are not copied too: the window is asked to repaint either way.
    EXPECT_EQ(window->invalidations, before + 1);
    EXPECT_EQ(fresh->GetPopupSurface().IsValid(), c.copied);
  }
}

TEST_F(OsrControlTest, NullFrameDoesNothing) {
  const int before = window->invalidations;
  // The size is valid and only the pixels are null, so the pointer alone must stop the frame.
  control->OnPaint(browser, PaintElementType::kView, {}, nullptr, 800, 600);
  EXPECT_EQ(window->invalidations, before);
  EXPECT_FALSE(control->GetViewSurface().IsValid());
}

TEST_F(OsrControlTest, PopupSizeKeepsTheOldRectForAnEmptyOneAndHidingClearsIt) {
  control->OnPopupSize(browser, {5, 6, 70, 80});
  // A width of 0 makes the rectangle empty, and then its position is ignored as well: 5,6 stays,
  // not 1,1.
  control->OnPopupSize(browser, {1, 1, 0, 20});
  EXPECT_EQ(control->GetPopupRect(), (engine::Rect{5, 6, 70, 80}));
  control->OnPopupShow(browser, true);
  EXPECT_EQ(control->GetPopupRect(), (engine::Rect{5, 6, 70, 80}));
  control->OnPopupShow(browser, false);
  EXPECT_EQ(control->GetPopupRect(), engine::Rect());
  // The four calls together ask the engine for one repaint of the view.
  EXPECT_EQ(browser->events, std::vector<std::string>{"invalidate view"});
}

TEST_F(OsrControlTest, PaintBlitsTheViewThenThePopupWithNegativeOffsetsCut) {
  auto view = Frame(400, 300, 0x10);
  auto popup = Frame(120, 80, 0x20);
  control->OnPaint(browser, PaintElementType::kView, {}, view.data(), 400, 300);
  struct Case {
    engine::Rect place;
    ui::UiRect dest;
    ui::UiPoint src;
  };
  // Places are x, y, width, height; destinations are left, top, right, bottom, with the control's
  // corner at 100,50. So 30,40 starts at 130,90 and ends at 250,170. An x of -20 stops at the
  // control's left edge, 100, and skips 20 source pixels instead; the destination keeps its full
  // width of 120.
  for (const Case& c : {Case{{30, 40, 120, 80}, {130, 90, 250, 170}, {0, 0}},
                        Case{{-20, 40, 120, 80}, {100, 90, 220, 170}, {20, 0}},
                        Case{{30, -15, 120, 80}, {130, 50, 250, 130}, {0, 15}},
                        Case{{-20, -15, 120, 80}, {100, 50, 220, 130}, {20, 15}}}) {
    SCOPED_TRACE(std::to_string(c.place.x) + "," + std::to_string(c.place.y));
    control->OnPopupSize(browser, c.place);
    // Sent again after each new rectangle, since a popup frame is taken only when a rectangle is
    // set.
    control->OnPaint(browser, PaintElementType::kPopup, {}, popup.data(), 120, 80);
    BlitRecorder ctx;
    control->Paint(ctx, kControlRect);
    // The order matters: the popup comes second, so it lies over the view.
    ASSERT_EQ(ctx.blits.size(), 2u);
    EXPECT_EQ(ctx.blits[0].dest, kControlRect);
    EXPECT_EQ(ctx.blits[0].pixels, control->GetViewSurface().GetPixels());
    EXPECT_EQ(ctx.blits[0].src, (ui::UiPoint{0, 0}));
    EXPECT_EQ(ctx.blits[1].dest, c.dest);
    EXPECT_EQ(ctx.blits[1].pixels, control->GetPopupSurface().GetPixels());
    EXPECT_EQ(ctx.blits[1].src, c.src);
  }
}

TEST_F(OsrControlTest, PaintDrawsNothingOfThePageBeforeAFrameOrWhenHidden) {
  BlitRecorder before;
  control->Paint(before, kControlRect);
  EXPECT_TRUE(before.blits.empty());

  auto view = Frame(400, 300, 0x10);
  control->OnPaint(browser, PaintElementType::kView, {}, view.data(), 400, 300);
  // The view frame stays in place, so only the hidden state can keep the paint empty.
  control->SetVisible(false);
  BlitRecorder hidden;
  control->Paint(hidden, kControlRect);
  EXPECT_TRUE(hidden.blits.empty());
}

TEST_F(OsrControlTest, PositionIsStoredAsTheViewRect) {
  control->SetPos({10, 20, 650, 500});
  // The four numbers are stored as given, in the same order, with no conversion to a width and
  // height.
  EXPECT_EQ(control->GetHandler()->GetStoredViewRect(), (comp::BrowserHandler::ViewRect{10, 20, 650, 500}));
  EXPECT_GE(browser->resizes, 1);
}

TEST_F(OsrControlTest, VisibilityTellsTheEngineWhetherTheBrowserIsHidden) {
  // Drops what setting up the fixture recorded, so the list below holds these four calls alone.
  browser->hidden_calls.clear();
  control->SetVisible(false);
  control->SetVisible(true);
  control->SetInternVisible(false);
  control->SetInternVisible(true);
  // The engine is told "hidden", the opposite of "visible", and both switches report to it.
  EXPECT_EQ(browser->hidden_calls, (std::vector<bool>{true, false, true, false}));
}

TEST_F(OsrControlTest, KitFocusChangesReachTheEngine) {
  control->SetFocus();
  window->SetFocus(nullptr);
  EXPECT_EQ(browser->events, (std::vector<std::string>{"focus", "blur"}));
}

TEST_F(OsrControlTest, TheFilterMovesWithTheControlToAnotherWindow) {
  ASSERT_EQ(window->filters, std::vector<ui::IUIMessageFilter*>{control});
  browser_test::OsrTestWindow other;
  control->SetWindow(&other);
  EXPECT_TRUE(window->filters.empty());
  EXPECT_EQ(other.filters, std::vector<ui::IUIMessageFilter*>{control});
  // Also needed for cleanup: the other window dies with this test, while the control lives on in
  // the fixture's window.
  control->SetWindow(window.get());
  EXPECT_TRUE(other.filters.empty());
  EXPECT_EQ(window->filters, std::vector<ui::IUIMessageFilter*>{control});
}

TEST_F(OsrControlTest, DestructionClosesTheBrowserAndRemovesTheFilter) {
  // This reference keeps the handler alive after its control, so its cleared pointers can be read.
  auto handler = control->GetHandler()->shared_from_this();
  window->AttachRoot(nullptr);  // deletes the control
  EXPECT_TRUE(window->filters.empty());
  EXPECT_EQ(handler->GetDelegate(), nullptr);
  EXPECT_EQ(handler->GetHostWindow(), nullptr);
  // The close request is checked only after the engine's queued tasks have run.
  runtime.RunEngineTasks();
  EXPECT_EQ(browser->close_requests, std::vector<bool>{true});
}

TEST_F(OsrControlTest, AControlGoneBeforeItsBrowserArrivesClosesTheBrowserThen) {
  auto* early = new CefControl();
  window->AttachRoot(early);
  auto handler = early->GetHandler()->shared_from_this();
  window->AttachRoot(nullptr);
  EXPECT_TRUE(window->filters.empty());
  auto late = std::make_shared<InputRecordingBrowser>(2);
  // The browser arrives at a handler whose control is gone. It must still be asked to close, or
  // nothing would be left to end it.
  handler->OnAfterCreated(late);
  RunUITasks();
  runtime.RunEngineTasks();
  EXPECT_EQ(late->close_requests, std::vector<bool>{true});
}

TEST_F(OsrControlTest, DevToolsNeedAnOffscreenViewControl) {
  comp::CefNativeControl native;
  bool shown = false;
  control->SetDevToolsVisibleCallback([&](bool s) { shown = s; });
  // True comes back both for null and for a control of the other kind, so only
  // IsDevToolsAttached() tells whether tools are attached.
  EXPECT_TRUE(control->AttachDevTools(nullptr));
  EXPECT_TRUE(control->AttachDevTools(&native));
  EXPECT_FALSE(control->IsDevToolsAttached());
  EXPECT_FALSE(shown);
}

TEST_F(OsrControlTest, FactoryMakesTheOffscreenControlWhenTheRuntimeRendersOffscreen) {
  auto* manager = comp::CefManager::Instance();
  engine::Settings settings;
  for (bool offscreen : {true, false}) {
    SCOPED_TRACE(offscreen);
    // The mode is fixed when the engine starts, so each pass starts and stops it anew.
    ASSERT_TRUE(manager->StartEngine(u"/tmp/morvane-osr-test/", settings, offscreen));
    std::unique_ptr<ui::Control> made(comp::CreateCefControl(u"CefControl"));
    EXPECT_EQ(dynamic_cast<CefControl*>(made.get()) != nullptr, offscreen);
    // Both modes give a control with the common base, so callers can rely on that type whichever
    // they get.
    EXPECT_NE(dynamic_cast<comp::CefControlBase*>(made.get()), nullptr);
    manager->StopEngine();
  }
  EXPECT_EQ(comp::CreateCefControl(u"Label"), nullptr);
}

}  // namespace
