/*
 * Drives a BrowserHandler the way the engine would, with fake browsers, and checks what reaches a
 * recording delegate, the browsers and the caller. Page events and paints are posted, so a test
 * sees them only after RunUITasks; work for the engine's own thread waits for
 * runtime.RunEngineTasks. Popups, full screen, menus, quota and process messages are answered
 * within the call. The fixture gives each test a new handler without a delegate, and a test
 * attaches one when it needs it. The order of creating, attaching and running tasks is therefore
 * part of what is tested.
 */
#include "browser/runtime/browser_handler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/runtime/cef_manager.h"
#include "fake_engine.h"

namespace {

using browser_test::EngineTest;
using browser_test::FakeBrowser;
using comp::BrowserHandler;
using comp::CefManager;
using engine::RefPtr;
using engine::String;

// Records what reaches the delegate, in order, as short texts.
class RecordingDelegate : public BrowserHandler::HandlerDelegate {
 public:
  void OnPaint(RefPtr<engine::Browser>, engine::PaintElementType, const std::vector<engine::Rect>&, const void* buffer,
               int width, int height) override {
    // Reads one byte only, which is enough because the tests fill each frame with a single marker
    // value. The buffer must hold at least one byte.
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    painted_first_bytes.push_back(bytes[0]);
    painted_pixels.push_back(bytes);
    events.push_back("paint " + std::to_string(width) + "x" + std::to_string(height));
  }
  void OnPopupShow(RefPtr<engine::Browser>, bool show) override { events.push_back(show ? "popup shown" : "popup hidden"); }
  void OnPopupSize(RefPtr<engine::Browser>, const engine::Rect&) override { events.push_back("popup size"); }
  void UpdateViewPosition() override { events.push_back("update view position"); }
  void OnBeforeContextMenu(RefPtr<engine::Browser>, RefPtr<engine::Frame>, RefPtr<engine::ContextMenuParams>,
                           RefPtr<engine::MenuModel>) override {
    events.push_back("context menu");
  }
  bool OnContextMenuCommand(RefPtr<engine::Browser>, RefPtr<engine::Frame>, RefPtr<engine::ContextMenuParams>, int,
                            uint32_t) override {
    return true;
  }
  void OnAddressChange(RefPtr<engine::Browser>, RefPtr<engine::Frame>, const String&) override {
    events.push_back("address");
  }
  void OnTitleChange(RefPtr<engine::Browser>, const String&) override { events.push_back("title"); }
  void OnLoadingStateChange(RefPtr<engine::Browser>, bool loading, bool, bool) override {
    events.push_back(loading ? "loading" : "loaded");
  }
  void OnLoadStart(RefPtr<engine::Browser>, RefPtr<engine::Frame>) override { events.push_back("load start"); }
  void OnLoadEnd(RefPtr<engine::Browser>, RefPtr<engine::Frame>, int status) override {
    events.push_back("load end " + std::to_string(status));
  }
  void OnLoadError(RefPtr<engine::Browser>, RefPtr<engine::Frame>, engine::ErrorCode, const String&,
                   const String&) override {
    events.push_back("load error");
  }
  bool OnBeforePopup(RefPtr<engine::Browser>, RefPtr<engine::Frame>, const String& url, const String&,
                     engine::WindowOpenDisposition, bool, const engine::PopupFeatures&, engine::WindowInfo&,
                     RefPtr<engine::Client>&, engine::BrowserSettings&, bool*) override {
    // Goes to its own list and not to events, so a test can count how often the delegate was
    // asked.
    popup_urls.push_back(url);
    return popup_answer;
  }
  void OnAfterCreated(RefPtr<engine::Browser>) override { events.push_back("after created"); }
  void OnBeforeClose(RefPtr<engine::Browser>) override { events.push_back("before close"); }
  bool OnBeforeBrowse(RefPtr<engine::Browser>, RefPtr<engine::Frame>, RefPtr<engine::Request>, bool) override {
    return true;
  }
  void OnProtocolExecution(RefPtr<engine::Browser>, const String&, bool&) override {}
  engine::ReturnValue OnBeforeResourceLoad(RefPtr<engine::Browser>, RefPtr<engine::Frame>, RefPtr<engine::Request>,
                                           RefPtr<engine::RequestCallback>) override {
    return engine::ReturnValue::kContinue;
  }
  void OnRenderProcessTerminated(RefPtr<engine::Browser>, engine::TerminationStatus) override {
    events.push_back("terminated");
  }
  void OnBeforeDownload(RefPtr<engine::Browser>, RefPtr<engine::DownloadItem>, const String&,
                        RefPtr<engine::BeforeDownloadCallback>) override {
    events.push_back("before download");
  }
  void OnDownloadUpdated(RefPtr<engine::Browser>, RefPtr<engine::DownloadItem>,
                         RefPtr<engine::DownloadItemCallback>) override {}
  bool OnFileDialog(RefPtr<engine::Browser>, engine::FileDialogMode, const String&, const String&,
                    const std::vector<String>&, int, RefPtr<engine::FileDialogCallback>) override {
    return true;
  }
  bool OnCallCppFunction(const String& name, std::string params, int id, RefPtr<engine::Browser>,
                         RefPtr<engine::ProcessMessageReply> reply) override {
    // Folds a call into one text such as "ShowMessageBox({})#4", so that name, parameters and id
    // are compared together.
    calls.push_back(base_name(name) + "(" + params + ")#" + std::to_string(id));
    replies.push_back(std::move(reply));
    return true;
  }
  bool OnExecuteCppCallback(int id, const String& result) override {
    calls.push_back("callback#" + std::to_string(id) + " " + base_name(result));
    return true;
  }

