/*
 * Drives the common browser-control base by hand, with a fake browser instead of a real engine: a
 * test calls the engine-facing event methods itself, then checks their return values, what
 * attached callbacks recorded and what the fake browser was told. The control learns of its
 * browser in two steps, the handler's creation event and a task on the UI thread, so tests that
 * need a live browser go through CreateBrowser first, while some act on the control before that on
 * purpose. Control and browser belong to the fixture, and teardown closes the browser again before
 * the base fixture shuts down.
 */
#include "browser/controls/cef_control_base.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/controls/cef_native_control.h"
#include "unit/browser/fake_engine.h"

namespace browser_test {
namespace {

using comp::CefControlBase;

// The common part alone: the browser "exists" once the test says so.
class TestControl : public CefControlBase {
 public:
  // The base works through its handler and its bridge, so both are put in place here without any
  // window. Attaching the control as delegate ties it to the handler that CreateBrowser reports
  // to.
  TestControl() {
    browser_handler = std::make_shared<comp::BrowserHandler>();
    browser_handler->AttachDelegate(this);
    js_bridge = std::make_shared<comp::CefJSBridge>();
  }
  ~TestControl() override {
    // DropHandler may already have emptied the pointer. Otherwise the handler is told to forget
    // the control first: it is shared and was given a bare pointer, so another owner could keep it
    // alive after the control is gone.
    if (browser_handler)
      browser_handler->AttachDelegate(nullptr);
  }
  // Opens nothing: it sets the flag and then reports visibility, which gives DetachDevTools a
  // state to undo. The parent control is ignored, so tests may pass null.
  bool AttachDevTools(ui::Control*) override {
    SetDevToolsAttached(true);
    NotifyDevToolsVisible(true);
    return true;
  }
  // Creates nothing, so a browser appears at the moment a test calls CreateBrowser and not before.
  void RequestBrowser() override { ++requests; }
  void DropHandler() { browser_handler.reset(); }
  int requests = 0;
};

class CefControlBaseTest : public EngineTest {
 protected:
  // The close and its tasks run while the engine fixture is still up, hence before the base
  // TearDown. Tests that made no browser, or dropped the handler, skip this step.
  void TearDown() override {
    // The browser closes again, so the process's browser count is as before.
    if (auto* handler = control.GetHandler(); handler && handler->CurrentBrowser()) {
      handler->OnBeforeClose(browser);
      RunUITasks();
    }
    EngineTest::TearDown();
  }
  // The engine reports the browser; the handler's creation task makes it current.
  void CreateBrowser() {
    // The event alone is not enough: the browser becomes current in a posted task, so the UI tasks
    // must run before the check. A failed ASSERT in a helper ends the helper, not the test that
    // called it.
    control.GetHandler()->OnAfterCreated(browser);
    RunUITasks();
    ASSERT_EQ(control.GetHandler()->CurrentBrowser(), browser);
  }

