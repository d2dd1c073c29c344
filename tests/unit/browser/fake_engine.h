/*
 * Stands in for the engine so that runtime code can be tested on one thread. EngineTest installs
 * FakeRuntime with engine::SetRuntime, and tests set its public members beforehand to choose
 * answers or read them afterwards to see what was asked. Engine tasks wait for RunEngineTasks and
 * UI tasks for RunUITasks, so a test decides which side moves next. A FakeBrowser owns its two
 * frames while they point back to it without owning it, so it must be held by a shared_ptr and
 * outlive any use of a frame's GetBrowser.
 */
#pragma once
// A small fake of the engine for the browser runtime's tests: a runtime whose
// engine-thread tasks wait in a queue until the test runs them, and browsers,
// hosts and frames that record what was asked of them.

#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/message_loop.h"
#include "base/thread_manager.h"
#include "engine/runtime.h"

namespace browser_test {

using engine::RefPtr;
using engine::String;

class FakeRuntime : public engine::Runtime {
 public:
  // An empty process_type plays the browser process: -1 tells the caller to carry on with
  // start-up. With "renderer", for instance, the application sees that type and 0 comes back, as
  // from a sub-process that has finished.
  int ExecuteProcess(const engine::MainArgs&, RefPtr<engine::App> app) override {
    ++execute_calls;
    if (!process_type.empty() && app)
      app->OnBeforeCommandLineProcessing(process_type, &command_line);
    return process_type.empty() ? -1 : 0;
  }
  // The application adds its switches before the result is returned, so they are recorded even
  // when initialize_result is false. command_line is not cleared here and gathers across starts.
  bool Initialize(const engine::MainArgs&, const engine::Settings& settings, RefPtr<engine::App> app) override {
    ++initialize_calls;
    initialized_with = settings;
    if (app)
      app->OnBeforeCommandLineProcessing(String(), &command_line);
    return initialize_result;
  }
  void Shutdown() override { ++shutdown_calls; }
  // The thread id is ignored: tasks for all engine threads share one queue and run in the order
  // posted.
  bool PostTask(engine::ThreadId, engine::Closure task) override {
    engine_tasks.push_back(std::move(task));
    return true;
  }
  // The delay is dropped, so a task posted with a long delay still runs before one posted after it
  // with none.
  bool PostDelayedTask(engine::ThreadId thread, engine::Closure task, int64_t) override {
    return PostTask(thread, std::move(task));
  }
  // One flag answers for every thread id, so a test clears it to play a caller on the wrong
  // thread.
  bool CurrentlyOn(engine::ThreadId) override { return on_engine_thread; }
  bool CreateBrowser(const engine::WindowInfo&, RefPtr<engine::Client>, const String&, const engine::BrowserSettings&,
                     RefPtr<engine::RequestContext>) override {
    return false;
  }
  RefPtr<engine::RequestContext> GetGlobalRequestContext() override { return nullptr; }
  RefPtr<engine::CookieManager> GetGlobalCookieManager() override { return nullptr; }
  bool IsWindow(engine::WindowHandle window) override { return window != nullptr; }
  bool GetRootWindowRect(engine::WindowHandle, engine::Rect* rect) override {
    *rect = engine::Rect{100, 50, 1024, 768};
    return true;
  }
  bool GetClientRect(engine::WindowHandle, engine::Rect* rect) override {
    *rect = engine::Rect{0, 0, 640, 480};
    return true;
  }
  // The offset equals the origin of the root window rectangle above, so client point (10, 20)
  // becomes screen point (110, 70).
  bool ClientToScreen(engine::WindowHandle, engine::Point* point) override {
    point->x += 100;
    point->y += 50;
    return true;
  }
  void SetWindowCursor(engine::WindowHandle, engine::CursorHandle, engine::CursorType type) override {
    cursors.push_back(type);
  }

