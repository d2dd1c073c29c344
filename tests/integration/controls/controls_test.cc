// The windowed browser control and the page bridge on the real engine: a kit
// window whose document holds a "CefControl", pages served on 127.0.0.1 by
// the test, the screen read back from the X server.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/message_loop.h"
#include "base/string_util.h"
#include "base/thread_manager.h"
#include "browser/controls/cef_control_base.h"
#include "browser/runtime/cef_manager.h"
#include "engine/runtime.h"
#include "integration/engine_test_env.h"
#include "integration/ui/window_test_util.h"

namespace {

using comp::CefControlBase;
using ui::test::RunFor;
using ui::test::RunUntil;

const std::map<std::string, std::string>& Pages() {
  static const std::map<std::string, std::string> pages = {
      {"/green", "<html><body style='margin:0;background:#00ff00'></body></html>"},
      {"/bridge", R"HTML(<html><body style="margin:0;background:#00ff00">
<iframe src="/bridge-frame"></iframe><script>
function report(v) { NimCefWebInstance.call('Report', v, function() {}); }
function caught(f) { try { f(); return 'no exception'; } catch (e) { return String(e.message); } }
var r = {};
r.callResult = String(NimCefWebInstance.call('Report', {t: 'ping'}, function() {}));
r.hidden = typeof call + ',' + typeof register;
r.noCallback = caught(function() { NimCefWebInstance.call('Report', {t: 'x'}); });
r.noValue = caught(function() { NimCefWebInstance.call('Report'); });
r.badName = caught(function() { NimCefWebInstance.call(5, function() {}); });
r.regBad = caught(function() { NimCefWebInstance.register('f', 5); });
r.regNoFunction = caught(function() { NimCefWebInstance.register('f'); });
r.reg1 = caught(function() { NimCefWebInstance.register('Add', function(p) { return {sum: p.a + p.b}; }); });
r.reg2 = caught(function() { NimCefWebInstance.register('Add', function(p) { return {}; }); });
NimCefWebInstance.register('Num', function() { return 5; });
NimCefWebInstance.register('Throws', function() { throw new Error('boom'); });
report({t: 'shapes', r: r});
NimCefWebInstance.call('Text', function(err, res) {
  report({t: 'text', length: res.length, head: res.slice(0, 2), tail: res.slice(-2)});
});
NimCefWebInstance.call('Echo', {a: 1, s: 'x'}, function(err, res) { report({t: 'echo', err: err, res: res}); });
NimCefWebInstance.call('Echo', 'text', function(err, res) { report({t: 'echo-string', err: err, res: res}); });
NimCefWebInstance.call('Echo', 'q"\\\n\u00e9', function(err, res) { report({t: 'echo-escaped', ok: res === 'q"\\\n\u00e9'}); });
NimCefWebInstance.call('Echo', function(err, res) { report({t: 'echo-empty', err: err, res: res}); });
['', 'q"\\/', '\b\f\n\r\t\u0000\u0001\u001f\u007f', '\u00e9\u4f60\u2028\ud83d\ude00', '\ud800',
 'a\udc00b' + new Array(40).join('x') + '"\\' + new Array(20).join('\u00e9') + '\n'].forEach(function(s) {
  NimCefWebInstance.call('Exact', s, function() {});
  NimCefWebInstance.call('ExactInArray', [s], function() {});
});
var stringify = JSON.stringify;
JSON.stringify = function(v) { return '"by the page"'; };
NimCefWebInstance.call('Exact', 'x', function() {});
JSON.stringify = stringify;
// Long answers, ASCII or not, with what they hold at the edges of the blocks
// the text checks take at once: each comes back as it went.
var x = function(n) { return new Array(n + 1).join('x'); };
var longs = [x(4094), x(4095), x(4096), x(4097), x(70000), x(4159) + '\u00e9', '\u00e9' + x(5000),
             x(4160) + '\u00e9', x(5000) + '\ud83d\ude00', x(5000) + '\ud800', '\udc00' + x(5000),
             x(5000) + '\u0000"\\\n\u007f', x(4096) + '\u4f60' + x(64)];
var longOk = [];
longs.forEach(function(s, i) {
  NimCefWebInstance.call('Echo', s, function(err, res) {
    longOk[i] = !err && res === s;
    if (longOk.filter(function(v) { return v !== undefined; }).length === longs.length) {
      var seen = Object.getOwnPropertyNames(window).filter(function(k) { return k.indexOf('__') === 0; });
      report({t: 'long echoes', ok: longOk, globals: seen});
    }
  });
});
NimCefWebInstance.call('Nope', function(err, res) { report({t: 'nope', err: err, res: res}); });
NimCefWebInstance.call('BadJson', function(err, res) { report({t: 'badjson', err: err, res: String(res)}); });
NimCefWebInstance.call('Twice', function(err, res) { report({t: 'twice', res: res}); });
NimCefWebInstance.call('Echo', {t: 'throwing callback'}, function() { throw new Error('page bug'); });
NimCefWebInstance.call('Echo', {t: 'last'}, function() {
  var parse = JSON.parse;
  JSON.parse = function(text) { return {parsedBy: 'page', value: parse(text)}; };
  NimCefWebInstance.call('Echo', {n: 2}, function(err, res) {
    NimCefWebInstance.call('Echo', 'plain', function(err, res2) {
      JSON.parse = parse;
      report({t: 'page parse', res: res, res2: res2});
    });
  });
});
</script></body></html>)HTML"},
      {"/bridge-frame", R"HTML(<html><body><script>
var reg = 'no exception';
try { NimCefWebInstance.register('Add', function() { return {frame: true}; }); } catch (e) { reg = e.message; }
NimCefWebInstance.call('Report', {t: 'iframe', reg: reg}, function() {});
</script></body></html>)HTML"},
      {"/slow", R"HTML(<html><body><script>
NimCefWebInstance.call('Slow', function(err, res) { NimCefWebInstance.call('Report', {t: 'late'}, function() {}); });
</script></body></html>)HTML"},
      {"/hostile", R"HTML(<html><body><script>
function report(v) { NimCefWebInstance.call('Report', v, function() {}); }
var big = new Array(10 * 1024 * 1024 + 1).join('x');
NimCefWebInstance.call('Echo', big, function(err, res) { report({t: 'big', err: err, length: res.length}); });
NimCefWebInstance.call('\ud800broken\udfff', '\ud800', function(err, res) { report({t: 'surrogates', err: err}); });
NimCefWebInstance.call('Echo\ud800', function(err, res) { report({t: 'lone surrogate', err: err}); });
NimCefWebInstance.call('Never', function() { report({t: 'never answered'}); });
var answered = 0, total = 100000;
for (var i = 0; i < total; ++i)
  NimCefWebInstance.call('Count', i, function() { if (++answered == total) report({t: 'burst', answered: answered}); });
</script></body></html>)HTML"},
      {"/after", R"HTML(<html><body><script>
NimCefWebInstance.call('Report', {t: 'after'}, function() {});
</script></body></html>)HTML"},
  };
  return pages;
}

// Looks the path up exactly as requested; a path that is not in the table gets a 404 without a
// body, so a misspelt page name ends as an error page rather than a hang in the server.
void ServePage(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer) {
  auto it = Pages().find(path);
  if (it == Pages().end()) {
    soup_server_message_set_status(msg, SOUP_STATUS_NOT_FOUND, nullptr);
    return;
  }
  soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
  // The length is passed explicitly and soup takes its own copy, so the response does not depend
  // on the table's string.
  soup_server_message_set_response(msg, "text/html", SOUP_MEMORY_COPY, it->second.data(), it->second.size());
}

// A blue box ("link_blue"), the control inside it 50 px from the left and right, 40 px from
// the top and bottom.
constexpr char kDocument[] = R"XML(<?xml version="1.0" encoding="utf-8"?>
<Window size="600,400" shadowattached="false">
  <VBox name="root" bkcolor="link_blue" padding="50,40,50,40">
    <CefControl name="cef_control"/>
  </VBox>
</Window>)XML";