  bool OnFullscreenModeChange(RefPtr<engine::Browser>, bool fullscreen) override {
    events.push_back(fullscreen ? "full screen" : "full screen left");
    return fullscreen_answer;
  }

  // Narrows each element to one char, which is right for ASCII only; the names and results the
  // tests send are ASCII.
  static std::string base_name(const String& text) { return std::string(text.begin(), text.end()); }

  // Holds page, paint, menu and browser life events in order of arrival. Popup requests and script
  // calls leave no entry here.
  std::vector<std::string> events;
  std::vector<String> popup_urls;
  std::vector<std::string> calls;
  std::vector<RefPtr<engine::ProcessMessageReply>> replies;  // of the calls, in order
  std::vector<uint8_t> painted_first_bytes;
  // Kept only to compare addresses. The memory behind them may be gone after the paint call, so
  // these must not be read through.
  std::vector<const uint8_t*> painted_pixels;
  bool popup_answer = true;
  bool fullscreen_answer = true;
};

class BrowserHandlerTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The count lives in a singleton and would otherwise carry over from the test before.
    CefManager::Instance()->open_browser_count = 0;
    handler = std::make_shared<BrowserHandler>();
  }

  // A browser the engine reports as created, after its creation task ran.
  std::shared_ptr<FakeBrowser> CreateBrowser(int id) {
    auto browser = std::make_shared<FakeBrowser>(id);
    handler->OnAfterCreated(browser);
    RunUITasks();
    return browser;
  }

  // Asks for a popup as the current browser would, with a null browser while none exists. The out
  // parameters are local and dropped; only the handler's answer is returned, where true cancels
  // the engine's popup.
  bool Popup(const String& url) {
    engine::PopupFeatures features;
    engine::WindowInfo info;
    RefPtr<engine::Client> client;
    engine::BrowserSettings settings;
    RefPtr<engine::DictionaryValue> extra;
    bool no_script = false;
    return handler->OnBeforePopup(handler->CurrentBrowser(), nullptr, url, u"", engine::WindowOpenDisposition::kNewPopup,
                                  true, features, info, client, settings, extra, &no_script);
  }

  std::shared_ptr<BrowserHandler> handler;
  // Not attached by SetUp. Tests of the behaviour without a delegate rely on that, the others call
  // AttachDelegate themselves.
  RecordingDelegate delegate;
};