  // Runs the engine-thread tasks queued so far (and those they queue).
  void RunEngineTasks() {
    // The queue is looked at again after each task, so a task that keeps posting itself would
    // never let this end.
    while (!engine_tasks.empty()) {
      // The task is moved out and erased before it runs, because it may post another; growing the
      // vector could move the very closure being executed.
      auto task = std::move(engine_tasks.front());
      engine_tasks.erase(engine_tasks.begin());
      task();
    }
  }

  std::vector<engine::Closure> engine_tasks;
  bool on_engine_thread = true;
  String process_type;
  engine::CommandLine command_line;
  bool initialize_result = true;
  engine::Settings initialized_with;
  int execute_calls = 0;
  int initialize_calls = 0;
  int shutdown_calls = 0;
  std::vector<engine::CursorType> cursors;
};

class FakeBrowser;

// A received message's way back, kept as the engine keeps its promise: the
// first answer goes, later ones and those after the page has gone are dropped.
class FakeReply : public engine::ProcessMessageReply {
 public:
  bool Send(RefPtr<engine::ProcessMessage> message) override {
    // Attempts are counted before the check, so dropped ones show too: two sends leave sends at 2
    // and answer holding the first message.
    ++sends;
    if (answer || page_gone)
      return false;
    answer = std::move(message);
    return true;
  }
  RefPtr<engine::ProcessMessage> answer;
  int sends = 0;
  bool page_gone = false;
};

class FakeFrame : public engine::Frame {
 public:
  FakeFrame(FakeBrowser* browser, bool is_main, int64_t id) : browser_(browser), is_main_(is_main), id_(id) {}
  bool IsValid() const override { return true; }
  bool IsMain() const override { return is_main_; }
  int64_t GetIdentifier() const override { return id_; }
  String GetName() const override { return String(); }
  // The address is the last one asked for; LoadURL only records it and raises no load events.
  String GetURL() const override { return loaded.empty() ? String() : loaded.back(); }
  RefPtr<engine::Browser> GetBrowser() const override;
  void LoadURL(const String& url) override { loaded.push_back(url); }
  void SendProcessMessage(engine::ProcessId target, RefPtr<engine::ProcessMessage> message) override {
    sent.push_back({target, message});
  }
  RefPtr<engine::V8Context> GetV8Context() override { return context; }

  std::vector<String> loaded;
  // Null until a test supplies a context.
  RefPtr<engine::V8Context> context;
  std::vector<std::pair<engine::ProcessId, RefPtr<engine::ProcessMessage>>> sent;

