// The cairo render context and control painting, checked pixel by pixel on
// image surfaces.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/string_util.h"
#include "skin/global_manager.h"
#include "skin/image.h"
#include "ui/box.h"
#include "ui/cairo/render_context_cairo.h"
#include "ui/control.h"
#include "ui/controls/label.h"
#include "ui/controls/progress.h"
#include "ui/controls/rich_edit.h"
#include "ui/window.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

// A surface to paint on, read back as ARGB (cairo's premultiplied values are
// exact for opaque pixels).
class Canvas {
 public:
  // A new image surface starts fully transparent, so a pixel that was never painted reads back as
  // 0; the tests rely on that to tell "nothing drawn" from any colour.
  Canvas(int w, int h) : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr_(cairo_create(surface_.get())) {}
  cairo_t* cr() { return cr_.get(); }
  // Coordinates are device pixels whatever device scale the surface has, and they are not range
  // checked. Each ARGB32 pixel is one native-endian 32-bit word, which puts alpha in the top byte,
  // then red, green and blue.
  uint32_t At(int x, int y) {
    // Cairo may hold drawing back; without the flush the memory read below could lack the latest
    // strokes.
    cairo_surface_flush(surface_.get());
    // Rows are stepped by the stride in bytes, since cairo may pad them; only the index within a
    // row counts in pixels.
    auto* row = cairo_image_surface_get_data(surface_.get()) + y * cairo_image_surface_get_stride(surface_.get());
    return reinterpret_cast<uint32_t*>(row)[x];
  }
  cairo_surface_t* surface() { return surface_.get(); }

 private:
  // Declared before the context because members are initialised in this order and the context is
  // created from the surface. Destruction runs in reverse, so the context goes first.
  CairoSurfacePtr surface_;
  CairoPtr cr_;
};

// Writes one test image and registers a few named colours before a suite runs, so that its tests
// can refer to both from image strings and window markup. The directory is shared by test
// processes running at the same time, and files are therefore renamed into place once complete.
// Tests build a Canvas, paint through a CairoRenderContext or PaintWindow, and then compare single
// pixels.
class PaintTest : public ::testing::Test {
 protected:
  static fs::path Dir() { return fs::path(MORVANE_BINARY_DIR) / "tests" / "ui_paint_theme"; }

  static void SetUpTestSuite() {
    fs::create_directories(Dir() / "win");
    // Image lookup combines three pieces: this path, the "win/" folder given to a render context
    // and the file name in the image string, which together lead to the image written below.
    GlobalManager::SetResourcePath(base::UTF8ToUTF16(Dir().string() + "/"));
    GlobalManager::AddTextColor(u"red", 0xFFFF0000);
    GlobalManager::AddTextColor(u"blue", 0xFF0000FF);
    GlobalManager::AddTextColor(u"white", 0xFFFFFFFF);
    // A 30x30 image: a red 10-pixel frame around a blue middle.
    CairoSurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 30, 30));
    CairoPtr cr(cairo_create(s.get()));
    cairo_set_source_rgb(cr.get(), 1, 0, 0);
    cairo_paint(cr.get());
    cairo_set_source_rgb(cr.get(), 0, 0, 1);
    // Blue covers columns and rows 10 to 19, so a sample at 5 or 25 falls in the frame and one at
    // 15 in the middle.
    cairo_rectangle(cr.get(), 10, 10, 10, 10);
    cairo_fill(cr.get());
    // Each test runs in a process of its own, possibly beside another one
    // reading the image: write a copy and put it in place in one step.
    const fs::path part = Dir() / "win" / ("frame.png." + std::to_string(getpid()));
    cairo_surface_write_to_png(s.get(), part.c_str());
    fs::rename(part, Dir() / "win" / "frame.png");
  }
};

