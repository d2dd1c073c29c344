// The client handler on the real engine: one browser in a GTK window (or off
// screen), pages from a libsoup server on 127.0.0.1 started by the test.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/message_loop.h"
#include "base/string_util.h"
#include "base/thread_manager.h"
#include "browser/runtime/browser_handler.h"
#include "browser/runtime/cef_manager.h"
#include "engine/runtime.h"
#include "integration/engine_test_env.h"

namespace {

using comp::BrowserHandler;
using engine::RefPtr;
using engine::String;
using base::U8;

// Maps a request path to its HTML. The map is built on the first call and lives until exit, so
// references into it stay valid. Pages with script report what happened to them by setting
// document.title, which the delegate records as a "title ..." event; that is how the tests see
// inside a page.
const std::map<std::string, std::string>& Pages() {
  static const std::map<std::string, std::string> pages = {
      {"/plain", "<html><head><title>plain page</title></head><body>plain</body></html>"},
      {"/popups",
       "<html><body><a id='blank' href='/from-link' target='_blank'>new</a><script>"
       "window.onload = function() { window.open('/from-script');"
       "  document.getElementById('blank').click(); };"
       "</script></body></html>"},
      {"/alert",
       "<html><body><script>"
       "window.onload = function() { alert('hello'); confirm('sure?'); document.title = 'after dialogs'; };"
       "</script></body></html>"},
      {"/offscreen",
       "<html><body style='margin:0;height:3000px'>"
       "<input id='t' style='position:absolute;left:0;top:0;width:300px;height:40px'><script>"
       "var t = document.getElementById('t');"
       "document.addEventListener('mousedown', function(e) {"
       "  document.title = 'down ' + e.clientX + ',' + e.clientY + ' ' + e.button; });"
       "t.addEventListener('input', function() { document.title = 'typed ' + t.value; });"
       "window.addEventListener('scroll', function() { document.title = 'scrolled ' + (window.scrollY > 0); });"
       "</script></body></html>"},
      {"/focus",
       "<html><body><input id='text' type='text'><button id='button'>b</button><script>"
       "window.onload = function() { document.getElementById('text').focus();"
       "  setTimeout(function() { document.getElementById('button').focus(); }, 200); };"
       "</script></body></html>"},
  };
  return pages;
}

// An unknown path gets the "/plain" body with status 200, so "/from-link" and "/from-script" need
// no entries and a load of them would not fail by itself.
void ServePage(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer) {
  auto it = Pages().find(path);
  const std::string& body = it == Pages().end() ? Pages().at("/plain") : it->second;
  soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
  // SOUP_MEMORY_COPY makes libsoup take its own copy, so the response does not depend on the map's
  // string.
  soup_server_message_set_response(msg, "text/html", SOUP_MEMORY_COPY, body.data(), body.size());
}

// Records the delegate operations as short texts, with the thread they ran on.
class TestDelegate : public BrowserHandler::HandlerDelegate {
 public:
  // The common way in for the events whose order or thread matters. An event from another thread
  // lands in both lists, so the order in events stays complete.
  void Record(std::string event) {
    if (base::ThreadManager::QueryThreadId() != base::kThreadUI)
      off_ui_thread.push_back(event);
    // The move comes last: the thread check above still copies the text, and after the move the
    // string would be empty.
    events.push_back(std::move(event));
  }
  // Keeps the size alone; the pixel buffer is not read, so a test can tell the dimensions of a
  // frame but not what was drawn.
  void OnPaint(RefPtr<engine::Browser>, engine::PaintElementType, const std::vector<engine::Rect>&, const void*,
               int width, int height) override {
    painted_sizes.push_back({width, height});
  }
  void OnPopupShow(RefPtr<engine::Browser>, bool) override {}
  void OnPopupSize(RefPtr<engine::Browser>, const engine::Rect&) override {}
  void UpdateViewPosition() override {}
  void OnBeforeContextMenu(RefPtr<engine::Browser>, RefPtr<engine::Frame>, RefPtr<engine::ContextMenuParams>,
                           RefPtr<engine::MenuModel>) override {}
  bool OnContextMenuCommand(RefPtr<engine::Browser>, RefPtr<engine::Frame>, RefPtr<engine::ContextMenuParams>, int,
                            uint32_t) override {
    return false;
  }
  void OnAddressChange(RefPtr<engine::Browser>, RefPtr<engine::Frame>, const String& url) override {
    Record("address " + U8(url));
  }
  void OnTitleChange(RefPtr<engine::Browser>, const String& title) override { Record("title " + U8(title)); }
  void OnLoadingStateChange(RefPtr<engine::Browser>, bool loading, bool, bool) override {
    Record(loading ? "loading" : "loaded");
  }
  void OnLoadStart(RefPtr<engine::Browser>, RefPtr<engine::Frame>) override { Record("load start"); }
  void OnLoadEnd(RefPtr<engine::Browser>, RefPtr<engine::Frame>, int status) override {
    Record("load end " + std::to_string(status));
  }
  void OnLoadError(RefPtr<engine::Browser>, RefPtr<engine::Frame>, engine::ErrorCode, const String&,
                   const String&) override {
    Record("load error");
  }
  // Popup requests go to a list of their own and not through Record, so they neither disturb the
  // event order nor take part in the thread check.
  bool OnBeforePopup(RefPtr<engine::Browser>, RefPtr<engine::Frame>, const String& url, const String&,
                     engine::WindowOpenDisposition, bool, const engine::PopupFeatures&, engine::WindowInfo&,
                     RefPtr<engine::Client>&, engine::BrowserSettings&, bool*) override {
    popup_urls.push_back(U8(url));
    return false;
  }
  void OnAfterCreated(RefPtr<engine::Browser>) override { Record("after created"); }
  void OnBeforeClose(RefPtr<engine::Browser>) override { Record("before close"); }
  bool OnBeforeBrowse(RefPtr<engine::Browser>, RefPtr<engine::Frame>, RefPtr<engine::Request> request,
                      bool) override {
    // Noted before the page loads, so even a navigation that never finishes shows up here.
    navigations.push_back(U8(request->GetURL()));
    return false;
  }
  void OnProtocolExecution(RefPtr<engine::Browser>, const String&, bool&) override {}
  engine::ReturnValue OnBeforeResourceLoad(RefPtr<engine::Browser>, RefPtr<engine::Frame>, RefPtr<engine::Request>,
                                           RefPtr<engine::RequestCallback>) override {
    return engine::ReturnValue::kContinue;
  }
  void OnRenderProcessTerminated(RefPtr<engine::Browser>, engine::TerminationStatus) override {}
  void OnBeforeDownload(RefPtr<engine::Browser>, RefPtr<engine::DownloadItem>, const String&,
                        RefPtr<engine::BeforeDownloadCallback>) override {}
  void OnDownloadUpdated(RefPtr<engine::Browser>, RefPtr<engine::DownloadItem>,
                         RefPtr<engine::DownloadItemCallback>) override {}
  bool OnFileDialog(RefPtr<engine::Browser>, engine::FileDialogMode, const String&, const String&,
                    const std::vector<String>&, int, RefPtr<engine::FileDialogCallback>) override {
    return false;
  }
  bool OnCallCppFunction(const String&, std::string, int, RefPtr<engine::Browser>,
                         RefPtr<engine::ProcessMessageReply>) override {
    return false;
  }
  bool OnExecuteCppCallback(int, const String&) override { return false; }