TEST_F(BrowserHandlerTest, PopupNeverMakesASecondBrowser) {
  struct Case {
    const char* name;
    bool has_browser;
    bool has_delegate;
    bool delegate_answer;
    String url;
    std::vector<String> loaded;
    size_t delegate_asked;
  };
  // A target is loaded in the existing browser's main frame unless it is empty or the delegate
  // refuses. The delegate is asked only when there is both a target and a browser: the last two
  // rows expect no question even though a delegate is attached.
  const Case cases[] = {
      {"no delegate loads in place", true, false, false, u"http://a/", {u"http://a/"}, 0},
      {"delegate allows", true, true, true, u"http://b/", {u"http://b/"}, 1},
      {"delegate refuses", true, true, false, u"http://c/", {}, 1},
      {"empty target loads nothing", true, true, true, u"", {}, 0},
      {"before the first browser exists", false, true, true, u"http://d/", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new handler for each row, so that the browser of the row before is not in the list.
    handler = std::make_shared<BrowserHandler>();
    RecordingDelegate d;
    d.popup_answer = c.delegate_answer;
    if (c.has_delegate)
      handler->AttachDelegate(&d);
    std::shared_ptr<FakeBrowser> browser = c.has_browser ? CreateBrowser(1) : nullptr;
    EXPECT_TRUE(Popup(c.url)) << "the engine's popup is always cancelled";
    EXPECT_EQ(d.popup_urls.size(), c.delegate_asked);
    if (browser) {
      EXPECT_EQ(browser->main_frame->loaded, c.loaded);
    }
    EXPECT_LE(handler->BrowserList().size(), 1u);
    // The delegate is a local of this round while the handler lives on until the next row replaces
    // it, so it is detached before it goes out of scope.
    handler->AttachDelegate(nullptr);
  }
}

// The newest browser becomes the current one. The one before it stays in the list and is hidden
// exactly once, and both are counted as open.
TEST_F(BrowserHandlerTest, CreationListsCountsAndHidesThePreviousBrowser) {
  handler->AttachDelegate(&delegate);
  auto first = CreateBrowser(1);
  auto second = CreateBrowser(2);
  EXPECT_TRUE(handler->CurrentBrowser()->IsSame(second));
  EXPECT_EQ(handler->BrowserList().size(), 2u);
  EXPECT_EQ(first->hidden_calls, std::vector<bool>{true});
  EXPECT_EQ(CefManager::Instance()->open_browser_count, 2);
  // Windowed mode: the delegate places the new view after hearing of it.
  EXPECT_EQ(delegate.events, (std::vector<std::string>{"after created", "update view position", "after created",
                                                       "update view position"}));
}

TEST_F(BrowserHandlerTest, CloseOfTheCurrentBrowserShowsAndReloadsThePreviousOne) {
  struct Case {
    const char* name;
    int closing;        // index into the created browsers
    int current_after;  // -1: none
    int shown_again;    // -1: none
  };
  // With three browsers the last is current and the others are hidden. Closing index 2 makes index
  // 1 current, shows it and reloads it. Closing index 0 leaves index 2 current, so nothing is
  // shown or reloaded.
  const Case cases[] = {
      {"current closes", 2, 1, 1},
      {"older one closes", 0, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CefManager::Instance()->open_browser_count = 0;
    handler = std::make_shared<BrowserHandler>();
    std::vector<std::shared_ptr<FakeBrowser>> browsers = {CreateBrowser(1), CreateBrowser(2), CreateBrowser(3)};
    handler->OnBeforeClose(browsers[c.closing]);
    RunUITasks();
    EXPECT_EQ(CefManager::Instance()->open_browser_count, 2);
    EXPECT_EQ(handler->BrowserList().size(), 2u);
    EXPECT_TRUE(handler->CurrentBrowser()->IsSame(browsers[c.current_after]));
    for (int i = 0; i < 3; ++i) {
      // The last call decides: a browser hidden and then shown again ends in false. The empty
      // check comes first because a browser that was not hidden has no last call to read.
      const bool shown = !browsers[i]->hidden_calls.empty() && browsers[i]->hidden_calls.back() == false;
      EXPECT_EQ(shown, i == c.shown_again) << "browser " << i;
      EXPECT_EQ(browsers[i]->reloads, i == c.shown_again ? 1 : 0) << "browser " << i;
    }
  }
}

TEST_F(BrowserHandlerTest, ClosingTheOnlyBrowserLeavesNoneAndReloadsNothing) {
  handler->AttachDelegate(&delegate);
  auto only = CreateBrowser(1);
  handler->OnBeforeClose(only);
  RunUITasks();
  EXPECT_EQ(handler->CurrentBrowser(), nullptr);
  EXPECT_EQ(handler->CurrentHost(), nullptr);
  EXPECT_EQ(only->reloads, 0);
  EXPECT_EQ(CefManager::Instance()->open_browser_count, 0);
  // Being the last event, it also shows that the delegate is not asked to place a view when no
  // browser is left.
  EXPECT_EQ(delegate.events.back(), "before close");
}

// Callbacks wait for the next browser creation, run in the order they were registered and are then
// used up. Registering returns a function that takes the callback back.
TEST_F(BrowserHandlerTest, RunAfterCreatedRunsOnceInOrderAfterTheDelegateHeard) {
  handler->AttachDelegate(&delegate);
  std::vector<std::string> order;
  handler->RunAfterCreated([&] { order.push_back("first"); });
  auto unregister = handler->RunAfterCreated([&] { order.push_back("taken back"); });
  handler->RunAfterCreated([&] {
    order.push_back("second");
    // Checked inside the callback, because only there can it be seen that the delegate had already
    // heard of the browser and placed its view.
    EXPECT_EQ(delegate.events.back(), "update view position");
  });
  unregister();
  CreateBrowser(1);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));

  // Registered while a browser exists, yet it must not run at once: running the UI tasks leaves
  // the list at two entries.
  handler->RunAfterCreated([&] { order.push_back("later"); });
  RunUITasks();
  EXPECT_EQ(order.size(), 2u) << "a later callback waits for the next creation";
  CreateBrowser(2);
  EXPECT_EQ(order.back(), "later");
  EXPECT_EQ(order.size(), 3u);
}