TEST_F(PaintTest, NinePartImageKeepsCornersAndStretchesTheMiddle) {
  Canvas c(100, 60);
  CairoRenderContext ctx(c.cr(), u"win/");
  Image image;
  // Only the part between the corners stretches: the 10-pixel middle grows to 80 by 40. The sample
  // at x 15 tells this from plain scaling, where 30 pixels spread over 100 would keep the frame
  // red up to about x 33.
  image.SetImageString(u"file='frame.png' corner='10,10,10,10'");
  ASSERT_TRUE(ctx.DrawImage({0, 0, 100, 60}, image, {}, 255));
  EXPECT_EQ(c.At(5, 5), 0xFFFF0000u);    // corner
  EXPECT_EQ(c.At(50, 5), 0xFFFF0000u);   // top edge
  EXPECT_EQ(c.At(50, 30), 0xFF0000FFu);  // middle, stretched
  EXPECT_EQ(c.At(95, 55), 0xFFFF0000u);  // corner
  EXPECT_EQ(c.At(15, 30), 0xFF0000FFu);  // the border stays 10 wide
}

TEST_F(PaintTest, KitModifierDestReplacesTheSkinsDestAndFadeAndAlphaCombine) {
  Canvas c(100, 60);
  CairoRenderContext ctx(c.cr(), u"win/");
  Image image;
  // The source rectangle picks the blue middle alone, so whatever gets painted is blue and the
  // checks depend on position only.
  image.SetImageString(u"file='frame.png' dest='0,0,10,10' source='10,10,20,20'");
  // The modifier's dest is relative to the control at 10,10, so it covers x 50 to 70 and y 30 to
  // 40. The skin's dest would have covered 10 to 20 both ways, which is where the second sample
  // looks.
  ASSERT_TRUE(ctx.DrawImage({10, 10, 90, 50}, image, u"destscale='false' dest='40,20,60,30'", 255));
  EXPECT_EQ(c.At(55, 35), 0xFF0000FFu);  // inside the kit's dest, offset by the control
  EXPECT_EQ(c.At(12, 12), 0u);           // the skin's own dest is not used

  Canvas faded(10, 10);
  CairoRenderContext fctx(faded.cr(), u"win/");
  Image half;
  half.SetImageString(u"file='frame.png' fade='300'");  // low 8 bits: 44
  fctx.DrawImage({0, 0, 10, 10}, half, {}, 128);
  uint32_t a = faded.At(1, 1) >> 24;
  // Fade and alpha multiply: 44 * 128 / 255 is 22. The tolerance of 2 leaves room for rounding in
  // either step.
  EXPECT_NEAR(static_cast<int>(a), 44 * 128 / 255, 2);
}

TEST_F(PaintTest, MissingImageFileDrawsNothing) {
  Canvas c(10, 10);
  CairoRenderContext ctx(c.cr(), u"win/");
  Image image;
  image.SetImageString(u"nothere.png");
  // A file that can't be loaded is reported through the return value, and the surface stays
  // untouched.
  EXPECT_FALSE(ctx.DrawImage({0, 0, 10, 10}, image, {}, 255));
  EXPECT_EQ(c.At(5, 5), 0u);
}

TEST_F(PaintTest, TiledImageRepeatsInsteadOfStretching) {
  Canvas c(90, 30);
  CairoRenderContext ctx(c.cr(), u"win/");
  Image image;
  // The destination is as high as the image and three times as wide, so three whole tiles fit.
  // Stretching would put blue at x 30 to 59 instead, making x 15 red and x 35 blue, the reverse of
  // what is expected below.
  image.SetImageString(u"file='frame.png' xtiled='true'");
  ctx.DrawImage({0, 0, 90, 30}, image, {}, 255);
  // Every 30 pixels the blue middle comes again.
  for (int x : {15, 45, 75}) EXPECT_EQ(c.At(x, 15), 0xFF0000FFu) << x;
  for (int x : {5, 35, 65}) EXPECT_EQ(c.At(x, 15), 0xFFFF0000u) << x;
}