  // Matches the whole text: "title typed h" does not satisfy a wait for "title typed hi". Events
  // are never removed, so once this is true it stays true, which makes it fit for polling in
  // RunUntil.
  bool Saw(const std::string& event) const {
    for (const auto& e : events) {
      if (e == event)
        return true;
    }
    return false;
  }

  std::vector<std::string> events;
  std::vector<std::pair<int, int>> painted_sizes;
  std::vector<std::string> off_ui_thread;
  std::vector<std::string> popup_urls;
  std::vector<std::string> navigations;
};

// The handler, recording the focus reports it receives from the render side.
class RecordingHandler : public BrowserHandler {
 public:
  bool OnProcessMessageReceived(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                                engine::ProcessId source, RefPtr<engine::ProcessMessage> message) override {
    // The base handler runs first, so by the time a report is counted its own state is up to date;
    // the focus test reads IsFocusOnEditable() right after counting two reports.
    const bool handled = BrowserHandler::OnProcessMessageReceived(browser, frame, source, message);
    if (message->GetName() == u"FocusedNodeChanged")
      focus_reports.push_back(message->GetArgumentList()->GetBool(0));
    return handled;
  }
  std::vector<bool> focus_reports;
};

class RuntimeEngineTest : public ::testing::Test {
 protected:
  // One engine serves the whole suite; the handler, window and delegate are made anew for each
  // test, so recorded events do not carry over.
  static void SetUpTestSuite() { env_ = new integration::EngineEnv(ServePage, false); }
  static void TearDownTestSuite() { delete env_; }

