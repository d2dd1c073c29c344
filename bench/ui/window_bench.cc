// Kit window speed on a document of about a hundred controls (rows of a
// caption, labels, buttons, options, edits and progress bars):
//   BM_OpenToFirstFrame  creation from the document, show, until the first frame is painted
//   BM_Repaint           a full invalidation until the next frame is painted
//   BM_PaintHeadless     the same painting into an image surface, no display
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" build-bench-win/bench/bench_ui_window
//      --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <string>

#include "base/string_util.h"
#include "kit_bench.h"
#include "ui/cairo/render_context_cairo.h"
#include "ui/control.h"
#include "ui/gtk/window_impl_base.h"

namespace {

std::u16string Document() {
  std::string xml = R"(<Window shadowattached="false" size="900,700" caption="0,0,0,36">
  <VBox bkcolor="bk_caption" bkcolor1="bk_dark">
    <HBox height="36" padding="12,0,4,0">
      <Label text="墨凡 benchmark" class="caption_text"/><Control/>
      <Button name="minbtn" class="btn_global_min"/><Button name="closebtn" class="btn_global_close"/>
    </HBox>
    <VBox padding="16,8,16,8" childmargin="4">)";
  // 16 rows of 6 controls each, plus the row boxes: about a hundred controls.
  for (int row = 0; row < 16; ++row) {
    std::string n = std::to_string(row);
    xml += R"(<HBox height="30" childmargin="8">
      <Label text="第 )" + n + R"( 行 row" width="90" normaltextcolor="white" valign="center"/>
      <Button text="按钮 )" + n + R"(" width="90" class="btn_gold"/>
      <Option group="g)" + n + R"(" text="A" width="40" normaltextcolor="white"/>
      <CheckBox text="check" width="70" normaltextcolor="white" bordercolor="gold" bordersize="1"/>
      <RichEdit text="edit )" + n + R"(" width="160" bkcolor="white" multiline="false" normaltextcolor="black"/>
      <Progress value=")" + std::to_string(row * 6) + R"(" width="200" height="8" valign="center" bkcolor="bk_dark" progresscolor="gold"/>
    </HBox>)";
  }
  xml += "</VBox></VBox></Window>";
  return base::UTF8ToUTF16(xml);
}

class BenchWindow : public ui::WindowImplBase {
 public:
  std::u16string GetSkinFile() override { return Document(); }
};

using kit_bench::Pump;
using kit_bench::Setup;

void BM_OpenToFirstFrame(benchmark::State& state) {
  kit_bench::TimeOpenToFirstFrame(state, [] {
    auto* w = new BenchWindow;
    ui::WindowHandle h = w->Create(nullptr, u"Bench", 0, 0, false, {40, 40, 940, 740});
    w->ShowWindow(true, false);
    return kit_bench::Opened{w, h};
  });
}
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Repaint(benchmark::State& state) {
  Setup();
  auto* w = new BenchWindow;
  ui::WindowHandle h = w->Create(nullptr, u"Bench", 0, 0, false, {40, 40, 940, 740});
  w->ShowWindow(true, false);
  Pump([&] { return w->GetPaintCount() > 0; });
  for (auto _ : state) {
    uint64_t n = w->GetPaintCount();
    gtk_widget_queue_draw(w->GetGtkWindow());
    if (!Pump([&] { return w->GetPaintCount() > n; })) state.SkipWithError("no frame");
  }
  w->Close(1);
  Pump([&] { return !ui::WindowImplBase::FromHandle(h); });
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond)->UseRealTime();

class HeadlessWindow : public ui::Window {
 public:
  std::u16string GetSkinFile() override { return Document(); }
};

void BM_PaintHeadless(benchmark::State& state) {
  Setup();
  ui::SetDefaultTextMeasurer(std::make_unique<ui::PangoTextMeasurer>());
  HeadlessWindow w;
  w.CreateFromDocument();
  ui::CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 900, 700));
  ui::CairoPtr cr(cairo_create(surface.get()));
  for (auto _ : state) {
    ui::PaintWindow(w, cr.get(), {0, 0, 900, 700});
    cairo_surface_flush(surface.get());
  }
}
BENCHMARK(BM_PaintHeadless)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