// A 10x10 red image with a 20x20 twin of one-pixel blue and green stripes,
// which no painting of the red image could give, and a twin of the wrong size.
void WriteTwins(const fs::path& dir) {
  // With stripes set, even columns are blue and odd ones green, overpainting the red completely.
  // The process id in the temporary name keeps parallel writers apart, and the rename means a
  // reader finds a complete file.
  auto write = [&](int w, int h, bool stripes, const std::string& name) {
    CairoSurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    CairoPtr cr(cairo_create(s.get()));
    cairo_set_source_rgb(cr.get(), 1, 0, 0);
    cairo_paint(cr.get());
    for (int x = 0; stripes && x < w; ++x) {
      cairo_set_source_rgb(cr.get(), 0, x % 2 ? 1 : 0, x % 2 ? 0 : 1);
      cairo_rectangle(cr.get(), x, 0, 1, h);
      cairo_fill(cr.get());
    }
    const fs::path part = dir / (name + "." + std::to_string(getpid()));
    cairo_surface_write_to_png(s.get(), part.c_str());
    fs::rename(part, dir / name);
  };
  // The 20x20 twin is exactly double its image, while 15x15 is not double 10x10, so the second
  // pair exercises the fallback to the plain image.
  write(10, 10, false, "sharp.png");
  write(20, 20, true, "sharp@2x.png");
  write(10, 10, false, "odd.png");
  write(15, 15, true, "odd@2x.png");
}

// Each case draws at a given device scale and checks one device pixel. At scale 2 the source part
// starting at 5 maps to twin column 10, so device pixel 1 shows column 11, which is odd and green.
// A tile is 10 units or 20 device pixels wide, so device pixel 20 begins the second tile with
// column 0, blue again.
TEST_F(PaintTest, AScreenOfScaleTwoPaintsTheImagesDoubleResolutionTwin) {
  WriteTwins(Dir() / "win");
  constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;
  struct Case {
    const char* name;
    double scale;
    const char16_t* image;
    int width;  // of the destination, in units
    int x, y;   // a device pixel
    uint32_t expected;
  } cases[] = {
      {"scale 1 paints the image", 1, u"file='sharp.png'", 10, 1, 1, kRed},
      {"scale 2 paints the twin pixel for pixel", 2, u"file='sharp.png'", 10, 0, 5, kBlue},
      {"... its next column", 2, u"file='sharp.png'", 10, 1, 5, kGreen},
      {"a source part is the twin's same part", 2, u"file='sharp.png' source='5,0,10,10'", 5, 1, 5, kGreen},
      {"a tile repeats at the image's size", 2, u"file='sharp.png' xtiled='true'", 20, 20, 5, kBlue},
      {"a twin of the wrong size is not used", 2, u"file='odd.png'", 10, 1, 5, kRed},
  };
  for (const Case& c : cases) {
    // 40x20 device pixels hold the widest case, 20 by 10 units at scale 2.
    Canvas canvas(40, 20);
    // From here drawing coordinates are units, while Canvas::At still addresses raw device pixels.
    cairo_surface_set_device_scale(canvas.surface(), c.scale, c.scale);
    CairoRenderContext ctx(canvas.cr(), u"win/");
    Image image;
    image.SetImageString(c.image);
    ASSERT_TRUE(ctx.DrawImage({0, 0, c.width, 10}, image, {}, 255)) << c.name;
    EXPECT_EQ(canvas.At(c.x, c.y), c.expected) << c.name;
  }
}

TEST_F(PaintTest, GradientRunsFromTopToBottom) {
  Canvas c(10, 100);
  CairoRenderContext ctx(c.cr(), {});
  ctx.FillGradient({0, 0, 10, 100}, 0xFFFF0000, 0xFF0000FF);
  // The samples lie just inside the ends: a linear blend over 100 rows leaves about 249 of 255 at
  // row 2 for red and at row 97 for blue, so 240 allows for rounding.
  EXPECT_GT((c.At(5, 2) >> 16) & 0xFF, 240u);
  EXPECT_GT(c.At(5, 97) & 0xFF, 240u);
}

