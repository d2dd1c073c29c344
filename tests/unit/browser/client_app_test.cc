/*
 * Checks what comp::ClientApp does when the engine calls it. The switch tests compare what it puts
 * on a command line, both through the manager's start on the fake runtime and by a direct call.
 * The focus test reads the messages left on a fake frame, and the bridge tests replace the
 * render-side registry with a recorder and compare its list of calls. The factory and the
 * installer are set on the class and not on an object, so the bridge fixture sets them before each
 * test and clears them afterwards.
 */
#include "browser/runtime/client_app.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/file_util.h"
#include "base/string_util.h"
#include "browser/runtime/cef_manager.h"
#include "fake_engine.h"

namespace {

using browser_test::EngineTest;
using browser_test::FakeBrowser;
using comp::ClientApp;
using engine::CommandLine;
using engine::RefPtr;
using engine::String;

using Switch = CommandLine::Switch;

// Vector equality compares position as well as content, so the order here is part of the
// expectation. The last field is true in the rows that carry a value; "--plugin-policy=allow" is
// one whole name with an empty value.
const std::vector<Switch> kBrowserSwitches = {
    {u"--enable-npapi", u"", false},
    {u"--plugin-policy=allow", u"", false},
    {u"ppapi-flash-version", u"99.0.0.999", true},
    {u"ppapi-flash-path", u"plugins\\pepflashplayer32_29_0_0_171", true},
    {u"--enable-system-flash", u"", false},
    {u"process-per-site", u"", false},
    {u"enable-webgl", u"1", true},
    {u"ignore-gpu-blacklist", u"1", true},
    {u"high-dpi-support", u"1", true},
    {u"force-device-scale-factor", u"1", true},
};

class ClientAppTest : public EngineTest {
 protected:
  // Starts the engine (the fake) with the given off-screen choice, as a
  // real run would.
  void StartWithOffscreen(bool offscreen) {
    engine::Settings settings;
    std::u16string dir = base::UTF8ToUTF16(::testing::TempDir()) + u"client_app_cache/";
    // A failed ASSERT leaves only this helper, so the calling test goes on to its own checks.
    ASSERT_TRUE(comp::CefManager::Instance()->StartEngine(dir, settings, offscreen));
  }
};

TEST_F(ClientAppTest, BrowserProcessGetsTheSwitchesInOrder) {
  struct Case {
    bool offscreen;
    std::vector<Switch> expected;
  };
  // Off-screen adds its two switches after the ten common ones, so the second case expects twelve.
  std::vector<Switch> with_offscreen = kBrowserSwitches;
  with_offscreen.push_back({u"disable-surfaces", u"", false});
  with_offscreen.push_back({u"enable-begin-frame-scheduling", u"", false});
  const Case cases[] = {{false, kBrowserSwitches}, {true, with_offscreen}};
  for (const Case& c : cases) {
    // What the manager's application object gives the engine at start...
    runtime.command_line = CommandLine();
    // The fake runtime hands its own command_line to the application during Initialize. Without
    // the reset above, the second pass would start from the switches left by the first.
    StartWithOffscreen(c.offscreen);
    EXPECT_EQ(runtime.command_line.GetSwitches(), c.expected) << "offscreen " << c.offscreen;
    // ...and an application object made for the same choice.
    ClientApp app(c.offscreen);
    CommandLine command_line;
    app.OnBeforeCommandLineProcessing(u"", &command_line);
    EXPECT_EQ(command_line.GetSwitches(), c.expected) << "offscreen " << c.offscreen;
  }
  // The loop ends with off-screen chosen, and the manager is not owned by this fixture, so one
  // more start leaves it with the plain choice.
  StartWithOffscreen(false);
}

TEST_F(ClientAppTest, SubProcessesGetNoSwitches) {
  for (const char16_t* type : {u"renderer", u"gpu-process", u"ppapi"}) {
    ClientApp app;
    CommandLine command_line;
    // A non-empty process type marks a sub-process; the browser process is the empty string used
    // in the test before.
    app.OnBeforeCommandLineProcessing(type, &command_line);
    // The failure text narrows the first three characters, such as "gpu" for "gpu-process", so a
    // type added to the list needs at least three.
    EXPECT_TRUE(command_line.GetSwitches().empty()) << std::string(type, type + 3);
  }
}

TEST(ClientApp, CookieSchemesAreHttpThenHttps) {
  ClientApp app;
  app.OnRegisterCustomSchemes(nullptr);
  EXPECT_EQ(app.cookie_schemes_for_testing(), (std::vector<String>{u"http", u"https"}));
}

// Both kinds of node report the tag INPUT, so only IsEditable can make the focus test see a
// difference.
class EditableNode : public engine::DOMNode {
 public:
  explicit EditableNode(bool editable) : editable_(editable) {}
  bool IsEditable() const override { return editable_; }
  String GetElementTagName() const override { return u"INPUT"; }