  std::shared_ptr<FakeBrowser> browser = std::make_shared<FakeBrowser>(4);
  // Declared after the browser, so it is destroyed first, while the fixture still holds the
  // browser.
  TestControl control;
};

TEST_F(CefControlBaseTest, WithoutCallbacksEveryEventHasItsDefault) {
  engine::WindowInfo info;
  RefPtr<engine::Client> client;
  engine::BrowserSettings settings;
  EXPECT_FALSE(control.OnBeforePopup(browser, browser->main_frame, u"http://x/", u"", {}, true, {}, info, client,
                                     settings, nullptr));
  EXPECT_FALSE(control.OnBeforeBrowse(browser, browser->main_frame, engine::Request::Create(u"http://x/"), false));
  EXPECT_FALSE(control.OnContextMenuCommand(browser, browser->main_frame, nullptr, 1, 0));
  EXPECT_FALSE(control.OnFileDialog(browser, engine::FileDialogMode::kOpen, u"", u"", {}, 0, nullptr));
  EXPECT_EQ(control.OnBeforeResourceLoad(browser, browser->main_frame, nullptr, nullptr),
            engine::ReturnValue::kContinue);
  // Passed by reference, so the handler could change it; the default has to leave the protocol
  // allowed.
  bool allow = true;
  control.OnProtocolExecution(browser, u"mailto:x", allow);
  EXPECT_TRUE(allow);
  // None of these may fail without a callback.
  control.OnTitleChange(browser, u"t");
  control.OnLoadingStateChange(browser, true, false, false);
  control.OnLoadStart(browser, browser->main_frame);
  control.OnLoadEnd(browser, browser->main_frame, 200);
  control.OnLoadError(browser, browser->main_frame, engine::ErrorCode::kFailed, u"", u"");
  control.OnAfterCreated(browser);
  control.OnBeforeClose(browser);
  control.OnBeforeDownload(browser, nullptr, u"", nullptr);
  control.OnDownloadUpdated(browser, nullptr, nullptr);
  control.OnBeforeContextMenu(browser, browser->main_frame, nullptr, nullptr);
}

TEST_F(CefControlBaseTest, PageFullScreenIsAllowedOnlyWithACallbackWhichDecides) {
  // No callback: the browser is told at creation that its page may not ask.
  CreateBrowser();
  // fullscreen_allowed logs each value the browser was told, so its length counts the messages
  // too: false at creation, true when the callback is attached, false again when it is detached.
  EXPECT_EQ(browser->fullscreen_allowed, std::vector<bool>{false});
  EXPECT_FALSE(control.OnFullscreenModeChange(browser, true));
  // Attached later, the browser hears of it at once; the callback decides.
  std::vector<bool> asked;
  // Captured by reference, so setting it to false later changes the callback's decision without
  // attaching it again.
  bool answer = true;
  control.SetFullscreenModeChangeCallback([&](bool full_screen) {
    asked.push_back(full_screen);
    return answer;
  });
  EXPECT_EQ(browser->fullscreen_allowed, (std::vector<bool>{false, true}));
  EXPECT_TRUE(control.OnFullscreenModeChange(browser, true));
  answer = false;
  EXPECT_FALSE(control.OnFullscreenModeChange(browser, true));
  // Leaving full screen is reported to the callback as well, which gives the third entry, false.
  control.OnFullscreenModeChange(browser, false);
  EXPECT_EQ(asked, (std::vector<bool>{true, true, false}));
  // The window leaving full screen sends the page's element back.
  control.ExitFullscreen();
  EXPECT_EQ(browser->fullscreen_exits, 1);
  control.SetFullscreenModeChangeCallback(nullptr);
  EXPECT_EQ(browser->fullscreen_allowed.back(), false);
}

TEST_F(CefControlBaseTest, AFullScreenCallbackSetBeforeTheBrowserIsKeptForIt) {
  control.ExitFullscreen();  // no browser: nothing
  control.SetFullscreenModeChangeCallback([](bool) { return true; });
  CreateBrowser();
  // Exactly one entry: the browser is told true at creation, with no false before it.
  EXPECT_EQ(browser->fullscreen_allowed, std::vector<bool>{true});
}

TEST_F(CefControlBaseTest, AttachedCallbacksGetTheEventsAndDecide) {
  std::vector<std::string> seen;
  control.SetPopupUrlCallback([&](const std::u16string& url) {
    seen.push_back("popup " + std::string(url.begin(), url.end()));
    return true;
  });
  control.SetBeforeNavigateCallback([&](auto, auto, RefPtr<engine::Request> request, bool redirect) {
    seen.push_back(std::string("navigate") + (redirect ? " redirect" : ""));
    return request->GetURL() == u"http://cancel/";
  });
  control.SetLoadEndCallback([&](int status) { seen.push_back("end " + std::to_string(status)); });
  engine::WindowInfo info;
  RefPtr<engine::Client> client;
  engine::BrowserSettings settings;
  EXPECT_FALSE(control.OnBeforePopup(browser, browser->main_frame, u"", u"", {}, true, {}, info, client, settings,
                                     nullptr))
      << "an empty target opens nothing and asks nobody";
  // Accepted immediately after the empty popup, so the empty one did not use up the one-per-second
  // allowance.
  EXPECT_TRUE(control.OnBeforePopup(browser, browser->main_frame, u"http://p/", u"", {}, true, {}, info, client,
                                    settings, nullptr));
  EXPECT_TRUE(control.OnBeforeBrowse(browser, browser->main_frame, engine::Request::Create(u"http://cancel/"), true));
  EXPECT_FALSE(control.OnBeforeBrowse(browser, browser->main_frame, engine::Request::Create(u"http://go/"), false));
  control.OnLoadEnd(browser, browser->sub_frame, 404);
  EXPECT_EQ(seen, (std::vector<std::string>{"popup http://p/", "navigate redirect", "navigate", "end 404"}));
  control.SetLoadEndCallback(nullptr);
  control.OnLoadEnd(browser, browser->main_frame, 200);
  EXPECT_EQ(seen.size(), 4u) << "an empty callback detaches";
}

TEST_F(CefControlBaseTest, PopupsNeedTheGestureComeOncePerSecondAndLoadHereOnlyForTheMainFrame) {
  std::vector<std::string> asked;
  control.SetPopupUrlCallback([&](const std::u16string& url) {
    asked.emplace_back(url.begin(), url.end());
    return true;  // the window would load it too
  });
  engine::WindowInfo info;
  RefPtr<engine::Client> client;
  engine::BrowserSettings settings;
  // True means that the address loads in this browser. The callback's own true is needed for that
  // but does not suffice: gesture, interval and frame count as well.
  auto popup = [&](RefPtr<engine::Frame> frame, const char16_t* url, bool gesture) {
    return control.OnBeforePopup(browser, frame, url, u"", {}, gesture, {}, info, client, settings, nullptr);
  };
  // Without a gesture nobody is asked, however often the page tries.
  for (int i = 0; i < 50; ++i)
    EXPECT_FALSE(popup(browser->main_frame, u"http://flood/", false));
  // The refused tries do not start the one-second wait either, or the popup right after them would
  // be dropped.
  EXPECT_TRUE(asked.empty());
  // The first with a gesture is offered; from the main frame it loads here.
  EXPECT_TRUE(popup(browser->main_frame, u"http://a/", true));
  // Within the second, the next is dropped even with a gesture.
  EXPECT_FALSE(popup(browser->main_frame, u"http://b/", true));
  EXPECT_EQ(asked, (std::vector<std::string>{"http://a/"}));
  // A frame inside the page (or an unknown one) is offered but never loads here.
  g_usleep(1100 * 1000);
  EXPECT_FALSE(popup(browser->sub_frame, u"http://c/", true));
  // The limit runs on real time, so each pause lasts 1100 * 1000 microseconds, 1.1 seconds, a
  // tenth more than needed. The false results come from the frame and not from the interval: the
  // final list shows that c and d were offered.
  g_usleep(1100 * 1000);
  EXPECT_FALSE(popup(nullptr, u"http://d/", true));
  EXPECT_EQ(asked, (std::vector<std::string>{"http://a/", "http://c/", "http://d/"}));
}

TEST_F(CefControlBaseTest, LoadsBeforeTheBrowserWaitForItAndRunInOrder) {
  control.LoadURL(u"http://first/");
  control.LoadURL(u"http://second/");
  control.GoBack();
  control.Refresh();
  control.SetAudioMuted(true);
  EXPECT_EQ(control.GetBrowserWindow(), nullptr);
  CreateBrowser();
  // Waiting loads form a queue: the second address does not replace the first, and both reach the
  // main frame once the browser is current.
  EXPECT_EQ(browser->main_frame->loaded, (std::vector<String>{u"http://first/", u"http://second/"}));
  EXPECT_EQ(browser->reloads, 0) << "operations without a browser are not remembered";
  control.LoadURL(u"http://third/");
  control.Refresh();
  EXPECT_EQ(browser->main_frame->loaded.back(), u"http://third/");
  EXPECT_EQ(browser->reloads, 1);
  control.DropHandler();
  control.LoadURL(u"http://lost/");
  EXPECT_EQ(browser->main_frame->loaded.back(), u"http://third/") << "no handler: nothing";
}

TEST_F(CefControlBaseTest, AddressChangesFollowTheMainFrameAndIgnoreFragments) {
  std::vector<std::string> urls;
  std::vector<std::string> main_changes;
  control.SetUrlChangeCallback([&](const std::u16string& url) { urls.push_back(std::string(url.begin(), url.end())); });
  control.SetMainUrlChangeCallback([&](const String& from, const String& to) {
    main_changes.push_back(std::string(from.begin(), from.end()) + " -> " + std::string(to.begin(), to.end()));
  });
  struct Case {
    const char* frame;  // "main" or "sub"
    const char16_t* url;
    const char* main_change;  // expected, or "" for none
  };
  const Case cases[] = {
      {"main", u"http://a/page", " -> http://a/page"},
      {"main", u"http://a/page#top", ""},
      {"main", u"http://a/page#other", ""},
      {"sub", u"http://ads/frame", ""},
      {"main", u"http://a/next#x", "http://a/page#other -> http://a/next#x"},
      {"main", u"", "http://a/next#x -> "},
  };
  for (const Case& c : cases) {
    const bool main = std::string(c.frame) == "main";
    auto frame = main ? browser->main_frame : browser->sub_frame;
    frame->loaded.push_back(c.url);  // the frame's own URL
    const size_t before = main_changes.size();
    control.OnAddressChange(browser, frame, c.url);
    // The first character of an empty string is its terminating zero, so this is false for rows
    // that expect no change.
    if (*c.main_change) {
      // An ASSERT, because back() on an empty vector in the next check would be undefined.
      ASSERT_EQ(main_changes.size(), before + 1) << std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url));
      EXPECT_EQ(main_changes.back(), c.main_change);
    } else {
      EXPECT_EQ(main_changes.size(), before);
    }
    if (main) {
      EXPECT_EQ(control.GetCurrentUrl(), c.url);
    }
  }
  EXPECT_EQ(urls.size(), 6u) << "every frame's change reaches the URL callback";
}