TEST_F(PaintTest, TextIsAlignedInItsRectangle) {
  struct Case {
    unsigned flags;
    bool ink_left, ink_right, ink_top, ink_bottom;
  } cases[] = {
      {kTextSingleLine, true, false, true, false},
      {kTextSingleLine | kTextRight | kTextBottom, false, true, false, true},
      {kTextSingleLine | kTextCenter | kTextVCenter, false, false, false, false},
  };
  // The bands scanned are the outer 60 columns and the outer 30 rows. With no alignment flag the
  // text sits at the top left; centred both ways it must stay clear of all four bands. The text is
  // black, so only its alpha sets it apart from the empty surface.
  for (const Case& k : cases) {
    Canvas c(300, 120);
    CairoRenderContext ctx(c.cr(), {});
    ctx.DrawText({0, 0, 300, 120}, u"MMMM", 0xFF000000, {}, k.flags);
    // Where the ink lies: the corners' quarters of the surface.
    auto ink_in = [&](int x0, int y0, int x1, int y1) {
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          if (c.At(x, y) >> 24) return true;
      return false;
    };
    EXPECT_EQ(ink_in(0, 0, 60, 120), k.ink_left) << k.flags;
    EXPECT_EQ(ink_in(240, 0, 300, 120), k.ink_right) << k.flags;
    EXPECT_EQ(ink_in(0, 0, 300, 30), k.ink_top) << k.flags;
    EXPECT_EQ(ink_in(0, 90, 300, 120), k.ink_bottom) << k.flags;
  }
}

TEST_F(PaintTest, SingleLineTextWithoutEllipsisIsCutAtTheEdge) {
  Canvas c(100, 30);
  CairoRenderContext ctx(c.cr(), {});
  // The clip spans the whole surface, wider than the text rectangle, so it can't be what stops the
  // ink at x 50. The cut has to come from DrawText itself.
  ctx.PushClip({0, 0, 100, 30});
  ctx.DrawText({0, 0, 50, 30}, u"MMMMMMMMMMMMMMMMMMMM", 0xFF000000, {}, kTextSingleLine);
  ctx.PopClip();
  for (int y = 0; y < 30; ++y)
    for (int x = 50; x < 100; ++x) ASSERT_EQ(c.At(x, y) >> 24, 0u) << x << "," << y;
}

// A separate suite name for tests that paint whole windows; the inherited static setup runs for
// this suite as well, so the image and colours are there.
class PaintWindowTest : public PaintTest {};

// A window whose markup is held in memory: GetSkinFile returns the XML text itself rather than a
// file name, and CreateFromDocument builds the controls from it.
class DocWindow : public Window {
 public:
  explicit DocWindow(std::u16string xml) : xml_(std::move(xml)) {}
  std::u16string GetSkinFile() override { return xml_; }

 private:
  std::u16string xml_;
};

TEST_F(PaintWindowTest, ControlsPaintBackgroundStateColourAndBorder) {
  DocWindow w(uR"(<Window shadowattached="false" size="100,50">
    <HBox bkcolor="white">
      <Button name="b" width="40" height="20" normalcolor="red" hotcolor="blue" bordercolor="blue" bordersize="0,0,0,2"/>
    </HBox></Window>)");
  ASSERT_TRUE(w.CreateFromDocument());
  Canvas c(100, 50);
  // The button takes the box's top left 40 by 20 pixels. Its border has a size at the bottom only,
  // so rows 18 and 19 are blue and the rows above keep the state colour.
  PaintWindow(w, c.cr(), {0, 0, 100, 50});
  EXPECT_EQ(c.At(10, 5), 0xFFFF0000u);   // normal state colour
  EXPECT_EQ(c.At(10, 19), 0xFF0000FFu);  // bottom border line only
  EXPECT_EQ(c.At(60, 30), 0xFFFFFFFFu);  // the box behind
  w.FindControl(u"b")->SetState(kControlStateHot);
  // A fresh surface, so the hot colour can't be confused with pixels left from the first painting.
  Canvas hot(100, 50);
  PaintWindow(w, hot.cr(), {0, 0, 100, 50});
  EXPECT_EQ(hot.At(10, 5), 0xFF0000FFu);
}