 private:
  bool editable_;
};

TEST_F(ClientAppTest, FocusReportsOnlyEditabilityChangesThroughTheMainFrame) {
  ClientApp app;
  auto browser = std::make_shared<FakeBrowser>(1);
  auto text = std::make_shared<EditableNode>(true);
  auto button = std::make_shared<EditableNode>(false);
  // text field, another text field, button, text field, nothing
  const RefPtr<engine::DOMNode> focus[] = {text, text, button, text, nullptr, nullptr};
  // Traced through the list: text sends true, the second text nothing, button false, text true,
  // the first null false and the last null nothing. Null therefore counts as not editable. The
  // calls name the sub frame, yet the messages are expected on the main one.
  for (const auto& node : focus)
    app.OnFocusedNodeChanged(browser, browser->sub_frame, node);
  std::vector<bool> sent;
  for (const auto& [target, message] : browser->main_frame->sent) {
    EXPECT_EQ(target, engine::ProcessId::kBrowser);
    EXPECT_EQ(message->GetName(), u"FocusedNodeChanged");
    sent.push_back(message->GetArgumentList()->GetBool(0));
  }
  EXPECT_EQ(sent, (std::vector<bool>{true, false, true, false}));
  EXPECT_TRUE(browser->sub_frame->sent.empty());
}

// Records what the process application hands the render-side registry.
class RecordingBridge : public comp::RenderBridge {
 public:
  bool RunPageCallback(int id, bool has_error, std::string_view result) override {
    calls.push_back("callback " + std::to_string(id) + (has_error ? " error " : " ok ") +
                    std::string(result.begin(), result.end()));
    return true;
  }
  bool CallPageFunction(const String& name, const String&, RefPtr<engine::Frame> frame, int id) override {
    // The frame is dereferenced unchecked, so the caller must have resolved it before it calls the
    // bridge.
    calls.push_back("call " + std::string(name.begin(), name.end()) + " frame " +
                    std::to_string(frame->GetIdentifier()) + " #" + std::to_string(id));
    return true;
  }
  void DropPageCallbacksOfFrame(RefPtr<engine::Frame> frame) override {
    calls.push_back("drop callbacks " + std::to_string(frame->GetIdentifier()));
  }
  void UnregisterPageFunctionsOfFrame(RefPtr<engine::Frame> frame) override {
    calls.push_back("drop functions " + std::to_string(frame->GetIdentifier()));
  }
  // One list serves all four methods, so a test can compare the order between different kinds of
  // call.
  std::vector<std::string> calls;
};

class ClientAppBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClientApp::SetRenderBridgeFactory([this] {
      // The factory returns the same bridge each time, so comparing pointers would not reveal a
      // second creation; this count does.
      ++made;
      return bridge;
    });
    ClientApp::SetBridgeExtensionInstaller([this](std::shared_ptr<comp::RenderBridge> b) { installed_with = b; });
  }
  void TearDown() override {
    // Both callbacks capture the fixture, so they must be cleared before it is destroyed.
    ClientApp::SetRenderBridgeFactory(nullptr);
    ClientApp::SetBridgeExtensionInstaller(nullptr);
  }

  // Builds the arguments in the order name, parameters, call id, frame id. The call id 3 shows up
  // in the record as "#3".
  RefPtr<engine::ProcessMessage> Call(const String& name, int frame_id) {
    auto m = engine::ProcessMessage::Create(name);
    m->GetArgumentList()->SetString(0, u"fn");
    m->GetArgumentList()->SetString(1, u"{}");
    m->GetArgumentList()->SetInt(2, 3);
    m->GetArgumentList()->SetInt(3, frame_id);
    return m;
  }

  std::shared_ptr<RecordingBridge> bridge = std::make_shared<RecordingBridge>();
  std::shared_ptr<comp::RenderBridge> installed_with;
  int made = 0;
};

TEST_F(ClientAppBridgeTest, RegistryIsMadeOnceByWhicheverCallbackComesFirst) {
  ClientApp app;
  auto browser = std::make_shared<FakeBrowser>(1);
  app.OnBrowserCreated(browser);
  app.OnWebKitInitialized();
  app.OnBrowserCreated(browser);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(installed_with, bridge);
  EXPECT_EQ(app.render_bridge_for_testing(), bridge);
}

TEST_F(ClientAppBridgeTest, MessagesReachTheRegistryByTheFrameRule) {
  ClientApp app;
  app.OnWebKitInitialized();
  auto browser = std::make_shared<FakeBrowser>(1);
  auto execute = engine::ProcessMessage::Create(u"ExecuteJsCallback");
  execute->GetArgumentList()->SetInt(0, 5);
  execute->GetArgumentList()->SetBool(1, true);
  execute->GetArgumentList()->SetString(2, u"{\"message\":\"x\"}");
  const auto from_browser = engine::ProcessId::kBrowser;
  // The result is false even for messages that reach the bridge, so only the recorded calls tell
  // handled from ignored. The frame passed is null; the target comes from the message's arguments.
  EXPECT_FALSE(app.OnProcessMessageReceived(browser, nullptr, from_browser, execute));
  EXPECT_FALSE(app.OnProcessMessageReceived(browser, nullptr, from_browser, Call(u"CallJsFunction", -1)));
  EXPECT_FALSE(app.OnProcessMessageReceived(browser, nullptr, from_browser, Call(u"CallJsFunction", 7)));
  // Ignored: unknown frame, other letter case, garbage arguments.
  app.OnProcessMessageReceived(browser, nullptr, from_browser, Call(u"CallJsFunction", 1234));
  app.OnProcessMessageReceived(browser, nullptr, from_browser, Call(u"calljsfunction", -1));
  app.OnProcessMessageReceived(browser, nullptr, from_browser, engine::ProcessMessage::Create(u"ExecuteJsCallback"));
  // Frame id -1 arrives as the main frame, whose id is 1, and 7 is the fake's sub frame. The fake
  // browser finds no frame 1234, so that call leaves no entry.
  EXPECT_EQ(bridge->calls, (std::vector<std::string>{"callback 5 error {\"message\":\"x\"}", "call fn frame 1 #3",
                                                     "call fn frame 7 #3"}));
}

TEST_F(ClientAppBridgeTest, ReleasedContextDropsCallbacksThenFunctionsOfItsFrame) {
  ClientApp app;
  app.OnWebKitInitialized();
  auto browser = std::make_shared<FakeBrowser>(1);
  app.OnContextReleased(browser, browser->sub_frame, nullptr);
  EXPECT_EQ(bridge->calls, (std::vector<std::string>{"drop callbacks 7", "drop functions 7"}));
}

}  // namespace
