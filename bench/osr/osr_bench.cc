// The off-screen browser control's frame path.
//   BM_Memcpy1080p          a plain memcpy of a 1920 x 1080 BGRA frame (the yardstick)
//   BM_FrameHandOver1080p   from the engine's finished frame (a pooled engine::PaintFrame,
//                           as WebKitBrowser::PaintNow hands it over) through the frame
//                           callback (BrowserHandler::OnPaintFrame) and the posted
//                           delegate call (CefControl::OnPaintFrame: the surface holds
//                           the frame) to the control painted into a 1920 x 1080 window
//                           surface (cairo image surface)
//   BM_FrameHandOverCopied1080p  the same through the raw-pointer callback
//                           (BrowserHandler::OnPaint), whose buffer lives only during the
//                           call: the handler and the control each copy the frame
//   BM_EngineFrameGrab1080p the engine's side before the hand-over, not part of it: the
//                           off-screen window's surface drawn into a pooled frame
//   BM_CanvasAnimation720p  the real engine: a page animating a full-window canvas
//                           with requestAnimationFrame in a 1280 x 720 kit window;
//                           counters give the page's frames, the frames the control
//                           got and the window's painted frames per second
// Run (Release build):
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-release/bench/bench_osr
//     --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/message_loop.h"
#include "base/string_util.h"
#include "base/thread_manager.h"
#include "browser/controls/cef_control.h"
#include "browser/runtime/cef_manager.h"
#include "engine/null_browser.h"
#include "engine/paint_frame.h"
#include "engine/runtime.h"
#include "skin/global_manager.h"
#include "ui/cairo/render_context_cairo.h"
#include "ui/gtk/window_impl_base.h"
#include "ui/window.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr size_t kFrameBytes = static_cast<size_t>(kWidth) * kHeight * 4;

std::vector<uint8_t> TestFrame() {
  std::vector<uint8_t> frame(kFrameBytes);
  for (size_t i = 0; i < frame.size(); ++i)
    frame[i] = static_cast<uint8_t>(i * 7);
  return frame;
}

void BM_Memcpy1080p(benchmark::State& state) {
  std::vector<uint8_t> src = TestFrame();
  std::vector<uint8_t> dst(kFrameBytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kFrameBytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFrameBytes));
}
BENCHMARK(BM_Memcpy1080p)->Unit(benchmark::kMicrosecond);

// ---- hand-over without the engine: a runtime and a browser that do nothing ------

class QuietRuntime : public engine::Runtime {
 public:
  int ExecuteProcess(const engine::MainArgs&, engine::RefPtr<engine::App>) override { return -1; }
  bool Initialize(const engine::MainArgs&, const engine::Settings&, engine::RefPtr<engine::App>) override {
    return true;
  }
  void Shutdown() override {}
  bool PostTask(engine::ThreadId, engine::Closure task) override {
    task();
    return true;
  }
  bool PostDelayedTask(engine::ThreadId, engine::Closure task, int64_t) override { return PostTask({}, task); }
  bool CurrentlyOn(engine::ThreadId) override { return true; }
  bool CreateBrowser(const engine::WindowInfo&, engine::RefPtr<engine::Client>, const engine::String&,
                     const engine::BrowserSettings&, engine::RefPtr<engine::RequestContext>) override {
    return true;
  }
  engine::RefPtr<engine::RequestContext> GetGlobalRequestContext() override { return nullptr; }
  engine::RefPtr<engine::CookieManager> GetGlobalCookieManager() override { return nullptr; }
  bool IsWindow(engine::WindowHandle) override { return false; }
  bool GetRootWindowRect(engine::WindowHandle, engine::Rect*) override { return false; }
  bool GetClientRect(engine::WindowHandle, engine::Rect*) override { return false; }
  bool ClientToScreen(engine::WindowHandle, engine::Point*) override { return false; }
  void SetWindowCursor(engine::WindowHandle, engine::CursorHandle, engine::CursorType) override {}
};