TEST_F(PaintWindowTest, ProgressFillsItsValueAndCircleDrawsARing) {
  DocWindow w(uR"(<Window shadowattached="false" size="100,100">
    <VBox bkcolor="white">
      <Progress name="p" width="100" height="10" value="25" progresscolor="red"/>
      <CircleProgress name="c" width="80" height="80" value="50" circlewidth="6" bgcolor="blue" fgcolor="red"/>
    </VBox></Window>)");
  ASSERT_TRUE(w.CreateFromDocument());
  Canvas c(100, 100);
  PaintWindow(w, c.cr(), {0, 0, 100, 100});
  // The two samples lie on either side of the point where a value of 25 ends the fill.
  EXPECT_EQ(c.At(10, 5), 0xFFFF0000u);
  EXPECT_EQ(c.At(60, 5), 0xFFFFFFFFu);
  // Ring in the 80x80 square below: the right half is the arc (red), the left the ring (blue).
  EXPECT_EQ(c.At(77, 50), 0xFFFF0000u);
  // The circle's square spans y 10 to 90 with its centre at 40,50. Both samples are about 37
  // pixels from the centre, 3 inside the edge, in the middle of the 6-pixel ring.
  EXPECT_EQ(c.At(3, 50), 0xFF0000FFu);
}

TEST_F(PaintTest, LineLimitLeavesOutALastLineThatWouldBeCut) {
  PangoTextMeasurer measurer;
  // The line height is measured because it depends on the fonts installed. The assertion below
  // makes sure that half a line is tall enough to show ink.
  const int lh = measurer.MeasureText(u"M", {}, 0, true).cy;
  ASSERT_GT(lh, 4);
  // Room for two and a half lines of a three-line text.
  const UiRect rc{0, 0, 200, lh * 2 + lh / 2};
  // Reports ink in the leftover half line. With a line height of 16 the rectangle ends at 40 and
  // rows 32 to 39 are scanned: the third line reaches them when cut, and leaves them empty when
  // dropped.
  auto ink_below_two_lines = [&](unsigned flags) {
    Canvas c(200, 3 * lh);
    CairoRenderContext ctx(c.cr(), {});
    ctx.DrawText(rc, u"MMMM\nMMMM\nMMMM", 0xFF000000, {}, kTextWordBreak | flags);
    for (int y = 2 * lh; y < rc.bottom; ++y)
      for (int x = 0; x < 200; ++x)
        if (c.At(x, y) >> 24) return true;
    return false;
  };
  EXPECT_TRUE(ink_below_two_lines(0));
  EXPECT_FALSE(ink_below_two_lines(kTextLineLimit));
}

TEST_F(PaintWindowTest, LabelWithLineLimitPaintsWholeLinesOnly) {
  PangoTextMeasurer measurer;
  const int lh = measurer.MeasureText(u"M", {}, 0, true).cy;
  const int height = lh * 2 + lh / 2;
  for (bool limit : {false, true}) {
    // The same two and a half lines as above, this time through the label's attributes. The text
    // must wrap onto a third line for the limit to matter, hence the narrow width and
    // singleline="false".
    std::string xml = R"(<Window shadowattached="false" size="200,100"><VBox bkcolor="white">
      <Label width="70" height=")" + std::to_string(height) + R"(" singleline="false" endellipsis="false" normaltextcolor="red" text="MMMM MMMM MMMM" linelimit=")" +
                      (limit ? "true" : "false") + R"("/></VBox></Window>)";
    DocWindow w(base::UTF8ToUTF16(xml));
    ASSERT_TRUE(w.CreateFromDocument());
    Canvas c(200, 100);
    PaintWindow(w, c.cr(), {0, 0, 200, 100});
    bool ink = false;
    for (int y = 2 * lh; y < height; ++y)
      for (int x = 0; x < 200; ++x)
        if (c.At(x, y) != 0xFFFFFFFFu) ink = true;
    EXPECT_EQ(ink, !limit) << "linelimit " << limit;
  }
}