TEST_F(BrowserHandlerTest, CloseAllBrowserClosesACopyOfTheListOnTheEngineThread) {
  auto first = CreateBrowser(1);
  auto second = CreateBrowser(2);
  // Only posts the work; the browsers receive their close request when the engine tasks run. The
  // list still holds both afterwards, since entries leave it through OnBeforeClose, which this
  // test does not call.
  handler->CloseAllBrowser();
  EXPECT_TRUE(first->close_requests.empty()) << "posted, not run at once";
  runtime.RunEngineTasks();
  EXPECT_EQ(first->close_requests, std::vector<bool>{true});
  EXPECT_EQ(second->close_requests, std::vector<bool>{true});
  EXPECT_EQ(handler->BrowserList().size(), 2u) << "the list changes only with the close tasks";
}

TEST_F(BrowserHandlerTest, QuotaUpTo20MiBIsGranted) {
  struct Answer : engine::RequestCallback {
    // Records each answer and not just the last, so the comparison with a one-element vector also
    // proves that the request is answered exactly once.
    void Continue(bool allow) override { answers.push_back(allow); }
    void Cancel() override {}
    std::vector<bool> answers;
  };
  // The limit is 20 * 1024 * 1024 = 20971520 bytes and belongs to the granted range; one byte more
  // is refused. There is no lower bound, so a negative size is granted.
  const struct {
    int64_t size;
    bool granted;
  } cases[] = {{20971520, true}, {20971521, false}, {0, true}, {-5, true}, {INT64_MAX, false}};
  for (const auto& c : cases) {
    auto answer = std::make_shared<Answer>();
    // The return value says that the request was handled, and it is true for refused sizes as
    // well; the decision itself goes through the callback.
    EXPECT_TRUE(handler->OnQuotaRequest(nullptr, u"http://origin/", c.size, answer));
    EXPECT_EQ(answer->answers, std::vector<bool>{c.granted}) << c.size;
  }
}

TEST_F(BrowserHandlerTest, PaintBufferGrowsToTheLargestFrameAndNeverShrinks) {
  handler->AttachDelegate(&delegate);
  auto browser = CreateBrowser(1);
  // The size is width * height * 4 + 1: 800 x 600 gives 1920001 and 1024 x 768 gives 3145729. The
  // 10 x 10 frame needs only 401 bytes, but the buffer keeps its largest size.
  const struct {
    int width, height;
    size_t buffer_size;
  } frames[] = {{800, 600, 1920001}, {800, 600, 1920001}, {1024, 768, 3145729}, {10, 10, 3145729}};
  uint8_t marker = 1;
  for (const auto& f : frames) {
    // The cast comes first so that the product is computed in size_t and not in int. A new marker
    // for each frame shows that the reused buffer delivers the new pixels and not those left from
    // an earlier frame.
    std::vector<uint8_t> pixels(static_cast<size_t>(f.width) * f.height * 4, marker++);
    handler->OnPaint(browser, engine::PaintElementType::kView, {{0, 0, f.width, f.height}}, pixels.data(), f.width,
                     f.height);
    EXPECT_EQ(handler->PaintBufferSize(), f.buffer_size) << f.width << "x" << f.height;
    RunUITasks();
  }
  EXPECT_EQ(delegate.painted_first_bytes, (std::vector<uint8_t>{1, 2, 3, 4}));
}