// The off-screen frames' browser: nothing behind it.
class QuietBrowser : public engine::NullBrowser {
 public:
  int GetIdentifier() const override { return 1; }
  bool IsWindowRenderingDisabled() override { return true; }
};

base::MessageLoop& Loop() {
  static base::MessageLoop* loop = [] {
    auto* l = new base::MessageLoop(base::MessageLoop::Type::kUI);
    base::ThreadManager::RegisterThread(base::kThreadUI);
    return l;
  }();
  return *loop;
}

// Runs the UI tasks posted so far.
void RunPosted() {
  base::ThreadManager::PostTask(base::kThreadUI, [] { Loop().Quit(0); });
  Loop().Run();
}

// Runs body(handler, browser, dirty rectangles, paint) with a control showing
// a 1920 x 1080 view, then checks that the window holds the last frame.
template <typename Body>
void WithControl(benchmark::State& state, Body body) {
  Loop();
  QuietRuntime runtime;
  engine::SetRuntime(&runtime);
  {
    ui::Window window;
    auto* control = new comp::CefControl();
    window.AttachRoot(control);
    control->SetPos({0, 0, kWidth, kHeight});
    auto browser = std::make_shared<QuietBrowser>();
    auto handler = control->GetHandler()->shared_from_this();
    handler->OnAfterCreated(browser);
    RunPosted();

    ui::CairoSurfacePtr target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight));
    ui::CairoPtr cr(cairo_create(target.get()));
    ui::CairoRenderContext ctx(cr.get(), u"");
    const std::vector<engine::Rect> dirty{{0, 0, kWidth, kHeight}};
    auto paint = [&] {
      RunPosted();
      control->Paint(ctx, {0, 0, kWidth, kHeight});
      cairo_surface_flush(target.get());
      benchmark::ClobberMemory();
    };
    const uint8_t last = body(*handler, browser, dirty, paint);
    if (cairo_image_surface_get_data(target.get())[0] != last)
      state.SkipWithError("the window surface does not hold the frame");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFrameBytes));
    window.AttachRoot(nullptr);
  }
  comp::CefManager::Instance()->open_browser_count = 0;
  engine::SetRuntime(nullptr);
}

void BM_FrameHandOver1080p(benchmark::State& state) {
  WithControl(state, [&](comp::BrowserHandler& handler, const engine::RefPtr<engine::Browser>& browser,
                         const std::vector<engine::Rect>& dirty, const std::function<void()>& paint) {
    engine::PaintFramePool pool;
    const std::vector<uint8_t> content = TestFrame();
    // The engine's frames are drawn before they are ready, outside the timing.
    for (int i = 0; i < 3; ++i) {
      auto frame = pool.Acquire(kWidth, kHeight);
      std::memcpy(frame->data(), content.data(), kFrameBytes);
    }
    uint8_t stamp = 0;
    for (auto _ : state) {
      state.PauseTiming();
      std::shared_ptr<engine::PaintFrame> frame = pool.Acquire(kWidth, kHeight);
      frame->data()[0] = ++stamp;  // a new frame every time
      state.ResumeTiming();
      handler.OnPaintFrame(browser, engine::PaintElementType::kView, dirty, std::move(frame));
      paint();
    }
    if (pool.PooledCount() > 3)
      state.SkipWithError("the pool grew");
    return stamp;
  });
}
BENCHMARK(BM_FrameHandOver1080p)->Unit(benchmark::kMicrosecond);

void BM_FrameHandOverCopied1080p(benchmark::State& state) {
  WithControl(state, [&](comp::BrowserHandler& handler, const engine::RefPtr<engine::Browser>& browser,
                         const std::vector<engine::Rect>& dirty, const std::function<void()>& paint) {
    std::vector<uint8_t> frame = TestFrame();
    for (auto _ : state) {
      frame[0]++;  // a new frame every time
      handler.OnPaint(browser, engine::PaintElementType::kView, dirty, frame.data(), kWidth, kHeight);
      paint();
    }
    return frame[0];
  });
}
BENCHMARK(BM_FrameHandOverCopied1080p)->Unit(benchmark::kMicrosecond);