TEST_F(PaintTest, LineLimitWithNoWholeLineDrawsNothing) {
  Canvas c(100, 40);
  CairoRenderContext ctx(c.cr(), {});
  // Three pixels hold no whole line, and the limit applies to the first line too: it is dropped
  // rather than painted cut.
  ctx.DrawText({0, 0, 100, 3}, u"MMMM", 0xFF000000, {}, kTextWordBreak | kTextLineLimit);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(c.At(x, y) >> 24, 0u);
}

TEST_F(PaintTest, LayerComposesWithItsOpacityAndOffset) {
  Canvas c(40, 20);
  CairoRenderContext ctx(c.cr(), {});
  ctx.FillRect({0, 0, 40, 20}, 0xFFFFFFFF);
  // Drawing up to PopLayer goes to the layer, which is then composed 20 pixels to the right at 128
  // of 255. The black square drawn at x 0 to 20 ends up at 20 to 40, where white shows through as
  // about 127; the bounds below bracket that value.
  ctx.PushLayer(128, {20, 0});
  ctx.FillRect({0, 0, 20, 20}, 0xFF000000);
  ctx.PopLayer();
  EXPECT_EQ(c.At(5, 5), 0xFFFFFFFFu);  // moved away
  uint32_t half = c.At(25, 5);
  EXPECT_GT(half & 0xFF, 0x60u);
  EXPECT_LT(half & 0xFF, 0xA0u);
}

// A document window whose timers the test fires by hand.
class TimerDocWindow : public Window {
 public:
  explicit TimerDocWindow(std::u16string xml) : xml_(std::move(xml)) {}
  std::u16string GetSkinFile() override { return xml_; }
  // The interval is ignored because Fire decides when time passes. Returning true tells the caller
  // that the timer was started.
  bool SetTimer(Control* c, unsigned id, unsigned) override {
    timers.emplace_back(c, id);
    return true;
  }
  void KillTimer(Control* c, unsigned id) override { std::erase(timers, std::pair<Control*, unsigned>(c, id)); }
  void KillTimers(Control* c) override {
    std::erase_if(timers, [c](const auto& t) { return t.first == c; });
  }
  void Fire() {
    // Works on a copy because a handler may start or stop timers, which would invalidate iteration
    // over the vector itself. A timer started during a round first fires in the next one, and one
    // stopped during a round can still get its event from this one.
    auto now = timers;
    for (auto [c, id] : now) {
      EventArgs e;
      e.type = kEventTimer;
      e.wparam = id;
      c->HandleMessage(e);
    }
  }
  std::vector<std::pair<Control*, unsigned>> timers;

 private:
  std::u16string xml_;
};

TEST_F(PaintWindowTest, HotFadeBlendsTheHotColourOverTheNormalOne) {
  TimerDocWindow w(uR"(<Window shadowattached="false" size="100,50">
    <HBox bkcolor="white"><Control name="c" width="40" height="20" normalcolor="red" hotcolor="blue"/></HBox></Window>)");
  ASSERT_TRUE(w.CreateFromDocument());
  Control* c = w.FindControl(u"c");
  EventArgs enter;
  enter.type = kEventMouseEnter;
  c->HandleMessage(enter);
  // Four rounds leave the fade under way, so both colours must show in the pixel; the twenty
  // rounds further down are enough to finish it, after which only the hot colour may remain.
  for (int i = 0; i < 4; ++i) w.Fire();
  Canvas mid(100, 50);
  PaintWindow(w, mid.cr(), {0, 0, 100, 50});
  uint32_t px = mid.At(10, 5);
  EXPECT_GT(px & 0xFF, 0x20u) << std::hex << px;        // some blue
  EXPECT_GT((px >> 16) & 0xFF, 0x20u) << std::hex << px;  // some red
  for (int i = 0; i < 20; ++i) w.Fire();
  Canvas end(100, 50);
  PaintWindow(w, end.cr(), {0, 0, 100, 50});
  EXPECT_EQ(end.At(10, 5), 0xFF0000FFu);
}