// Three frames are painted before any UI task runs, and each source vector is gone by the next
// round. The handler must therefore keep separate pixels for each waiting frame; one shared buffer
// would deliver 9, 9, 9 in place of 7, 8, 9.
TEST_F(BrowserHandlerTest, FramesNotYetDeliveredKeepTheirPixels) {
  handler->AttachDelegate(&delegate);
  auto browser = CreateBrowser(1);
  for (uint8_t marker : {7, 8, 9}) {
    std::vector<uint8_t> pixels(4 * 4 * 4, marker);
    handler->OnPaint(browser, engine::PaintElementType::kView, {}, pixels.data(), 4, 4);
  }
  RunUITasks();
  EXPECT_EQ(delegate.painted_first_bytes, (std::vector<uint8_t>{7, 8, 9}));
}

TEST_F(BrowserHandlerTest, FramesByReferenceReachTheDelegateUncopied) {
  handler->AttachDelegate(&delegate);
  auto browser = CreateBrowser(1);
  engine::PaintFramePool pool;
  std::vector<const uint8_t*> sent;
  for (uint8_t marker : {7, 8}) {
    std::shared_ptr<engine::PaintFrame> frame = pool.Acquire(4, 4);
    std::memset(frame->data(), marker, frame->size());
    // The address is taken before the frame is moved into the handler, since the local pointer is
    // empty afterwards.
    sent.push_back(frame->data());
    handler->OnPaintFrame(browser, engine::PaintElementType::kView, {}, std::move(frame));
  }
  // A null frame is accepted and produces no paint: the lists below hold two entries, not three.
  handler->OnPaintFrame(browser, engine::PaintElementType::kView, {}, nullptr);
  RunUITasks();
  EXPECT_EQ(delegate.painted_pixels, sent);
  EXPECT_EQ(delegate.painted_first_bytes, (std::vector<uint8_t>{7, 8}));
  // Zero shows that the copy buffer was not even allocated for frames passed by reference.
  EXPECT_EQ(handler->PaintBufferSize(), 0u);
}

TEST_F(BrowserHandlerTest, PostedEventsAreDroppedOnceTheDelegateIsDetachedOrGone) {
  auto browser = CreateBrowser(1);
  // Posts four different events, so that the dropping is checked for more than one kind of call.
  auto send_events = [&] {
    handler->OnLoadingStateChange(browser, true, false, false);
    handler->OnAddressChange(browser, browser->main_frame, u"http://a/");
    handler->OnTitleChange(browser, u"a");
    handler->OnLoadEnd(browser, browser->main_frame, 200);
  };
  {
    RecordingDelegate short_lived;
    handler->AttachDelegate(&short_lived);
    send_events();
    // The first batch was posted while the delegate was attached, the second with none. Both run
    // only now, and neither may arrive: what counts is the delegate when the task runs, not when
    // it was posted.
    handler->AttachDelegate(nullptr);
    send_events();
    RunUITasks();
    EXPECT_TRUE(short_lived.events.empty());
  }
  // The harder case, with no detaching before the delegate is destroyed. Nothing is left to
  // inspect afterwards, so this part passes if the posted calls do not touch the dead object.
  auto gone = std::make_unique<RecordingDelegate>();
  handler->AttachDelegate(gone.get());
  send_events();
  gone.reset();  // destroyed before the posted calls run (the handler still points at it)
  RunUITasks();
  handler->AttachDelegate(nullptr);

  struct Answer : engine::RequestCallback {
    void Continue(bool allow) override { granted = allow; }
    void Cancel() override {}
    bool granted = false;
  };
  auto answer = std::make_shared<Answer>();
  handler->OnQuotaRequest(browser, u"http://a/", 1024, answer);
  EXPECT_TRUE(answer->granted) << "quota is still answered without a delegate";
}