void BM_EngineFrameGrab1080p(benchmark::State& state) {
  ui::CairoSurfacePtr window(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight));
  {
    const std::vector<uint8_t> content = TestFrame();
    cairo_surface_flush(window.get());
    std::memcpy(cairo_image_surface_get_data(window.get()), content.data(), kFrameBytes);
    cairo_surface_mark_dirty(window.get());
  }
  engine::PaintFramePool pool;
  std::shared_ptr<const engine::PaintFrame> shown;  // the control holds the last frame
  for (auto _ : state) {
    // What WebKitBrowser::PaintNow does with the off-screen window's surface.
    std::shared_ptr<engine::PaintFrame> frame = pool.Acquire(kWidth, kHeight);
    ui::CairoSurfacePtr into(cairo_image_surface_create_for_data(frame->data(), CAIRO_FORMAT_ARGB32, kWidth, kHeight,
                                                                 frame->stride()));
    ui::CairoPtr cr(cairo_create(into.get()));
    cairo_set_source_surface(cr.get(), window.get(), 0, 0);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.get());
    cairo_surface_finish(into.get());
    shown = std::move(frame);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFrameBytes));
}
BENCHMARK(BM_EngineFrameGrab1080p)->Unit(benchmark::kMicrosecond);

// ---- the real engine: a page animating a full-window canvas ----------------------

// The page lives beside this file; bench/osr/canvas_fps.sh serves the same one
// to MiniBrowser.
std::string CanvasPage() {
  std::string page;
  gchar* text = nullptr;
  gsize size = 0;
  if (g_file_get_contents(MORVANE_SOURCE_DIR "/bench/osr/canvas_page.html", &text, &size, nullptr))
    page.assign(text, size);
  g_free(text);
  return page;
}

constexpr char kCanvasDocument[] = R"XML(<Window size="1280,720" shadowattached="false">
  <VBox><CefControl name="cef_control"/></VBox></Window>)XML";

// Counts the frames the control is handed.
class CountingControl : public comp::CefControl {
 public:
  void OnPaint(RefPtr<engine::Browser> browser, engine::PaintElementType type,
               const std::vector<engine::Rect>& dirty, const void* buffer, int width, int height) override {
    ++frames;
    comp::CefControl::OnPaint(browser, type, dirty, buffer, width, height);
  }
  void OnPaintFrame(RefPtr<engine::Browser> browser, engine::PaintElementType type,
                    const std::vector<engine::Rect>& dirty, std::shared_ptr<const engine::PaintFrame> frame) override {
    ++frames;
    comp::CefControl::OnPaintFrame(browser, type, dirty, std::move(frame));
  }
  int64_t frames = 0;
};

class CanvasWindow : public ui::WindowImplBase {
 public:
  std::u16string GetSkinFile() override { return base::UTF8ToUTF16(kCanvasDocument); }
  ui::Control* CreateControl(const std::u16string& name) override {
    if (name != u"CefControl")
      return nullptr;
    return comp::CefManager::Instance()->IsOffscreenRendering() ? new CountingControl() : comp::CreateCefControl(name);
  }
};

// Runs the loop until done() holds or the time is up. It sleeps between
// events: a spinning loop would take a core from the web process.
bool Pump(const std::function<bool()>& done, int seconds) {
  const gint64 end = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
  bool timed_out = false;
  const guint timer = g_timeout_add(
      static_cast<guint>(seconds) * 1000,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timed_out);
  while (!done() && !timed_out && g_get_monotonic_time() <= end)
    g_main_context_iteration(nullptr, TRUE);
  if (!timed_out)
    g_source_remove(timer);
  return done();
}

