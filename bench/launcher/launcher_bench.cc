// The launcher window from its document (cef/basic.xml: about twenty controls,
// the background art, frame, brand mark and caption button images) to its
// first painted frame, against a GtkBuilder window of a widget tree of the
// same size showing the same images, built in the same run.
//   BM_LauncherDocumentToFirstFrame   kit: create from the document, show, first frame
//   BM_GtkBuilderToFirstFrame         GTK: build from XML, show, first "draw"
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" build-release/bench/bench_launcher
//      --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <string>

#include "kit_bench.h"

namespace {

// Two benchmarks each time one window per iteration, with the main loop run until a first frame is
// reported and teardown kept outside the timing. The kit side hands its window to the shared
// timing loop. The GTK side assembles its XML once from small string helpers, then parses and
// shows it in its own loop. Both go through Setup, which initialises GTK before the first window
// exists. This path must name the theme folder Setup starts the kit with, so both sides load the
// same images, and must keep its final slash because file names are appended directly.
const std::string kTheme = std::string(MORVANE_SOURCE_DIR) + "/resources/themes/default/";

// Adds no event handling or controls of its own, so the time measured is that of the base class
// loading and painting the document.
class Launcher : public ui::WindowImplBase {
 public:
  std::u16string GetWindowClassName() const override { return u"Game_start"; }
  std::u16string GetSkinFolder() override { return u"cef"; }
  std::u16string GetSkinFile() override { return u"basic.xml"; }
};

using kit_bench::Pump;
using kit_bench::Setup;

void BM_LauncherDocumentToFirstFrame(benchmark::State& state) {
  // Everything in this lambda is timed. The returned handle lets the timing loop detect a failed
  // creation and, after closing, wait until the window is gone.
  kit_bench::TimeOpenToFirstFrame(state, [] {
    auto* w = new Launcher;
    ui::WindowHandle h = w->Create(nullptr, u"Game_start", ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_MINIMIZEBOX, 0, true);
    w->CenterWindow();
    w->ShowWindow(true, false);
    return kit_bench::Opened{w, h};
  });
}
// Wall-clock time is reported because part of the wait for a frame is spent blocked in the main
// loop, which CPU time would miss.
BENCHMARK(BM_LauncherDocumentToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// extra lands inside the object element, so it must be well-formed builder XML. Nothing is
// escaped: a bare & or < in an argument would break the document.
std::string Image(const std::string& file, const std::string& extra = "") {
  return "<object class='GtkImage'><property name='file'>" + kTheme + file + "</property>" + extra + "</object>";
}
std::string Label(const std::string& text, const std::string& extra = "") {
  return "<object class='GtkLabel'><property name='label'>" + text + "</property><property name='xalign'>0</property>" +
         extra + "</object>";
}
std::string Child(const std::string& object) { return "<child>" + object + "</child>"; }

// The launcher's tree as GTK widgets: 22 widgets against the document's 20 controls.
std::string BuilderXml() {
  // Widgets fill their space by default. Aligned to the start, an overlay child keeps its own size
  // and its margins act as x and y offsets from the top left corner.
  const std::string at = [] {
    return std::string("<property name='halign'>start</property><property name='valign'>start</property>");
  }();
  // The empty expanding label takes the spare width and pushes both buttons to the right edge.
  std::string caption = "<object class='GtkBox'><property name='height-request'>40</property>" +
                        Child(Label("Morvane · 墨梵", "<property name='margin-start'>16</property>")) +
                        Child(Label("", "<property name='hexpand'>true</property>")) +
                        Child("<object class='GtkButton'><property name='relief'>none</property>" +
                              Child(Image("public/button/btn_min_normal.png")) + "</object>") +
                        Child("<object class='GtkButton'><property name='relief'>none</property>" +
                              Child(Image("public/button/btn_close_normal.png")) + "</object>") +
                        "</object>";
  // Here the empty label expands vertically, which keeps the version line at the bottom.
  std::string brand = "<object class='GtkBox'><property name='orientation'>vertical</property>"
                      "<property name='spacing'>10</property><property name='margin-start'>48</property>"
                      "<property name='margin-top'>40</property>" +
                      Child(Image("cef/images/brand.png", at)) + Child(Label("墨染江湖 · 梵心问道")) +
                      Child("<object class='GtkSeparator'/>") + Child(Label("◆ 新服「网通三区」今日 20:00 开启")) +
                      Child(Label("◆ 元宝雨活动进行中，登录即送礼包")) + Child(Label("◆ 双线一区 · 电信二区 火热进行")) +
                      Child(Label("", "<property name='vexpand'>true</property>")) +
                      Child(Label("版本 1.0.0 · 健康游戏忠告：合理安排时间")) + "</object>";
  std::string body = "<object class='GtkBox'><property name='orientation'>vertical</property>" + Child(caption) +
                     Child(brand) + "</object>";
  // Sits 10 pixels inside the login frame image on both axes: 415 against 405, and 135 against
  // 125.
  std::string frame = "<object class='GtkBox'>" + at +
                      "<property name='margin-start'>415</property><property name='margin-top'>135</property>"
                      "<property name='width-request'>560</property><property name='height-request'>460</property>" +
                      Child(Label("正在加载，请稍候…", "<property name='hexpand'>true</property>")) + "</object>";
  // The background is the overlay's main child; the others stack above it in document order. The
  // 22 widgets counted above leave out this window.
  return "<interface><object class='GtkWindow' id='window'><property name='decorated'>false</property>"
         "<property name='default-width'>1000</property><property name='default-height'>640</property>"
         "<property name='window-position'>center</property>" +
         Child("<object class='GtkOverlay'>" + Child(Image("cef/images/launcher_bk.png")) +
               "<child type='overlay'>" +
               Image("cef/images/login_frame.png",
                     at + "<property name='margin-start'>405</property><property name='margin-top'>125</property>") +
               "</child><child type='overlay'>" + frame + "</child><child type='overlay'>" + body + "</child>" +
               "</object>") +
         "</object></interface>";
}

void BM_GtkBuilderToFirstFrame(benchmark::State& state) {
  Setup();
  // Built before the loop, so string assembly is not timed but parsing is.
  const std::string xml = BuilderXml();
  for (auto _ : state) {
    GtkBuilder* builder = gtk_builder_new_from_string(xml.c_str(), -1);
    GtkWidget* window = GTK_WIDGET(gtk_builder_get_object(builder, "window"));
    bool drawn = false;
    // Connected after the default handler, so the flag is set once the window and its children
    // have drawn.
    g_signal_connect_after(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, bool* flag) -> gboolean {
                             *flag = true;
                             return FALSE;
                           }),
                           &drawn);
    // Builder widgets start hidden, so the whole tree has to be shown, not just the window.
    gtk_widget_show_all(window);
    if (!Pump([&] { return drawn; })) state.SkipWithError("no first frame");
    state.PauseTiming();
    // GTK holds its own reference to a toplevel, so releasing the builder alone would leave the
    // window open. It must also go before drawn leaves scope, since the handler writes to it.
    gtk_widget_destroy(window);
    g_object_unref(builder);
    // Handles events left by the teardown here, so they do not count towards the next iteration.
    for (int i = 0; i < 5; ++i) g_main_context_iteration(nullptr, FALSE);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GtkBuilderToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