TEST_F(BrowserHandlerTest, EventsReachTheDelegateInEngineOrder) {
  handler->AttachDelegate(&delegate);
  auto browser = CreateBrowser(1);
  // Drops the two entries that creating the browser left, so that the list below starts with the
  // first page event.
  delegate.events.clear();
  handler->OnLoadingStateChange(browser, true, false, false);
  handler->OnAddressChange(browser, browser->main_frame, u"http://a/");
  handler->OnLoadStart(browser, browser->main_frame, engine::TransitionType::kLink);
  handler->OnTitleChange(browser, u"a");
  handler->OnLoadEnd(browser, browser->main_frame, 200);
  handler->OnLoadingStateChange(browser, false, false, false);
  EXPECT_TRUE(delegate.events.empty()) << "posted, never called at once";
  RunUITasks();
  EXPECT_EQ(delegate.events, (std::vector<std::string>{"loading", "address", "load start", "title", "load end 200",
                                                       "loaded"}));
}

TEST_F(BrowserHandlerTest, ProcessMessagesOfTheProtocolReachTheDelegate) {
  handler->AttachDelegate(&delegate);
  auto browser = CreateBrowser(1);
  // Builds a message and lets the caller fill its arguments by index, which allows rows with wrong
  // types or missing entries.
  auto message = [](const String& name, std::function<void(engine::ListValue*)> fill) {
    auto m = engine::ProcessMessage::Create(name);
    fill(m->GetArgumentList());
    return m;
  };
  const auto renderer = engine::ProcessId::kRenderer;
  EXPECT_TRUE(handler->OnProcessMessageReceived(browser, nullptr, renderer, message(u"FocusedNodeChanged", [](auto* a) {
    a->SetBool(0, true);
  })));
  EXPECT_TRUE(handler->IsFocusOnEditable());
  // The layout is name, parameters, id at 0, 1 and 2. ExecuteCppCallback carries the result at 0
  // and the id at 1, while the delegate receives the id first.
  auto call = message(u"CallCppFunction", [](auto* a) {
    a->SetString(0, u"ShowMessageBox");
    a->SetString(1, u"{}");
    a->SetInt(2, 4);
  });
  // The call's way back goes with it to the delegate.
  auto reply = std::make_shared<browser_test::FakeReply>();
  call->SetReply(reply);
  EXPECT_TRUE(handler->OnProcessMessageReceived(browser, nullptr, renderer, call));
  ASSERT_EQ(delegate.replies.size(), 1u);
  EXPECT_EQ(delegate.replies[0], reply);
  EXPECT_TRUE(handler->OnProcessMessageReceived(browser, nullptr, renderer, message(u"ExecuteCppCallback", [](auto* a) {
    a->SetString(0, u"{\"ok\":1}");
    a->SetInt(1, 9);
  })));
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"ShowMessageBox({})#4", "callback#9 {\"ok\":1}"}));

  // Unknown names, other letter case, garbage arguments and the wrong sender are not handled.
  const RefPtr<engine::ProcessMessage> refused[] = {
      message(u"callcppfunction", [](auto* a) { a->SetString(0, u"x"); a->SetString(1, u"{}"); a->SetInt(2, 1); }),
      message(u"CallCppFunction", [](auto* a) { a->SetInt(0, 1); }),
      message(u"CallCppFunction", [](auto*) {}),
      message(u"ExecuteCppCallback", [](auto* a) { a->SetInt(0, 1); a->SetString(1, u"x"); }),
      message(u"FocusedNodeChanged", [](auto* a) { a->SetString(0, u"true"); }),
      message(u"Other", [](auto*) {}),
  };
  for (const auto& m : refused)
    EXPECT_FALSE(handler->OnProcessMessageReceived(browser, nullptr, renderer, m));
  // Carries false on purpose: if the wrong sender were obeyed, the editable focus set earlier
  // would be lost, which the next check would show.
  EXPECT_FALSE(handler->OnProcessMessageReceived(browser, nullptr, engine::ProcessId::kBrowser,
                                                 message(u"FocusedNodeChanged", [](auto* a) { a->SetBool(0, false); })));
  EXPECT_TRUE(handler->IsFocusOnEditable());
  EXPECT_EQ(delegate.calls.size(), 2u);

  handler->AttachDelegate(nullptr);
  // Focus is state of the handler itself, so the message counts as handled without a delegate.
  EXPECT_TRUE(handler->OnProcessMessageReceived(browser, nullptr, renderer, message(u"FocusedNodeChanged", [](auto* a) {
    a->SetBool(0, false);
  }))) << "handled even with no delegate";
}