void BM_CanvasAnimation720p(benchmark::State& state) {
  Loop();
  if (!gtk_init_check(nullptr, nullptr)) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  ui::GlobalManager::Startup(u"" MORVANE_SOURCE_DIR "/resources/", u"themes/default", u"lang/zh_CN");
  static bool started = [] {
    static engine::Settings settings;
    settings.resources_dir_path = u"" MORVANE_DIST_DIR "/cef/";
    gchar* dir = g_dir_make_tmp("morvane-bench-osr-XXXXXX", nullptr);
    const std::string cache = std::string(dir) + "/cef_temp/";
    g_free(dir);
    // MORVANE_BENCH_WINDOWED=1: the same page in the windowed control, for
    // what the engine reaches on this machine without the off-screen path.
    const bool windowed = g_getenv("MORVANE_BENCH_WINDOWED") != nullptr;
    return comp::CefManager::Instance()->StartEngine(base::UTF8ToUTF16(cache), settings, !windowed);
  }();
  if (!started) {
    state.SkipWithError("the engine did not start");
    return;
  }
  // The page reports its frame count four times a second (/count?f=N). A
  // title per frame would cost a round trip to this process every frame, a
  // load of its own (MORVANE_BENCH_TITLE=1 shows it).
  struct PageCount {
    int64_t frames = 0;
    gint64 at = 0;  // when the count arrived
  } page;
  SoupServer* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(
      server, nullptr,
      [](SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer data) {
        soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
        if (g_strcmp0(path, "/count") == 0) {
          const char* f = query ? static_cast<const char*>(g_hash_table_lookup(query, "f")) : nullptr;
          if (f)
            *static_cast<PageCount*>(data) = {g_ascii_strtoll(f, nullptr, 10), g_get_monotonic_time()};
          soup_server_message_set_response(msg, "text/plain", SOUP_MEMORY_STATIC, "", 0);
          return;
        }
        static const std::string canvas_page = CanvasPage();
        soup_server_message_set_response(msg, "text/html", SOUP_MEMORY_STATIC, canvas_page.data(), canvas_page.size());
      },
      &page, nullptr);
  soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
  GSList* uris = soup_server_get_uris(server);
  char* base = g_uri_to_string(static_cast<GUri*>(uris->data));
  const std::string url = std::string(base) + (g_getenv("MORVANE_BENCH_TITLE") ? "canvas?title" : "canvas");
  g_free(base);
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

  auto* window = new CanvasWindow;
  ui::WindowHandle handle = window->Create(nullptr, u"bench", ui::WS_CAPTION, 0, false);
  window->CenterWindow();
  window->ShowWindow(true, true);
  auto* cef = static_cast<comp::CefControlBase*>(window->FindControl(u"cef_control"));
  auto* control = dynamic_cast<CountingControl*>(cef);
  cef->LoadURL(base::UTF8ToUTF16(url));
  if (!Pump([&] { return page.frames > 30; }, 30)) {
    state.SkipWithError("the page did not animate");
  } else {
    // MORVANE_BENCH_SECONDS: a longer window, for sampling the processes' CPU.
    const char* seconds_env = g_getenv("MORVANE_BENCH_SECONDS");
    const int seconds_set = seconds_env ? std::atoi(seconds_env) : 0;
    const int measure_seconds = seconds_set > 0 ? seconds_set : 5;
    for (auto _ : state) {
      const PageCount page0 = page;
      const int64_t control0 = control ? control->frames : 0;
      const uint64_t paint0 = window->GetPaintCount();
      const gint64 t0 = g_get_monotonic_time();
      Pump([] { return false; }, measure_seconds);
      const double seconds = static_cast<double>(g_get_monotonic_time() - t0) / G_USEC_PER_SEC;
      state.SetIterationTime(seconds);
      state.counters["page_fps"] =
          static_cast<double>(page.frames - page0.frames) * G_USEC_PER_SEC / static_cast<double>(page.at - page0.at);
      if (control)
        state.counters["control_fps"] = static_cast<double>(control->frames - control0) / seconds;
      state.counters["window_fps"] = static_cast<double>(window->GetPaintCount() - paint0) / seconds;
    }
  }
  window->Close(0);
  Pump([&] { return !ui::WindowImplBase::FromHandle(handle); }, 10);
  Pump([] { return comp::CefManager::Instance()->open_browser_count == 0; }, 10);
  soup_server_disconnect(server);
  g_object_unref(server);
}
BENCHMARK(BM_CanvasAnimation720p)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