TEST_F(PaintWindowTest, HotFadeMovesTheTextColourToo) {
  // The fixture registers red, blue and white only, so the background colour used here has to be
  // added before the window is painted.
  GlobalManager::AddTextColor(u"black", 0xFF000000);
  TimerDocWindow w(uR"(<Window shadowattached="false" size="100,50"><HBox bkcolor="black">
      <Button name="b" width="100" height="50" text="MMMM" font="" normaltextcolor="red" hottextcolor="blue"/></HBox></Window>)");
  ASSERT_TRUE(w.CreateFromDocument());
  EventArgs enter;
  enter.type = kEventMouseEnter;
  w.FindControl(u"b")->HandleMessage(enter);
  for (int i = 0; i < 5; ++i) w.Fire();
  Canvas c(100, 50);
  PaintWindow(w, c.cr(), {0, 0, 100, 50});
  bool mixed = false;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) {
      uint32_t p = c.At(x, y);
      // On black, a letter's edge in pure red or pure blue only gets darker and never gains the
      // other channel. A pixel with clear red and clear blue but hardly any green therefore proves
      // a text colour between the two.
      if (((p >> 16) & 0xFF) > 0x30 && (p & 0xFF) > 0x30 && ((p >> 8) & 0xFF) < 0x20) mixed = true;
    }
  EXPECT_TRUE(mixed);
}

TEST_F(PaintWindowTest, ShowFadesPaintPartOfTheControl) {
  struct Case {
    const char* animation;
    UiPoint painted, unpainted;  // at about half way
  } cases[] = {
      {"fadewidth", {5, 5}, {35, 5}},
      {"fadeheight", {5, 2}, {5, 18}},
      {"fadeinoutxfromleft", {5, 5}, {35, 5}},  // the right end enters first
      {"fadeinoutyfrombottom", {5, 18}, {5, 2}},
  };
  for (const Case& k : cases) {
    std::u16string xml = uR"(<Window shadowattached="false" size="100,50"><HBox bkcolor="white">
      <Control name="c" width="40" height="20" bkcolor="red" )" +
                         base::UTF8ToUTF16(k.animation) + u"=\"true\" visible=\"false\"/></HBox></Window>";
    // The control starts hidden, so showing it has something to fade in. Each animation then
    // reveals about half of its 40 by 20 pixels, and the two samples lie near opposite ends of the
    // axis that it moves along.
    TimerDocWindow w(xml);
    ASSERT_TRUE(w.CreateFromDocument());
    Control* c = w.FindControl(u"c");
    // This starts the fade, and the fired timers carry it on. The loop watches the level instead
    // of counting rounds, so it does not depend on how far one tick moves it.
    c->SetFadeVisible(true);
    while (c->GetFadeLevel() < 120) w.Fire();
    Canvas canvas(100, 50);
    PaintWindow(w, canvas.cr(), {0, 0, 100, 50});
    EXPECT_EQ(canvas.At(k.painted.x, k.painted.y), 0xFFFF0000u) << k.animation;
    // White is the box behind, showing where the control is not revealed yet.
    EXPECT_EQ(canvas.At(k.unpainted.x, k.unpainted.y), 0xFFFFFFFFu) << k.animation;
  }
}

TEST_F(PaintWindowTest, HeadlessFadeVisiblePaintsTheFinalState) {
  DocWindow w(uR"(<Window shadowattached="false" size="100,50"><HBox bkcolor="white">
      <Control name="c" width="40" height="20" bkcolor="red" fadealpha="true" visible="false"/></HBox></Window>)");
  ASSERT_TRUE(w.CreateFromDocument());
  // Nothing fires timers in a DocWindow, so the control has to be at full opacity by the first
  // painting.
  w.FindControl(u"c")->SetFadeVisible(true);
  Canvas canvas(100, 50);
  PaintWindow(w, canvas.cr(), {0, 0, 100, 50});
  EXPECT_EQ(canvas.At(10, 10), 0xFFFF0000u);
}

