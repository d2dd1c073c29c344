/*
 * Turns each call the control makes on its browser into a short line of text, so that a test can
 * state expected input as a string. A message goes from the test to the control, which asks the
 * window about capture and pointer and then calls the browser's Send methods, where it is
 * recorded. The fixture builds these parts in that order of need and takes the window down before
 * it runs the remaining engine tasks.
 */
#pragma once
// Fixture for the off-screen control's tests: a headless kit window whose
// capture flag, pointer and top-most state the test sets, a CefControl in it
// at (100, 50)-(500, 350), and a browser that records the input it is sent.

#include <memory>
#include <string>
#include <vector>

#include "browser/controls/cef_control.h"
#include "browser/runtime/cef_manager.h"
#include "fake_engine.h"
#include "ui/window.h"

namespace browser_test {

// Mouse and key calls add one entry to both events and modifiers, but focus, capture and repaint
// calls add to events only. The two lists therefore can't be read by a common index: "focus|down
// left 50,30 x1" has two events and one modifier entry.
class InputRecordingBrowser : public FakeBrowser {
 public:
  using FakeBrowser::FakeBrowser;

  static std::string ButtonName(engine::MouseButtonType type) {
    switch (type) {
      case engine::MouseButtonType::kLeft: return "left";
      case engine::MouseButtonType::kMiddle: return "middle";
      case engine::MouseButtonType::kRight: return "right";
    }
    // Reached only for a value outside the three buttons; it shows in the log instead of stopping
    // the test.
    return "?";
  }
  static std::string At(const engine::MouseEvent& e) { return std::to_string(e.x) + "," + std::to_string(e.y); }

  void SendMouseClickEvent(const engine::MouseEvent& e, engine::MouseButtonType type, bool mouse_up,
                           int click_count) override {
    events.push_back(std::string(mouse_up ? "up " : "down ") + ButtonName(type) + " " + At(e) + " x" +
                     std::to_string(click_count));
    modifiers.push_back(e.modifiers);
  }
  void SendMouseMoveEvent(const engine::MouseEvent& e, bool mouse_leave) override {
    events.push_back(std::string(mouse_leave ? "leave " : "move ") + At(e));
    modifiers.push_back(e.modifiers);
  }
  void SendMouseWheelEvent(const engine::MouseEvent& e, int dx, int dy) override {
    events.push_back("wheel " + At(e) + " " + std::to_string(dx) + "," + std::to_string(dy));
    modifiers.push_back(e.modifiers);
  }
  // The type is logged as its number, so pressing 'A' gives "key 0 65". The complete event is kept
  // in keys for tests that need the other fields.
  void SendKeyEvent(const engine::KeyEvent& key) override {
    events.push_back("key " + std::to_string(static_cast<int>(key.type)) + " " + std::to_string(key.windows_key_code) +
                     (key.is_system_key ? " sys" : ""));
    modifiers.push_back(key.modifiers);
    keys.push_back(key);
  }
  void SendFocusEvent(bool set_focus) override { events.push_back(set_focus ? "focus" : "blur"); }
  void SendCaptureLostEvent() override { events.push_back("capture lost"); }
  // Repaint requests share the log with input, so a test has to clear events after any step that
  // repaints.
  void Invalidate(engine::PaintElementType type) override {
    events.push_back(type == engine::PaintElementType::kView ? "invalidate view" : "invalidate popup");
  }

  std::vector<std::string> events;
  std::vector<uint32_t> modifiers;
  std::vector<engine::KeyEvent> keys;
};

class OsrTestWindow : public ui::Window {
 public:
  void AddMessageFilter(ui::IUIMessageFilter* filter) override { filters.push_back(filter); }
  void RemoveMessageFilter(ui::IUIMessageFilter* filter) override { std::erase(filters, filter); }
  bool IsCaptured() const override { return captured; }
  // Stands in for the check of which window is under a screen point. On failure it leaves the
  // output untouched; otherwise (1150, 280) becomes (150, 80) with the default origin.
  bool ClientPointUnder(ui::UiPoint screen, ui::UiPoint* client) const override {
    if (!on_top)
      return false;
    *client = {screen.x - origin.x, screen.y - origin.y};
    return true;
  }
  bool GetCursorClientPos(ui::UiPoint* client) const override {
    *client = cursor;
    return true;
  }
  ui::LRESULT DefWindowProc(ui::UINT msg, ui::WPARAM, ui::LPARAM) override {
    default_procs.push_back(msg);
    return 1;
  }
  // Counts the request and still passes it on, so the base window goes on working as usual.
  void Invalidate(const ui::UiRect& rc) override {
    ++invalidations;
    ui::Window::Invalidate(rc);
  }

  std::vector<ui::IUIMessageFilter*> filters;
  bool captured = false;
  bool on_top = true;
  ui::UiPoint origin{1000, 200};  // the client area's screen position
  ui::UiPoint cursor;
  std::vector<ui::UINT> default_procs;
  int invalidations = 0;
};

// A window with a CefControl whose browser exists.
class OsrControlTest : public EngineTest {
 protected:
  static constexpr ui::UiRect kControlRect{100, 50, 500, 350};

  void SetUp() override {
    EngineTest::SetUp();
    window = std::make_unique<OsrTestWindow>();
    // The fixture does not delete the control: it becomes the window's root, and the pointer must
    // not be used once the window is gone.
    control = new comp::CefControl();
    window->AttachRoot(control);
    control->SetPos(kControlRect);
    browser = std::make_shared<InputRecordingBrowser>(1);
    control->GetHandler()->OnAfterCreated(browser);
    // Runs the queued UI tasks so that the handler has taken over the browser before the assertion
    // looks for it.
    RunUITasks();
    ASSERT_EQ(control->GetHandler()->CurrentBrowser(), browser);
  }
  void TearDown() override {
    window.reset();
    runtime.RunEngineTasks();
    // The manager is one instance for the whole process, so its count would otherwise carry over
    // into the next test.
    comp::CefManager::Instance()->open_browser_count = 0;
    EngineTest::TearDown();
  }

  std::unique_ptr<OsrTestWindow> window;
  comp::CefControl* control = nullptr;
  std::shared_ptr<InputRecordingBrowser> browser;
};

}  // namespace browser_test