  void SetUp() override {
    ASSERT_TRUE(env_->started()) << "the engine did not start";
    ASSERT_FALSE(env_->base_url().empty());
    handler_ = std::make_shared<RecordingHandler>();
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
    fixed_ = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window_), fixed_);
    gtk_widget_show_all(window_);
    handler_->AttachHostWindow(fixed_);
    // The handler gets the address of a fixture member, so TearDown has to detach it before the
    // fixture goes.
    handler_->AttachDelegate(&delegate_);
  }

  // The order matters: the browser closes while its delegate and parent window still exist, then
  // the delegate is detached, then the window is destroyed.
  void TearDown() override {
    if (handler_->CurrentBrowser()) {
      handler_->CloseAllBrowser();
      // The count belongs to the process-wide manager. Waiting for zero keeps a browser that is
      // still closing out of the next test, where the count is expected to be exactly 1.
      RunUntil([&] { return comp::CefManager::Instance()->open_browser_count == 0; });
    }
    handler_->AttachDelegate(nullptr);
    gtk_widget_destroy(window_);
  }

  // Runs the loop until done() holds; false (and a failure) after 30 s.
  bool RunUntil(const std::function<bool()>& done) {
    // Monotonic time in microseconds, 30 * 1,000,000 ahead, so a change of the wall clock neither
    // shortens nor extends the wait.
    const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    // The condition is tested before the first turn: if it already holds, the loop does not run at
    // all.
    while (!done()) {
      if (g_get_monotonic_time() > deadline) {
        ADD_FAILURE() << "timed out";
        return false;
      }
      // FALSE means do not block. A blocking turn could sleep past the deadline when no event
      // source fires; the 1 ms sleep below keeps the polling from using a full core.
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
    return true;
  }

  // Returns once the page has loaded and the handler has a current browser. Call it once per test:
  // "loaded" stays in the events, so a second call would not wait for its own page.
  bool OpenBrowser(const std::string& path, bool windowless = false) {
    engine::WindowInfo info;
    if (windowless)
      info.SetAsWindowless(fixed_);
    else
      info.SetAsChild(fixed_, {0, 0, 800, 600});
    const std::string url = env_->Url(path);
    if (!engine::BrowserHost::CreateBrowser(info, handler_, base::UTF8ToUTF16(url), {}, nullptr))
      return false;
    // Creation finishes while the loop runs, so success of the call above does not yet mean there
    // is a browser to use.
    return RunUntil([&] { return delegate_.Saw("loaded") && handler_->CurrentBrowser(); });
  }

  static integration::EngineEnv* env_;

  std::shared_ptr<RecordingHandler> handler_;
  // Declared after handler_, so it is destroyed before the fixture lets go of the handler.
  TestDelegate delegate_;
  GtkWidget* window_ = nullptr;
  GtkWidget* fixed_ = nullptr;
};

integration::EngineEnv* RuntimeEngineTest::env_ = nullptr;

size_t IndexOf(const std::vector<std::string>& events, const std::string& prefix) {
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].rfind(prefix, 0) == 0)
      return i;
  }
  return events.size();
}

TEST_F(RuntimeEngineTest, LoadEventsArriveInOrderOnTheUIThread) {
  ASSERT_TRUE(OpenBrowser("/plain"));
  // The title is waited for separately, as OpenBrowser does not wait for it.
  ASSERT_TRUE(RunUntil([&] { return delegate_.Saw("title plain page"); }));
  const auto& e = delegate_.events;
  const size_t created = IndexOf(e, "after created");
  const size_t loading = IndexOf(e, "loading");
  const size_t address = IndexOf(e, "address http://127.0.0.1");
  const size_t start = IndexOf(e, "load start");
  const size_t end = IndexOf(e, "load end 200");
  const size_t loaded = IndexOf(e, "loaded");
  // Anchors the comparisons below. A missing event has index e.size(), which would pass as the
  // right-hand side of a "less than"; with loaded known to be present, a missing "load end 200"
  // fails end < loaded, and so on back to created.
  ASSERT_LT(loaded, e.size()) << testing::PrintToString(e);
  EXPECT_LT(created, loading);
  EXPECT_LT(loading, start);
  // The address is tied only to the end of the load; its place relative to "load start" is left
  // open.
  EXPECT_LT(address, end);
  EXPECT_LT(start, end);
  EXPECT_LT(end, loaded);
  EXPECT_TRUE(delegate_.off_ui_thread.empty());
  EXPECT_EQ(comp::CefManager::Instance()->open_browser_count, 1);
}