// A menu model that is a plain list of labels.
class ListMenu : public engine::MenuModel {
 public:
  explicit ListMenu(size_t count) : items(count, u"item") {}
  size_t GetCount() const override { return items.size(); }
  // The only method here that takes items away, since RemoveAt refuses. A count of zero therefore
  // proves that the handler cleared the menu.
  bool Clear() override {
    items.clear();
    return true;
  }
  bool RemoveAt(size_t) override { return false; }
  String GetLabelAt(size_t i) const override { return items[i]; }
  bool AddItem(int, const String& label) override {
    items.push_back(label);
    return true;
  }
  bool AddSeparator() override { return false; }
  std::vector<String> items;
};

// Only the type flags can be set; the other answers are fixed, so the flags alone decide what a
// test observes.
class FlagParams : public engine::ContextMenuParams {
 public:
  explicit FlagParams(int flags) : flags_(flags) {}
  int GetXCoord() const override { return 0; }
  int GetYCoord() const override { return 0; }
  int GetTypeFlags() const override { return flags_; }
  String GetLinkUrl() const override { return String(); }
  String GetPageUrl() const override { return String(); }
  String GetSelectionText() const override { return String(); }
  bool IsEditable() const override { return false; }

 private:
  int flags_;
};

TEST_F(BrowserHandlerTest, ContextMenuWithoutDelegateIsClearedOnPageAndFrame) {
  // Menus for the page or frame are emptied, while those for links and editable fields keep their
  // three items, as long as no delegate is attached.
  const struct {
    int flags;
    size_t items_after;
  } cases[] = {{engine::kContextMenuTypePage, 0},
               {engine::kContextMenuTypeFrame, 0},
               {engine::kContextMenuTypeLink, 3},
               {engine::kContextMenuTypeEditable, 3}};
  for (const auto& c : cases) {
    auto menu = std::make_shared<ListMenu>(3);
    handler->OnBeforeContextMenu(nullptr, nullptr, std::make_shared<FlagParams>(c.flags), menu);
    EXPECT_EQ(menu->GetCount(), c.items_after) << "flags " << c.flags;
  }
  handler->AttachDelegate(&delegate);
  auto menu = std::make_shared<ListMenu>(3);
  handler->OnBeforeContextMenu(nullptr, nullptr, std::make_shared<FlagParams>(engine::kContextMenuTypePage), menu);
  // The same page flag emptied the menu above. With a delegate the handler leaves the items alone,
  // and the recording delegate does not change them either.
  EXPECT_EQ(menu->GetCount(), 3u) << "the delegate alone decides";
  EXPECT_EQ(delegate.events.back(), "context menu");
}

TEST_F(BrowserHandlerTest, ScriptDialogsAreSuppressed) {
  handler->AttachDelegate(&delegate);
  for (auto type : {engine::JSDialogType::kAlert, engine::JSDialogType::kConfirm, engine::JSDialogType::kPrompt}) {
    // Reset for each dialog type, so that a true left by the round before cannot pass the check.
    // Returning false together with suppress set to true tells the engine to drop the dialog
    // without showing it.
    bool suppress = false;
    EXPECT_FALSE(handler->OnJSDialog(nullptr, u"http://a/", type, u"hi", u"", nullptr, suppress));
    EXPECT_TRUE(suppress);
  }
}

TEST_F(BrowserHandlerTest, DownloadsAndFileDialogsNeedADelegate) {
  struct Start : engine::BeforeDownloadCallback {
    // Counts the permissions to start; a download stays held back until Continue is called.
    void Continue(const String&, bool) override { ++continued; }
    int continued = 0;
  };
  auto start = std::make_shared<Start>();
  handler->OnBeforeDownload(nullptr, nullptr, u"a.zip", start);
  EXPECT_EQ(start->continued, 0) << "no delegate: the download does not start";
  // False means the dialog was not taken over. With the delegate attached the same call returns
  // the delegate's true.
  EXPECT_FALSE(handler->OnFileDialog(nullptr, engine::FileDialogMode::kOpen, u"", u"", {}, 0, nullptr));

  handler->AttachDelegate(&delegate);
  handler->OnBeforeDownload(nullptr, nullptr, u"a.zip", start);
  EXPECT_EQ(delegate.events.back(), "before download");
  EXPECT_TRUE(handler->OnFileDialog(nullptr, engine::FileDialogMode::kOpen, u"", u"", {}, 0, nullptr));
}