TEST_F(PaintWindowTest, FocusedEditPaintsItsSelectionAndCaret) {
  DocWindow w(uR"(<Window shadowattached="false" size="200,30">
    <HBox bkcolor="white"><RichEdit name="e" multiline="false" normaltextcolor="red" caretcolor="blue"/></HBox></Window>)");
  w.SetTextMeasurer(std::make_unique<PangoTextMeasurer>());  // as the painting measures
  ASSERT_TRUE(w.CreateFromDocument());
  auto* edit = dynamic_cast<RichEdit*>(w.FindControl(u"e"));
  ASSERT_NE(edit, nullptr);
  edit->SetText(u"MMMMMMMM");
  PangoTextMeasurer m;
  // The width of the first four of eight equal letters, which is where the selection ends and the
  // caret should stand.
  const int half = m.MeasureText(u"MMMM", {}, 0, true).cx;
  edit->SetSel(0, 4);
  // Counts exact matches only. Letters drawn over the highlight and their blended edges don't
  // match, so callers compare with zero and not with an expected area.
  auto selection_pixels = [&](int x0, int x1) {
    Canvas canvas(200, 30);
    PaintWindow(w, canvas.cr(), {0, 0, 200, 30});
    int n = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = x0; x < x1; ++x)
        if (canvas.At(x, y) == RichEdit::kSelectionColor) ++n;
    return n;
  };
  EXPECT_EQ(selection_pixels(0, 200), 0);  // no focus: no highlight
  w.SetFocus(edit);
  EXPECT_GT(selection_pixels(0, half), 0);
  // Two pixels of slack keep rounding at the selection's edge out of the count.
  EXPECT_EQ(selection_pixels(half + 2, 200), 0);
  // The caret stands at the selection's moving end.
  Canvas canvas(200, 30);
  PaintWindow(w, canvas.cr(), {0, 0, 200, 30});
  UiRect caret = edit->GetCaretRect();
  EXPECT_NEAR(caret.left, half, 1);
  // Sampled half way down the caret, away from its ends.
  EXPECT_EQ(canvas.At(caret.left, (caret.top + caret.bottom) / 2), 0xFF0000FFu);
}

TEST_F(PaintWindowTest, PasswordEditPaintsMaskCharactersOnly) {
  DocWindow w(uR"(<Window shadowattached="false" size="200,30">
    <HBox bkcolor="white"><RichEdit name="e" multiline="false" password="true" normaltextcolor="red"/></HBox></Window>)");
  ASSERT_TRUE(w.CreateFromDocument());
  auto* edit = dynamic_cast<RichEdit*>(w.FindControl(u"e"));
  // One mask per character: ten masks are narrower than ten W's would be,
  // and an emoji (two UTF-16 units) shows one mask.
  const struct {
    std::u16string text;
    size_t masks;
  } cases[] = {{u"WWWWWWWWWW", 10}, {u"😀😀😀😀😀", 5}};
  PangoTextMeasurer m;
  for (const auto& c : cases) {
    edit->SetText(c.text);
    Canvas canvas(200, 30);
    PaintWindow(w, canvas.cr(), {0, 0, 200, 30});
    // The emoji text is ten UTF-16 units but five characters. One mask per unit would be ten
    // asterisks wide and leave ink past the five-mask limit; unmasked W's would overrun the
    // ten-mask limit in the same way. Two pixels are allowed for rounding.
    int masks = m.MeasureText(std::u16string(c.masks, u'*'), {}, 0, true).cx;
    for (int y = 0; y < 30; ++y)
      for (int x = masks + 2; x < 200; ++x) ASSERT_EQ(canvas.At(x, y), 0xFFFFFFFFu) << c.masks << ": " << x << "," << y;
  }
}

}  // namespace
}  // namespace ui

// Fontconfig, pango and cairo keep process-wide font caches that they never
// free; they are not leaks of the kit.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer looks this function up by name at run time, which is why it has C linkage and
  // stands outside the namespaces. Each line is one pattern, and a leak is ignored when a frame of
  // its allocation stack matches, so leaks of cairo or pango objects allocated inside these
  // libraries are not reported either.
  return "leak:libfontconfig\nleak:libpango\nleak:libpangoft2\nleak:libpangocairo\nleak:libharfbuzz\n"
         "leak:libcairo\nleak:libgobject\nleak:libglib\n";
}