// The file name returned here has to match the one SetUp writes the document to. CreateControl
// passes an element's name on to the control factory, which is how the "CefControl" element of the
// document becomes a real browser control.
class BrowserWindow : public ui::WindowImplBase {
 public:
  std::u16string GetWindowClassName() const override { return u"CefControlTest"; }
  std::u16string GetSkinFolder() override { return u"test"; }
  std::u16string GetSkinFile() override { return u"cef_control.xml"; }
  ui::Control* CreateControl(const std::u16string& name) override { return comp::CreateCefControl(name); }
  // The cast is unchecked, so the name must belong to a CefControlBase in the document. A failed
  // lookup stays null through the cast, and SetUp asserts on that.
  CefControlBase* cef() { return static_cast<CefControlBase*>(FindControl(u"cef_control")); }
};

using integration::Near;
using integration::Rgb;
using integration::ScreenPixel;

// Saves the window's area of the screen (MORVANE_TEST_SHOTS).
void SaveShot(const char* name, ui::UiRect rc) {
  // Turns the four edges of the rectangle into the origin and size the shared helper takes.
  integration::SaveShot(name, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

// Matches the #00ff00 background of "/green", which has no margin and so colours the view up to
// its edges.
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0x2F, 0x8C, 0xE6};  // the theme's "link_blue"

// The engine environment is shared by the whole suite, while each test gets a window, and so a
// browser, of its own. TearDown waits until no browser is open, which lets a test rely on exact
// values of the shared open-browser count.
class CefControlTest : public ui::test::WindowTest {
 protected:
  static void SetUpTestSuite() {
    // This static function hides the base class's one, so the base set-up has to be called by
    // hand, before the engine is started.
    WindowTest::SetUpTestSuite();
    env_ = new integration::EngineEnv(ServePage, false);
  }
  static void TearDownTestSuite() { delete env_; }

  void SetUp() override {
    ASSERT_TRUE(env_->started()) << "the engine did not start";
    ASSERT_FALSE(env_->base_url().empty());
    // Written before Create, so that the skin file the window names is there when the window is
    // built.
    WriteDocument("cef_control.xml", kDocument);
    window_ = new BrowserWindow;
    handle_ = window_->Create(nullptr, u"CefControlTest", ui::WS_CAPTION | ui::WS_SYSMENU, 0, false);
    ASSERT_NE(handle_, nullptr);
    window_->CenterWindow();
    window_->ShowWindow(true, true);
    cef_ = window_->cef();
    ASSERT_NE(cef_, nullptr) << "the document's CefControl was not made";
  }

  void TearDown() override {
    // The handle is looked up again because the window may have gone already, and window_ would
    // then be stale. Closing is not taken as immediate: the loop runs until the handle no longer
    // finds a window.
    if (ui::WindowImplBase::FromHandle(handle_)) {
      window_->Close(0);
      RunUntil([&] { return !ui::WindowImplBase::FromHandle(handle_); });
    }
    EXPECT_TRUE(RunUntil([] { return comp::CefManager::Instance()->open_browser_count == 0; }, 30000))
        << "a browser stayed open after its control went";
  }

  std::u16string Url(const char* path) { return base::UTF8ToUTF16(env_->Url(path)); }

  bool WaitForBrowser() {
    // The handler is tested first because it can still be null early on; the browser itself
    // appears later, while the loop runs.
    return RunUntil([&] { return cef_->GetHandler() && cef_->GetHandler()->CurrentBrowser(); }, 30000);
  }

  // Loads path and waits for its main frame's load end.
  bool Load(const char* path) {
    int loads = 0;
    // Set before LoadURL so that a quick load end is not missed. The callback's number is ignored:
    // any load end counts, whatever it carries.
    cef_->SetLoadEndCallback([&loads](int) { ++loads; });
    cef_->LoadURL(Url(path));
    const bool done = RunUntil([&] { return loads > 0; }, 30000);
    // The callback holds a reference to the local counter, so it must be removed before returning,
    // also after a timeout; a later load end would otherwise write to a dead stack variable.
    cef_->SetLoadEndCallback(nullptr);
    return done;
  }

  // The control's rectangle on the screen.
  ui::UiRect ScreenRectOf(ui::Control* control) {
    // Adds the window's origin, as the X server reports it, to the control's position in the
    // window. With the window at x 100 and the control from 50 to 550, the result runs from 150 to
    // 650.
    ui::UiRect window = ui::test::ServerRect(window_);
    ui::UiRect rc = control->GetPos();
    return {window.left + rc.left, window.top + rc.top, window.left + rc.right, window.top + rc.bottom};
  }

  static integration::EngineEnv* env_;

  BrowserWindow* window_ = nullptr;
  ui::WindowHandle handle_ = nullptr;
  CefControlBase* cef_ = nullptr;
};

integration::EngineEnv* CefControlTest::env_ = nullptr;

TEST_F(CefControlTest, ShowsThePageExactlyOnItsRectangleAndFollowsIt) {
  ASSERT_TRUE(Load("/green"));
  // The page is painted once it has loaded; give the compositor its frame.
  auto shows = [&](ui::UiRect rc) {
    // Polls the pixel at the centre, where both the page and the blue box could show. It tells
    // that the view is there, not how far it reaches; the corner checks do that.
    return RunUntil([&] { return Near(ScreenPixel((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2), kGreen); },
                    10000);
  };
  ui::UiRect rc = ScreenRectOf(cef_);
  const ui::UiRect client = window_->GetRoot()->GetPos();
  // With a root of 0,0,600,400 the document's padding gives a control of 50,40,550,360.
  EXPECT_EQ(cef_->GetPos(), (ui::UiRect{client.left + 50, client.top + 40, client.right - 50, client.bottom - 40}));
  ASSERT_TRUE(shows(rc)) << "the page never showed on the control";
  SaveShot("control_shown", ui::test::ServerRect(window_));
  // Page colour on the control's corners, the box's colour just outside.
  EXPECT_TRUE(Near(ScreenPixel(rc.left + 1, rc.top + 1), kGreen));
  // The right and bottom edges are exclusive, so the last column inside is right - 1 and the first
  // outside is right. Each sample sits one pixel further from the edge than that, at right - 2 and
  // right + 1, with the same spacing on the left and top.
  EXPECT_TRUE(Near(ScreenPixel(rc.right - 2, rc.bottom - 2), kGreen));
  EXPECT_TRUE(Near(ScreenPixel(rc.left - 2, rc.top - 2), kBlue));
  EXPECT_TRUE(Near(ScreenPixel(rc.right + 1, rc.bottom + 1), kBlue));

  // A bigger window lays the control out bigger; the view follows.
  window_->Resize(800, 500);
  // The control's rectangle may be read again only once the root has its new width; before that it
  // would still be the old one. At 800 by 500 the control runs from 50,40 to 750,460.
  ASSERT_TRUE(RunUntil([&] { return window_->GetRoot()->GetPos().right - window_->GetRoot()->GetPos().left == 800; }));
  rc = ScreenRectOf(cef_);
  // This corner lies beyond the old view, which ended at 550,360 in the window, so green here
  // cannot be left over from the earlier size.
  EXPECT_TRUE(RunUntil([&] { return Near(ScreenPixel(rc.right - 3, rc.bottom - 3), kGreen); }, 10000))
      << "the view did not follow the control's new size";
  EXPECT_TRUE(Near(ScreenPixel(rc.right + 2, rc.bottom + 2), kBlue));
  SaveShot("control_resized", ui::test::ServerRect(window_));

  // Hidden: the view shrinks to nothing in place; shown: back at full size.
  cef_->SetVisible(false);
  // Uses the rectangle measured before hiding, so the check does not depend on what position a
  // hidden control reports.
  EXPECT_TRUE(RunUntil([&] { return Near(ScreenPixel((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2), kBlue); },
                       10000))
      << "the hidden control's view still shows";
  SaveShot("control_hidden", ui::test::ServerRect(window_));
  cef_->SetVisible(true);
  EXPECT_TRUE(shows(rc)) << "the view did not come back";
  // The centre alone would also be green for a view that came back too small.
  EXPECT_TRUE(Near(ScreenPixel(rc.right - 3, rc.bottom - 3), kGreen));
}

TEST_F(CefControlTest, PageCallsNativeFunctionsAndNativeCodeCallsThePage) {
  ASSERT_TRUE(WaitForBrowser());
  std::vector<std::string> reports;
  auto reply_with_params = [](const std::string& params, comp::ReplyCallback reply) { reply(false, params); };
  // All native functions are registered before the page is loaded: its script calls them at once,
  // and a name not yet known is answered with an error, as "Nope" is. The list of reports holds
  // the parameters exactly as they arrive, as JSON text.
  EXPECT_TRUE(cef_->RegisterNativeFunction(
      u"Report", [&](const std::string& params, comp::ReplyCallback reply) {
        reports.push_back(params);
        reply(false, "{}");
      },
      false));
  // The refused function does not add to the list of reports, so if it replaced the first one, the
  // waits below would time out.
  EXPECT_FALSE(cef_->RegisterNativeFunction(u"Report", reply_with_params, false)) << "a name is registered once";
  EXPECT_TRUE(cef_->RegisterNativeFunction(u"Echo", reply_with_params, true));
  // The page sees such an answer as no error and an undefined result, not as an exception.
  EXPECT_TRUE(cef_->RegisterNativeFunction(
      u"BadJson", [](const std::string&, comp::ReplyCallback reply) { reply(false, "not json {"); }, false));
  // A string's parameters are the engine's JSON.stringify of it, as inside
  // an array, or the page's own stringify when it has one.
  std::vector<std::string> exact, in_array;
  // Never answers: the parameters are all that matters here, and the page's callbacks for these
  // calls do nothing.
  EXPECT_TRUE(cef_->RegisterNativeFunction(
      u"Exact", [&](const std::string& params, comp::ReplyCallback) { exact.push_back(params); }, false));
  EXPECT_TRUE(cef_->RegisterNativeFunction(
      u"ExactInArray", [&](const std::string& params, comp::ReplyCallback) { in_array.push_back(params); },
      false));
  // A long answer beyond ASCII, ending in a byte that is not UTF-8: it reads
  // as U+FFFD, and the shorter answers after it come through whole.
  std::string text = "\"";
  for (int i = 0; i < 3000; ++i)
    text += "\xE4\xBD\xA0";
  // In JavaScript the text is 3000 characters, one U+FFFD for the bad byte and "!", so 3002 long,
  // though it is 9002 bytes between the quotes. The page reports that length with the first two
  // and last two characters.
  text += "\xFF!\"";
  EXPECT_TRUE(cef_->RegisterNativeFunction(
      u"Text", [text](const std::string&, comp::ReplyCallback reply) { reply(false, text); }, false));
  EXPECT_TRUE(cef_->RegisterNativeFunction(
      u"Twice",
      [](const std::string&, comp::ReplyCallback reply) {
        reply(false, "1");
        reply(false, "2");
      },
      false));
  ASSERT_TRUE(Load("/bridge"));
  // Counts exact matches instead of returning a yes or no, so that comparing with 1 also catches a
  // report that came twice.
  auto has = [&](const std::string& text) { return std::count(reports.begin(), reports.end(), text); };
  // "BadJson" is called near the end of the page's script, so its report is a good sign that the
  // earlier calls are through. The short run afterwards lets the remaining answers, and any
  // unwanted repeats, arrive.
  ASSERT_TRUE(RunUntil([&] { return has(R"({"t":"badjson","err":false,"res":"undefined"})") > 0; }, 30000))
      << "the page's calls did not all come back";
  RunFor(300);
  EXPECT_EQ(has(R"({"t":"ping"})"), 1);
  // The main frame's second registration of "Add" must fail while its first holds. The same name
  // registered in the sub-frame succeeds, so names are kept per frame.
  EXPECT_EQ(has(R"({"t":"shapes","r":{"callResult":"undefined","hidden":"undefined,undefined",)"
                R"("noCallback":"Invalid arguments.","noValue":"Invalid arguments.","badName":"Invalid arguments.",)"
                R"("regBad":"Invalid arguments.","regNoFunction":"Invalid arguments.","reg1":"no exception",)"
                R"("reg2":"Failed to register function."}})"),
            1);
  EXPECT_EQ(has("{\"t\":\"text\",\"length\":3002,\"head\":\"\xE4\xBD\xA0\xE4\xBD\xA0\",\"tail\":\"\xEF\xBF\xBD!\"}"), 1);
  EXPECT_EQ(has(R"({"t":"echo","err":false,"res":{"a":1,"s":"x"}})"), 1);
  EXPECT_EQ(has(R"({"t":"echo-string","err":false,"res":"text"})"), 1);
  EXPECT_EQ(has(R"({"t":"echo-escaped","ok":true})"), 1) << "a string answer with escapes";
  // A call with nothing but a callback reaches the native function with an empty object as its
  // parameters, which "Echo" sends back.
  EXPECT_EQ(has(R"({"t":"echo-empty","err":false,"res":{}})"), 1);
  // One entry for each of the 13 long strings, stored by index, so the order of the answers does
  // not matter. The page sends this report when the last slot is filled, and lists then the global
  // names that start with two underscores.
  EXPECT_EQ(has(R"({"t":"long echoes","ok":[true,true,true,true,true,true,true,true,true,true,true,true,true],)"
                R"("globals":[]})"),
            1)
      << "long answers come back as they went, and leave nothing on the page's global object";
  // Six strings go to both functions; the seventh goes to "Exact" alone, while the page has
  // replaced JSON.stringify.
  ASSERT_EQ(exact.size(), 7u);
  ASSERT_EQ(in_array.size(), 6u);
  // Pairs the two lists by position, so it relies on calls arriving in the order they were made.
  // The empty string, for example, must arrive as two quotes in one list and as the same two
  // quotes within brackets in the other.
  for (size_t i = 0; i < in_array.size(); ++i)
    EXPECT_EQ("[" + exact[i] + "]", in_array[i]) << "string " << i;
  EXPECT_EQ(exact.back(), "\"by the page\"");
  EXPECT_EQ(has(R"({"t":"nope","err":true,"res":{"message":"Function does not exist."}})"), 1);
  EXPECT_EQ(has(R"({"t":"twice","res":1})"), 1) << "the page callback runs once, for the first answer";
  EXPECT_EQ(has(R"({"t":"iframe","reg":"no exception"})"), 1) << "the bridge in a sub-frame";
  EXPECT_TRUE(RunUntil(
      [&] {
        // This takes three round trips one after another, so it gets a wait of its own. The second
        // answer is a plain string and must pass through the page's parse function as well.
        return has(R"({"t":"page parse","res":{"parsedBy":"page","value":{"n":2}},)"
                   R"("res2":{"parsedBy":"page","value":"plain"}})") > 0;
      },
      5000))
      << "an answer is parsed by the page's JSON.parse as it is when the answer comes";

  // Native code calls the page's functions; only an object answers.
  std::vector<std::string> answers;
  // Puts the name of the call before its result, so that one list shows which calls were answered.
  // The name is kept as a pointer, which is fine for the literals passed here.
  auto record = [&](const char* name) {
    return [&answers, name](const std::string& result) { answers.push_back(std::string(name) + " " + result); };
  };
  // All five calls return true, even those that never get an answer: the result says that the call
  // was accepted, not that the page has such a function or that it will succeed.
  EXPECT_TRUE(cef_->CallPageFunction(u"Add", R"({"a":2,"b":3})", record("Add")));
  EXPECT_TRUE(cef_->CallPageFunction(u"Num", "{}", record("Num")));
  EXPECT_TRUE(cef_->CallPageFunction(u"Throws", "{}", record("Throws")));
  EXPECT_TRUE(cef_->CallPageFunction(u"Missing", "{}", record("Missing")));
  EXPECT_TRUE(cef_->CallPageFunction(u"Add", "not json", record("Garbage")));
  ASSERT_TRUE(RunUntil([&] { return !answers.empty(); }, 10000));
  RunFor(500);
  // The sub-frame has an "Add" too, which would have added an answer with "frame" in it. The extra
  // run before this line gives such an answer time to show up.
  EXPECT_EQ(answers, std::vector<std::string>{R"(Add {"sum":5})"}) << "the main frame's function answers alone";
  // Five calls less the one answered: a number, an exception, a missing function and unreadable
  // parameters each leave their callback waiting.
  EXPECT_EQ(cef_->GetBridge()->PendingNativeCallbackCount(), 4u);
  // A new page: the unanswered calls are dropped.
  ASSERT_TRUE(Load("/after"));
  EXPECT_EQ(cef_->GetBridge()->PendingNativeCallbackCount(), 0u);
}

TEST_F(CefControlTest, AnAnswerAfterThePageHasGoneReachesNobody) {
  ASSERT_TRUE(WaitForBrowser());
  std::vector<std::string> reports;
  comp::ReplyCallback held;
  // The same function serves both pages: "/after" reports through it when it loads, and "/slow"
  // would do so from its callback if the late answer reached it.
  cef_->RegisterNativeFunction(
      u"Report", [&](const std::string& params, comp::ReplyCallback reply) {
        reports.push_back(params);
        reply(false, "{}");
      },
      false);
  // Moves the reply out instead of calling it, so that it outlives both this call and the page
  // that made it.
  cef_->RegisterNativeFunction(
      u"Slow", [&](const std::string&, comp::ReplyCallback reply) { held = std::move(reply); }, false);
  ASSERT_TRUE(Load("/slow"));
  ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(held); }, 10000));
  ASSERT_TRUE(Load("/after"));
  // Waits for the new page's own report, so the held answer is given while another page's bridge
  // is already in use.
  ASSERT_TRUE(RunUntil([&] { return !reports.empty(); }, 10000));
  held(false, "{}");
  RunFor(500);
  EXPECT_EQ(reports, std::vector<std::string>{R"({"t":"after"})"}) << "the gone page's callback ran";
}