// Entering full screen depends on a delegate and on the asking browser being the current one, here
// the second. Leaving is passed on for the hidden browser too, so that the window cannot stay full
// screen after the shown browser changes.
TEST_F(BrowserHandlerTest, OnlyTheShownBrowsersPageTakesTheWindowFullScreenAndOnlyWithADelegate) {
  auto hidden = CreateBrowser(1);
  auto shown = CreateBrowser(2);
  // No delegate: not taken, whichever browser asks.
  EXPECT_FALSE(handler->OnFullscreenModeChange(shown, true));
  handler->AttachDelegate(&delegate);
  // The browser kept behind the shown one, or none at all, never reaches the delegate.
  EXPECT_FALSE(handler->OnFullscreenModeChange(hidden, true));
  EXPECT_FALSE(handler->OnFullscreenModeChange(nullptr, true));
  EXPECT_TRUE(delegate.events.empty());
  // The shown one gets the delegate's answer, at once; leaving always reaches it.
  EXPECT_TRUE(handler->OnFullscreenModeChange(shown, true));
  // Flips the answer to show that the result comes from the delegate on each call and is not
  // remembered from the first.
  delegate.fullscreen_answer = false;
  EXPECT_FALSE(handler->OnFullscreenModeChange(shown, true));
  handler->OnFullscreenModeChange(hidden, false);
  // The two entries for entering come from the shown browser, the one for leaving from the hidden
  // one. The refused requests left no trace.
  EXPECT_EQ(delegate.events, (std::vector<std::string>{"full screen", "full screen", "full screen left"}));
  handler->AttachDelegate(nullptr);
}

TEST_F(BrowserHandlerTest, StoreViewRectMovesToTheEngineThread) {
  handler->AttachDelegate(&delegate);
  auto browser = CreateBrowser(1);
  // Makes the handler believe it is called from another thread, so StoreViewRect has to post its
  // work and not store directly.
  runtime.on_engine_thread = false;
  // The four numbers are left, top, right and bottom: the view becomes 410 - 10 = 400 wide and 320
  // - 20 = 300 high, with its origin at 0, 0.
  handler->StoreViewRect({10, 20, 410, 320});
  // Starts with ones so that the zeros expected below must have been written by the handler.
  engine::Rect rect{1, 1, 1, 1};
  handler->GetViewRect(browser, rect);
  EXPECT_EQ(rect, (engine::Rect{0, 0, 0, 0})) << "not stored before the engine task runs";
  EXPECT_EQ(browser->resizes, 0);

  // Set back before the tasks run, because they stand for work done on the engine's thread. The
  // stored size then also reaches the browser, as exactly one resize.
  runtime.on_engine_thread = true;
  runtime.RunEngineTasks();
  handler->GetViewRect(browser, rect);
  EXPECT_EQ(rect, (engine::Rect{0, 0, 400, 300}));
  EXPECT_EQ(browser->resizes, 1);
}

TEST_F(BrowserHandlerTest, ViewAndScreenGeometryComeFromTheHostWindow) {
  // Only its address is used, as the handle of a host window; the value does not matter.
  int window = 0;
  auto browser = CreateBrowser(1);
  engine::Rect rect;
  EXPECT_FALSE(handler->GetRootScreenRect(browser, rect)) << "no host window";
  int x = 0, y = 0;
  EXPECT_FALSE(handler->GetScreenPoint(browser, 5, 6, x, y));

  handler->AttachHostWindow(&window);
  EXPECT_TRUE(handler->GetRootScreenRect(browser, rect));
  EXPECT_EQ(rect, (engine::Rect{100, 50, 1024, 768}));
  handler->GetViewRect(browser, rect);
  EXPECT_EQ(rect, (engine::Rect{0, 0, 640, 480})) << "no delegate: the window's client area";
  // A view point is moved by the window's origin of 100, 50, so 5, 6 becomes 105, 56.
  EXPECT_TRUE(handler->GetScreenPoint(browser, 5, 6, x, y));
  EXPECT_EQ(x, 105);
  EXPECT_EQ(y, 56);
  // The cursor change goes through to the runtime, which records the type; this works without a
  // delegate.
  handler->OnCursorChange(browser, nullptr, engine::CursorType::kHand, {});
  EXPECT_EQ(runtime.cursors, std::vector<engine::CursorType>{engine::CursorType::kHand});
}

}  // namespace