 private:
  FakeBrowser* browser_;
  bool is_main_;
  int64_t id_;
};

// One object plays both the browser and its host, so calls made through either are recorded in the
// same members.
class FakeBrowser : public engine::Browser,
                    public engine::BrowserHost,
                    public std::enable_shared_from_this<FakeBrowser> {
 public:
  // Every fake browser has the same frame ids, 1 and 7, so a frame id alone does not tell two
  // browsers apart. The frames only store the pointer here, as the browser is still being built.
  explicit FakeBrowser(int id)
      : main_frame(std::make_shared<FakeFrame>(this, true, 1)),
        sub_frame(std::make_shared<FakeFrame>(this, false, 7)),
        id_(id) {}

  // Throws std::bad_weak_ptr if the browser is not held by a shared_ptr, so create it with
  // std::make_shared.
  RefPtr<engine::BrowserHost> GetHost() override { return shared_from_this(); }
  int GetIdentifier() const override { return id_; }
  // Compares objects and not ids: two fakes made with the same id are different browsers.
  bool IsSame(const RefPtr<engine::Browser>& that) const override { return that && that.get() == this; }
  RefPtr<engine::Frame> GetMainFrame() override { return main_frame; }
  RefPtr<engine::Frame> GetFrame(int64_t identifier) override {
    if (identifier == main_frame->GetIdentifier())
      return main_frame;
    if (identifier == sub_frame->GetIdentifier())
      return sub_frame;
    return nullptr;
  }
  // Must list the same ids that the constructor gives the frames.
  std::vector<int64_t> GetFrameIdentifiers() override { return {1, 7}; }
  bool CanGoBack() const override { return false; }
  bool CanGoForward() const override { return false; }
  void GoBack() override {}
  void GoForward() override {}
  bool IsLoading() const override { return false; }
  void Reload() override { ++reloads; }
  void StopLoad() override {}

  RefPtr<engine::Browser> GetBrowser() override { return shared_from_this(); }
  RefPtr<engine::Client> GetClient() override { return nullptr; }
  RefPtr<engine::RequestContext> GetRequestContext() override { return nullptr; }
  engine::WindowHandle GetWindowHandle() override { return nullptr; }
  bool IsWindowRenderingDisabled() override { return false; }
  // Only the force flag is recorded; nothing closes, and a test has to make any later close
  // callbacks itself.
  void CloseBrowser(bool force_close) override { close_requests.push_back(force_close); }
  void SetAudioMuted(bool) override {}
  bool IsAudioMuted() override { return false; }
  void ExitFullscreen(bool) override { ++fullscreen_exits; }
  void SetFullscreenAllowed(bool allowed) override { fullscreen_allowed.push_back(allowed); }
  void SetFocus(bool) override {}
  void WasHidden(bool hidden) override { hidden_calls.push_back(hidden); }
  void WasResized() override { ++resizes; }
  void Invalidate(engine::PaintElementType) override {}
  void ShowDevTools(const engine::WindowInfo&, RefPtr<engine::Client>, const engine::BrowserSettings&,
                    const engine::Point&) override {}
  void CloseDevTools() override {}
  bool HasDevTools() override { return false; }
  void SendKeyEvent(const engine::KeyEvent&) override {}
  void SendMouseClickEvent(const engine::MouseEvent&, engine::MouseButtonType, bool, int) override {}
  void SendMouseMoveEvent(const engine::MouseEvent&, bool) override {}
  void SendMouseWheelEvent(const engine::MouseEvent&, int, int) override {}
  void SendFocusEvent(bool) override {}
  void SendCaptureLostEvent() override {}

  std::shared_ptr<FakeFrame> main_frame;
  std::shared_ptr<FakeFrame> sub_frame;
  std::vector<bool> hidden_calls;
  std::vector<bool> close_requests;
  int reloads = 0;
  int resizes = 0;
  int fullscreen_exits = 0;
  std::vector<bool> fullscreen_allowed;  // each SetFullscreenAllowed, in order

 private:
  int id_;
};

// Defined down here because it needs the complete FakeBrowser, and inline because a header may be
// included by several sources.
inline RefPtr<engine::Browser> FakeFrame::GetBrowser() const { return browser_->shared_from_this(); }

// A loop on the test's thread registered as the UI thread, the fake runtime
// installed, and a time-out that fails the test instead of hanging.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::ThreadManager::RegisterThread(base::kThreadUI));
    // The runtime is a member of the fixture, so TearDown has to take this pointer back before the
    // fixture goes.
    engine::SetRuntime(&runtime);
    // A GLib timer fires only while a main loop is running, so it catches a loop that is never
    // told to quit but not a test stuck elsewhere.
    timeout_ = g_timeout_add_seconds(10, &EngineTest::OnTimeout, &loop);
  }
  void TearDown() override {
    g_source_remove(timeout_);
    engine::SetRuntime(nullptr);
    base::ThreadManager::UnregisterThread();
  }

  // Runs the UI tasks posted so far, and those they post before the end.
  void RunUITasks() {
    // The quit is itself a UI task, posted behind the work already waiting, so that work runs
    // first.
    base::ThreadManager::PostTask(base::kThreadUI, [this] { loop.Quit(0); });
    loop.Run();
  }

  static gboolean OnTimeout(gpointer data) {
    ADD_FAILURE() << "the loop did not end in time";
    static_cast<base::MessageLoop*>(data)->Quit(-99);
    // Keeps the source alive so that the id TearDown removes is still valid after a time-out.
    return G_SOURCE_CONTINUE;
  }

  // Members are destroyed in reverse order, so the runtime and any tasks left in its queue go
  // before the loop.
  base::MessageLoop loop;
  FakeRuntime runtime;
  guint timeout_ = 0;
};

}  // namespace browser_test