TEST_F(CefControlTest, HostilePagesCannotHurtEitherProcess) {
  ASSERT_TRUE(WaitForBrowser());
  std::vector<std::string> reports;
  int counted = 0;
  size_t biggest = 0;
  cef_->RegisterNativeFunction(
      u"Report", [&](const std::string& params, comp::ReplyCallback reply) {
        reports.push_back(params);
        reply(false, "{}");
      },
      false);
  cef_->RegisterNativeFunction(
      u"Echo", [&](const std::string& params, comp::ReplyCallback reply) {
        // Keeps the largest size seen, because the result is read after many other calls have been
        // handled.
        biggest = std::max(biggest, params.size());
        reply(false, params);
      },
      false);
  cef_->RegisterNativeFunction(
      u"Count", [&](const std::string&, comp::ReplyCallback reply) {
        ++counted;
        reply(false, "{}");
      },
      false);
  // Lets go of the reply without calling it; the page's callback must then never run.
  cef_->RegisterNativeFunction(u"Never", [](const std::string&, comp::ReplyCallback) {}, false);
  ASSERT_TRUE(Load("/hostile"));
  auto has = [&](const std::string& text) { return std::count(reports.begin(), reports.end(), text) > 0; };
  // The page reports once, when the last of its 100000 callbacks has run, so a single lost answer
  // makes this time out. The message then tells whether the calls or the answers were lost.
  EXPECT_TRUE(RunUntil([&] { return has(R"({"t":"burst","answered":100000})"); }, 120000))
      << "the burst was not answered: " << counted << " calls arrived";
  EXPECT_TRUE(RunUntil([&] { return has(R"({"t":"big","err":false,"length":10485760})"); }, 60000))
      << "the 10 MiB text did not make the round trip";
  // 10 * 1024 * 1024 is 10485760 letters that need no escaping, so the JSON text is 10485762
  // bytes.
  EXPECT_EQ(biggest, 10u * 1024 * 1024 + 2) << "the text as JSON, with its quotes";
  EXPECT_TRUE(has(R"({"t":"surrogates","err":true})")) << "an unknown name that is not valid UTF-16";
  // Cut at the surrogate, the name would read "Echo", a registered function, and the answer would
  // come without an error.
  EXPECT_TRUE(has(R"({"t":"lone surrogate","err":true})")) << "a name is not cut short at an unpaired surrogate";
  EXPECT_FALSE(has(R"({"t":"never answered"})"));
  // The page's state goes with it: a new page works as before.
  ASSERT_TRUE(Load("/after"));
  // Nothing is registered again: the native functions belong to the control and carry over from
  // page to page.
  EXPECT_TRUE(RunUntil([&] { return has(R"({"t":"after"})"); }, 10000));
}