TEST_F(CefControlBaseTest, UrlWithoutFragmentCutsAtTheFirstHash) {
  // With several hashes everything from the first one goes, here both d and e, while the query
  // stays.
  EXPECT_EQ(CefControlBase::UrlWithoutFragment(u"http://a/b?c#d#e"), u"http://a/b?c");
  EXPECT_EQ(CefControlBase::UrlWithoutFragment(u"http://a/b"), u"http://a/b");
  EXPECT_EQ(CefControlBase::UrlWithoutFragment(u"#"), u"");
  EXPECT_EQ(CefControlBase::UrlWithoutFragment(u"http://a/游戏#x"), u"http://a/游戏");
}

TEST_F(CefControlBaseTest, NativeFunctionsRegisterOnlyOnceTheBrowserExists) {
  auto noop = [](const std::string&, comp::ReplyCallback) {};
  // Refused outright, not kept for later as LoadURL does. The same name succeeds after
  // CreateBrowser, so the early try leaves no registration behind.
  EXPECT_FALSE(control.RegisterNativeFunction(u"f", noop, false)) << "before the browser";
  CreateBrowser();
  EXPECT_TRUE(control.RegisterNativeFunction(u"f", noop, false));
  EXPECT_FALSE(control.RegisterNativeFunction(u"f", noop, false));
  EXPECT_TRUE(control.RegisterNativeFunction(u"f", noop, true)) << "global is a key of its own";
  EXPECT_FALSE(control.RegisterNativeFunction(u"f", noop, true));
  EXPECT_EQ(control.GetBridge()->NativeFunctionCount(), 2u);
}