TEST_F(RuntimeEngineTest, PopupsNeverMakeASecondBrowser) {
  ASSERT_TRUE(OpenBrowser("/popups"));
  // One request comes from window.open, the other from the scripted click on the link; either may
  // arrive after the page counts as loaded.
  ASSERT_TRUE(RunUntil([&] { return delegate_.popup_urls.size() >= 2; }));
  // An index equal to the size means not found, so these two lines check presence and not order.
  EXPECT_NE(IndexOf(delegate_.popup_urls, env_->Url("/from-script")), delegate_.popup_urls.size());
  EXPECT_NE(IndexOf(delegate_.popup_urls, env_->Url("/from-link")), delegate_.popup_urls.size());
  EXPECT_EQ(handler_->BrowserList().size(), 1u);
  EXPECT_EQ(comp::CefManager::Instance()->open_browser_count, 1);
  // The delegate refused: nothing was loaded in the current browser either.
  for (const auto& url : delegate_.navigations)
    EXPECT_EQ(url.find("from-"), std::string::npos) << url;
}

TEST_F(RuntimeEngineTest, ScriptDialogsShowNothing) {
  ASSERT_TRUE(OpenBrowser("/alert"));
  // Had a dialog been shown, the script would still wait in alert().
  ASSERT_TRUE(RunUntil([&] { return delegate_.Saw("title after dialogs"); }));
  // WebKit draws its own dialogs as children of the view: there are none.
  auto* view = static_cast<GtkWidget*>(handler_->CurrentHost()->GetWindowHandle());
  // Guards the call below, which needs a container.
  ASSERT_TRUE(GTK_IS_CONTAINER(view));
  GList* children = gtk_container_get_children(GTK_CONTAINER(view));
  EXPECT_EQ(g_list_length(children), 0u);
  // The list belongs to the caller but the widgets in it do not, so only the list is freed.
  g_list_free(children);
}

TEST_F(RuntimeEngineTest, FocusOnTextThenButtonReportsTrueThenFalse) {
  ASSERT_TRUE(OpenBrowser("/focus"));
  gtk_window_present(GTK_WINDOW(window_));
  handler_->CurrentHost()->SetFocus(true);
  // The page focuses the text field on load and the button 200 ms later, so the second report
  // comes well after OpenBrowser can have returned.
  ASSERT_TRUE(RunUntil([&] { return handler_->focus_reports.size() >= 2; }));
  // Compares the whole list, so a repeated or extra report fails as well as a wrong one.
  EXPECT_EQ(handler_->focus_reports, (std::vector<bool>{true, false}));
  EXPECT_FALSE(handler_->IsFocusOnEditable());
}

// An off-screen view: frames of the stored view size reach the delegate, and
// input sent through the host reaches the page.
TEST_F(RuntimeEngineTest, OffScreenViewPaintsAndTakesInput) {
  // Stored before the browser is created, so the size is there when the view first needs it.
  handler_->StoreViewRect({0, 0, 400, 300});
  ASSERT_TRUE(OpenBrowser("/offscreen", /*windowless=*/true));
  EXPECT_EQ(handler_->CurrentHost()->GetWindowHandle(), nullptr);
  ASSERT_TRUE(RunUntil([&] { return !delegate_.painted_sizes.empty(); }));
  // Looks at the latest frame, so earlier frames of another size are allowed.
  EXPECT_EQ(delegate_.painted_sizes.back(), (std::pair<int, int>{400, 300}));

  auto host = handler_->CurrentHost();
  host->SendFocusEvent(true);
  engine::MouseEvent mouse;
  mouse.x = 20;
  mouse.y = 15;
  // The fourth-from-last step of input: false is the press and true the release. The page listens
  // for mousedown; with no body margin, view point 20,15 is also clientX,clientY and lies inside
  // the 300 by 40 field, and button 0 is the left one in the DOM.
  host->SendMouseClickEvent(mouse, engine::MouseButtonType::kLeft, false, 1);
  host->SendMouseClickEvent(mouse, engine::MouseButtonType::kLeft, true, 1);
  ASSERT_TRUE(RunUntil([&] { return delegate_.Saw("title down 20,15 0"); }));

  // The click focused the text field: characters type into it.
  for (char16_t c : std::u16string_view(u"hi")) {
    engine::KeyEvent key;
    key.type = engine::KeyEventType::kChar;
    key.character = c;
    key.unmodified_character = c;
    host->SendKeyEvent(key);
  }
  // Each character fires an input event, so "typed h" may be recorded first; only the full text
  // ends the wait.
  ASSERT_TRUE(RunUntil([&] { return delegate_.Saw("title typed hi"); }));

  // A wheel notch down scrolls the page.
  host->SendMouseWheelEvent(mouse, 0, -120);
  // The body is 3000 px high in a 300 px view, so there is room to scroll; the page reports true
  // as soon as scrollY is above 0.
  ASSERT_TRUE(RunUntil([&] { return delegate_.Saw("title scrolled true"); }));
}

}  // namespace