// Does not wait for the browser first, unlike the bridge tests, because the request for the tools
// has to come before there is one.
TEST_F(CefControlTest, DeveloperToolsOpenInTheirOwnWindowOnceTheBrowserExists) {
  std::vector<bool> visible;
  cef_->SetDevToolsVisibleCallback([&](bool shown) { visible.push_back(shown); });
  cef_->DetachDevTools();
  EXPECT_TRUE(visible.empty()) << "detaching tools that are not shown calls nothing";
  // Asked before the browser exists: they open once it does.
  EXPECT_TRUE(cef_->AttachDevTools(nullptr));
  // The request was accepted but nothing is shown yet, so attached means that the tools are really
  // open.
  EXPECT_FALSE(cef_->IsDevToolsAttached());
  ASSERT_TRUE(WaitForBrowser());
  GtkWindow* tools = nullptr;
  ASSERT_TRUE(RunUntil(
      [&] {
        // The caller owns the list but not the windows in it, so just the list is freed. A window
        // may have no title, and one that is not mapped yet does not count as open.
        GList* all = gtk_window_list_toplevels();
        for (GList* it = all; it; it = it->next) {
          const char* title = gtk_window_get_title(GTK_WINDOW(it->data));
          if (title && std::string(title) == "cef_devtools" && gtk_widget_get_mapped(GTK_WIDGET(it->data)))
            tools = GTK_WINDOW(it->data);
        }
        g_list_free(all);
        return tools != nullptr;
      },
      30000))
      << "no developer-tools window";
  EXPECT_TRUE(cef_->IsDevToolsAttached());
  EXPECT_EQ(visible, std::vector<bool>{true});
  int width = 0, height = 0;
  gtk_window_get_size(tools, &width, &height);
  EXPECT_EQ(width, 900);
  EXPECT_EQ(height, 700);
  EXPECT_EQ(gtk_window_get_transient_for(tools), nullptr) << "a top-level window of its own";
  // The page's browser and the tools' browser make two.
  EXPECT_TRUE(RunUntil([] { return comp::CefManager::Instance()->open_browser_count == 2; }, 10000))
      << "the tools count as an open browser";
  // Asking again while the tools are open succeeds without a second call of the visibility
  // callback, as the list checked below shows.
  EXPECT_TRUE(cef_->AttachDevTools(nullptr));
  cef_->DetachDevTools();
  EXPECT_FALSE(cef_->IsDevToolsAttached());
  EXPECT_EQ(visible, (std::vector<bool>{true, false}));
  // The state and the callback change within DetachDevTools itself, but the tools' browser closes
  // later, so the count has to be waited for.
  EXPECT_TRUE(RunUntil([] { return comp::CefManager::Instance()->open_browser_count == 1; }, 10000));
}

}  // namespace