TEST_F(CefControlBaseTest, BridgeMessagesReachTheBridgeAndAnswersComeBackOnTheUIThread) {
  CreateBrowser();
  std::vector<std::string> calls;
  control.RegisterNativeFunction(
      u"Echo",
      [&](const std::string& params, comp::ReplyCallback reply) {
        calls.push_back(params);
        reply(false, params);
      },
      false);
  // The call number, 3, comes back as argument 0 of the answer, which is how the page finds its
  // callback. The function itself runs in RunUITasks, not inside this call.
  EXPECT_TRUE(control.OnCallCppFunction(u"Echo", "{\"a\":1}", 3, browser));
  EXPECT_EQ(control.GetNativeCallThread(), base::kThreadUI);
  RunUITasks();
  EXPECT_EQ(calls, std::vector<std::string>{"{\"a\":1}"});
  ASSERT_FALSE(browser->main_frame->sent.empty());
  EXPECT_EQ(browser->main_frame->sent.back().second->GetArgumentList()->GetInt(0), 3);

  std::vector<std::string> answers;
  ASSERT_TRUE(control.CallPageFunction(u"Add", "{}", [&](const std::string& r) { answers.push_back(r); }));
  const int id = browser->main_frame->sent.back().second->GetArgumentList()->GetInt(2);
  // False is the result even though the answer is delivered below, so it must not be read as a
  // failure.
  EXPECT_FALSE(control.OnExecuteCppCallback(id, u"{\"sum\":1}"));
  RunUITasks();  // the answer to the bridge, on the thread the call came on
  RunUITasks();  // the bridge to the callback
  EXPECT_EQ(answers, std::vector<std::string>{"{\"sum\":1}"});
}

TEST_F(CefControlBaseTest, DevToolsVisibilityIsReportedOnlyOnChange) {
  std::vector<bool> visible;
  control.SetDevToolsVisibleCallback([&](bool shown) { visible.push_back(shown); });
  // Detaching what was not attached changes nothing and so reports nothing; the same holds for the
  // second of the two detaches further down.
  control.DetachDevTools();
  EXPECT_TRUE(visible.empty());
  EXPECT_FALSE(control.IsDevToolsAttached());
  control.AttachDevTools(nullptr);
  EXPECT_TRUE(control.IsDevToolsAttached());
  control.DetachDevTools();
  control.DetachDevTools();
  EXPECT_FALSE(control.IsDevToolsAttached());
  EXPECT_EQ(visible, (std::vector<bool>{true, false}));
}

TEST_F(CefControlBaseTest, TheSkinElementMakesABrowserControl) {
  std::unique_ptr<ui::Control> made(comp::CreateCefControl(u"CefControl"));
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<CefControlBase*>(made.get()), nullptr);
  // The element name has to match exactly, including case; for other names the factory returns
  // null.
  EXPECT_EQ(comp::CreateCefControl(u"Label"), nullptr);
  EXPECT_EQ(comp::CreateCefControl(u"cefcontrol"), nullptr);
}

}  // namespace
}  // namespace browser_test
