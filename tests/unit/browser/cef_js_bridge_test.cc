/*
 * Exercises the bridge between page script and native code, one class that plays a part in both
 * the render and the browser process. In either direction a call takes an identifier, its callback
 * waits under that identifier, a process message carries it out through the main frame, and the
 * answer with the same identifier removes the callback and runs it once. No second process takes
 * part: tests read the messages recorded by fake frames and feed the answers back by hand. On the
 * render side the shared script engine's current context decides which frame a call or
 * registration belongs to; on the browser side native functions run from posted UI tasks.
 */
#include "browser/bridge/cef_js_bridge.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "base/string_util.h"
#include "browser/bridge/cef_js_handler.h"
#include "unit/browser/fake_engine.h"
#include "unit/browser/fake_script.h"

namespace browser_test {
namespace {

using comp::CefJSBridge;
using comp::CefJSHandler;

// ---- render side ------------------------------------------------------------------

class RenderBridgeTest : public ::testing::Test {
 protected:
  // The script engine is one object shared by all tests of this fixture, so its current context
  // and its log of entered contexts are set afresh each time. The main frame's context is current
  // unless a test switches it.
  void SetUp() override {
    engine::SetScriptEngine(&Script());
    browser = std::make_shared<FakeBrowser>(3);
    main_context = std::make_shared<FakeContext>(browser, browser->main_frame);
    sub_context = std::make_shared<FakeContext>(browser, browser->sub_frame);
    browser->main_frame->context = main_context;
    browser->sub_frame->context = sub_context;
    Script().current = main_context;
    Script().entered.clear();
  }
  void TearDown() override {
    // Frames and their contexts hold each other: untie them.
    browser->main_frame->context = nullptr;
    browser->sub_frame->context = nullptr;
    // The shared script engine outlives the test, so whatever it still holds of this test's
    // contexts and handlers is let go before it is uninstalled.
    Script().current = nullptr;
    Script().handlers.clear();
    engine::SetScriptEngine(nullptr);
  }

  // The messages the render side sent to the browser process.
  const std::vector<std::pair<engine::ProcessId, RefPtr<engine::ProcessMessage>>>& Sent() {
    // Reads the main frame's list alone: a message sent through the sub-frame would be absent here
    // and fail the size checks.
    return browser->main_frame->sent;
  }
  // A function value without a body; tests use it for its calls list, which keeps the arguments of
  // each call.
  static RefPtr<FakeValue> Recorder() { return FakeValue::Function(nullptr); }

  std::shared_ptr<FakeBrowser> browser;
  std::shared_ptr<FakeContext> main_context;
  std::shared_ptr<FakeContext> sub_context;
  // Each test gets a new fixture and so a new bridge, which is why first identifiers can be
  // written as 0 in the tests.
  CefJSBridge bridge;
};

TEST_F(RenderBridgeTest, CallsCarryIdentifiersFromZeroUpAndGoThroughTheMainFrame) {
  Script().current = sub_context;  // a sub-frame's call still goes through the main frame
  ASSERT_TRUE(bridge.CallNativeFunction(u"Echo", "{\"a\":1}", Recorder()));
  ASSERT_TRUE(bridge.CallNativeFunction(u"Echo", "{}", Recorder()));
  ASSERT_EQ(Sent().size(), 2u);
  for (int i = 0; i < 2; ++i) {
    // The call message carries the function name at 0, the parameters at 1 and the identifier at
    // 2.
    const auto& [target, message] = Sent()[i];
    EXPECT_EQ(target, engine::ProcessId::kBrowser);
    EXPECT_EQ(message->GetName(), u"CallCppFunction");
    EXPECT_EQ(message->GetArgumentList()->GetString(0), u"Echo");
    EXPECT_EQ(message->GetArgumentList()->GetInt(2), i);
  }
  EXPECT_EQ(Sent()[0].second->GetArgumentList()->GetString(1), u"{\"a\":1}");
  EXPECT_EQ(bridge.PendingPageCallbackCount(), 2u);
}

TEST_F(RenderBridgeTest, IdentifiersWrapAtTheTopWithoutReusingAPendingOne) {
  // Starts at the largest int to reach the wrap in one call: that call takes INT_MAX, and the next
  // identifier is 0, since adding one would overflow a signed int.
  bridge.SetNextPageCallbackIdForTesting(INT_MAX);
  ASSERT_TRUE(bridge.CallNativeFunction(u"f", "{}", Recorder()));
  EXPECT_EQ(Sent().back().second->GetArgumentList()->GetInt(2), INT_MAX);
  EXPECT_EQ(bridge.NextPageCallbackId(), 0);
  ASSERT_TRUE(bridge.CallNativeFunction(u"f", "{}", Recorder()));
  // The next identifier is still pending: the call is refused, nothing sent.
  bridge.SetNextPageCallbackIdForTesting(0);
  // The render side does not look for another free number, while the browser side steps over
  // pending ones (NativeCallbackIdentifiersWrapAndSkipPendingOnes). Identifier 0 was taken by the
  // second call and is still unanswered.
  EXPECT_FALSE(bridge.CallNativeFunction(u"f", "{}", Recorder()));
  EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(RenderBridgeTest, ParametersOverTheLimitAreAnsweredHereWithAnErrorAndNeverSent) {
  FakeRuntime runtime;
  // Installed globally but owned by this test's stack, so it has to be taken out again before the
  // test returns. It holds the engine tasks until RunEngineTasks, which makes the delayed answer
  // visible.
  engine::SetRuntime(&runtime);
  auto shared = std::make_shared<CefJSBridge>();
  auto callback = Recorder();
  // One byte over the limit. The call still counts as accepted and returns true; the page learns
  // of the refusal through its callback, which gets true as its error argument once the engine
  // tasks run.
  ASSERT_TRUE(shared->CallNativeFunction(u"ShowMessageBox", std::string(comp::kMaxCallParamsBytes + 1, 'x'), callback));
  EXPECT_TRUE(Sent().empty()) << "carried to the browser process";
  EXPECT_TRUE(callback->calls.empty()) << "answered from inside the call";
  runtime.RunEngineTasks();
  ASSERT_EQ(callback->calls.size(), 1u);
  EXPECT_TRUE(callback->calls[0][0]->GetBoolValue()) << "has error";
  EXPECT_EQ(shared->PendingPageCallbackCount(), 0u);
  // At the limit the call goes through as any other.
  ASSERT_TRUE(shared->CallNativeFunction(u"ShowMessageBox", std::string(comp::kMaxCallParamsBytes, 'x'), callback));
  // The limit is inclusive: exactly kMaxCallParamsBytes bytes are sent.
  EXPECT_EQ(Sent().size(), 1u);
  engine::SetRuntime(nullptr);
}

TEST_F(RenderBridgeTest, AnAnswerCallsThePageCallbackOnceWithTheParsedResult) {
  auto callback = Recorder();
  ASSERT_TRUE(bridge.CallNativeFunction(u"f", "{}", callback));
  EXPECT_FALSE(bridge.RunPageCallback(5, false, "1")) << "not pending";
  // The result is JSON text, so the quotes belong to it: "\"text\"" is parsed and reaches the
  // callback as the string text, after the error flag.
  ASSERT_TRUE(bridge.RunPageCallback(0, true, "\"text\""));
  ASSERT_EQ(callback->calls.size(), 1u);
  ASSERT_EQ(callback->calls[0].size(), 2u);
  EXPECT_TRUE(callback->calls[0][0]->IsBool());
  EXPECT_TRUE(callback->calls[0][0]->GetBoolValue());
  EXPECT_EQ(callback->calls[0][1]->GetStringValue(), u"text");
  // The counter is back at 0, so entering and leaving were balanced around the callback.
  EXPECT_EQ(main_context->entered, 0) << "the context is left again";
  EXPECT_FALSE(bridge.RunPageCallback(0, false, "1")) << "a second answer is ignored";
  EXPECT_EQ(callback->calls.size(), 1u);
}

TEST_F(RenderBridgeTest, AResultThatIsNotJsonReachesTheCallbackAsUndefined) {
  auto callback = Recorder();
  bridge.CallNativeFunction(u"f", "{}", callback);
  // A result that cannot be parsed still completes the call: the callback runs and its pending
  // entry goes, so the page is not left waiting.
  ASSERT_TRUE(bridge.RunPageCallback(0, false, "not json"));
  ASSERT_EQ(callback->calls.size(), 1u);
  EXPECT_TRUE(callback->calls[0][1]->IsUndefined());
  EXPECT_EQ(bridge.PendingPageCallbackCount(), 0u);
}

TEST_F(RenderBridgeTest, AReleasedContextTakesItsCallbacksAndFunctionsWithIt) {
  auto main_callback = Recorder();
  bridge.CallNativeFunction(u"f", "{}", main_callback);
  ASSERT_TRUE(bridge.RegisterPageFunction(u"Add", Recorder(), false));
  // Switching the current context makes the next call and registration belong to the sub-frame.
  // Its call gets identifier 1, the main frame's has 0.
  Script().current = sub_context;
  bridge.CallNativeFunction(u"f", "{}", Recorder());
  ASSERT_TRUE(bridge.RegisterPageFunction(u"Add", Recorder(), false)) << "one name, two frames";
  EXPECT_EQ(bridge.PageFunctionCount(), 2u);

  // Callbacks and page functions are stored apart, so a frame that goes away needs both calls.
  // Each removes the main frame's single entry and leaves the sub-frame's.
  bridge.DropPageCallbacksOfFrame(browser->main_frame);
  bridge.UnregisterPageFunctionsOfFrame(browser->main_frame);
  EXPECT_EQ(bridge.PendingPageCallbackCount(), 1u);
  EXPECT_EQ(bridge.PageFunctionCount(), 1u);
  EXPECT_FALSE(bridge.RunPageCallback(0, false, "1")) << "the late answer of the gone page";
  EXPECT_TRUE(main_callback->calls.empty());
  EXPECT_TRUE(bridge.RunPageCallback(1, false, "1")) << "the sub-frame's call is still pending";
}

TEST_F(RenderBridgeTest, PageFunctionsAreKeptPerNameAndFrame) {
  struct Case {
    const char* what;
    bool replace;
    bool expected;
  };
  // The rows share one bridge and build on each other: the second is refused because the first
  // succeeded, and the third replaces that entry, which keeps the count at 1.
  const Case cases[] = {
      {"first registration", false, true},
      {"again without replace", false, false},
      {"again with replace", true, true},
  };
  auto first = Recorder();
  for (const Case& c : cases)
    EXPECT_EQ(bridge.RegisterPageFunction(u"f", c.replace ? Recorder() : first, c.replace), c.expected) << c.what;
  EXPECT_EQ(bridge.PageFunctionCount(), 1u);
  // A name with a control character is no name: never registered, never called.
  EXPECT_FALSE(bridge.RegisterPageFunction(std::u16string(u"f\0", 2), Recorder(), true));
  EXPECT_FALSE(bridge.RegisterPageFunction(u"f\x1F", Recorder(), false));
  // The length 2 keeps the NUL in the string. Without it the conversion would stop there and give
  // plain f, which is registered, so the call would find a function.
  EXPECT_FALSE(bridge.CallPageFunction(std::u16string(u"f\0", 2), u"{}", browser->main_frame, 1));
  EXPECT_EQ(bridge.PageFunctionCount(), 1u);
}

TEST_F(RenderBridgeTest, OnlyAnObjectAnswerOfAPageFunctionIsSentBack) {
  struct Case {
    const char* what;
    FakeValue::Body body;
    bool answered;
  };
  const Case cases[] = {
      {"object", [](const engine::V8ValueList&) { return std::make_shared<FakeValue>(FakeValue::kObject); }, true},
      {"number", [](const engine::V8ValueList&) { return Script().CreateInt(5); }, false},
      {"string", [](const engine::V8ValueList&) { return Script().CreateString(u"x"); }, false},
      {"undefined", [](const engine::V8ValueList&) { return Script().CreateUndefined(); }, false},
      {"throws", [](const engine::V8ValueList&) { return RefPtr<engine::V8Value>(); }, false},
  };
  for (const Case& c : cases) {
    // A new bridge per row, since a second registration of f without replace would be refused.
    CefJSBridge fresh;
    auto function = FakeValue::Function(c.body);
    ASSERT_TRUE(fresh.RegisterPageFunction(u"f", function, false));
    const size_t before = Sent().size();
    // True says that the function was found and called, not that it succeeded: the row that
    // throws, played by a null return value, gives true as well.
    EXPECT_TRUE(fresh.CallPageFunction(u"f", u"{}", browser->main_frame, 9)) << c.what;
    ASSERT_EQ(function->calls.size(), 1u) << c.what;
    EXPECT_EQ(Sent().size(), before + (c.answered ? 1 : 0)) << c.what;
    if (c.answered) {
      const auto& message = Sent().back().second;
      EXPECT_EQ(message->GetName(), u"ExecuteCppCallback");
      // An empty object is written as {}. This message has the result first and the identifier
      // second, unlike the answer to a page's call, which starts with the identifier.
      EXPECT_EQ(message->GetArgumentList()->GetString(0), u"{}");
      EXPECT_EQ(message->GetArgumentList()->GetInt(1), 9);
    }
  }
  EXPECT_FALSE(bridge.CallPageFunction(u"missing", u"{}", browser->main_frame, 1));
  auto function = Recorder();
  bridge.RegisterPageFunction(u"f", function, false);
  // Parameters are parsed before the function is called, so bad text fails the call without
  // running page code.
  EXPECT_FALSE(bridge.CallPageFunction(u"f", u"not json", browser->main_frame, 1));
  EXPECT_TRUE(function->calls.empty()) << "parameters that are not JSON call nothing";
  EXPECT_FALSE(bridge.CallPageFunction(u"f", u"{}", browser->sub_frame, 1)) << "registered in the main frame only";
}

// ---- the script handler -----------------------------------------------------------

TEST_F(RenderBridgeTest, TheHandlerAcceptsOnlyTheProtocolsShapes) {
  auto bridge_ptr = std::make_shared<CefJSBridge>();
  CefJSHandler handler(bridge_ptr);
  auto str = [](const char16_t* text) { return FakeValue::String16(text); };
  auto fn = [] { return FakeValue::Function(nullptr); };
  auto num = [] { return Script().CreateInt(1); };
  struct Case {
    const char* what;
    const char16_t* name;
    engine::V8ValueList args;
    bool result;
    String exception;
  };
  // The second registration of g fails because the row before it succeeded, so these two must stay
  // in order. The last row returns false with an empty exception: a native the handler does not
  // know is left unhandled, not reported as an error.
  const Case cases[] = {
      {"call with no arguments", u"call", {}, false, u"Invalid arguments."},
      {"call with a name only", u"call", {str(u"f")}, false, u"Invalid arguments."},
      {"call(name, callback)", u"call", {str(u"f"), fn()}, true, u""},
      {"call(name, params, callback)", u"call", {str(u"f"), str(u"[1]"), fn()}, true, u""},
      {"call(name, params) without callback", u"call", {str(u"f"), str(u"{}")}, false, u"Invalid arguments."},
      {"call(name, params, not a function)", u"call", {str(u"f"), str(u"{}"), num()}, false, u"Invalid arguments."},
      {"call(number, callback)", u"call", {num(), fn()}, false, u"Invalid arguments."},
      {"call(name, number, callback)", u"call", {str(u"f"), num(), fn()}, false, u"Invalid arguments."},
      {"register(name, function)", u"register", {str(u"g"), fn()}, true, u""},
      {"register the same name again", u"register", {str(u"g"), fn()}, false, u"Failed to register function."},
      {"register(name, number)", u"register", {str(u"h"), num()}, false, u"Invalid arguments."},
      {"register(name)", u"register", {str(u"h")}, false, u"Invalid arguments."},
      {"another native", u"other", {str(u"h"), fn()}, false, u""},
  };
  for (const Case& c : cases) {
    // New for each row, so a value or exception left by one row cannot pass for the result of the
    // next.
    RefPtr<engine::V8Value> retval;
    String exception;
    EXPECT_EQ(handler.Execute(c.name, nullptr, c.args, retval, exception), c.result) << c.what;
    EXPECT_EQ(exception, c.exception) << c.what;
    EXPECT_EQ(retval, nullptr) << "the script always sees undefined: " << c.what;
  }
  // The two accepted calls were sent, with "{}" for a call without a value.
  ASSERT_EQ(Sent().size(), 2u);
  EXPECT_EQ(Sent()[0].second->GetArgumentList()->GetString(1), u"{}");
  EXPECT_EQ(Sent()[1].second->GetArgumentList()->GetString(1), u"[1]");
}

TEST_F(RenderBridgeTest, ARefusedCallNamesTheFunction) {
  auto bridge_ptr = std::make_shared<CefJSBridge>();
  CefJSHandler handler(bridge_ptr);
  RefPtr<engine::V8Value> retval;
  String exception;
  // Nobody answers this call, so identifier 0 stays pending and the next call can be made to
  // collide with it.
  ASSERT_TRUE(handler.Execute(u"call", nullptr, {FakeValue::String16(u"f"), FakeValue::Function(nullptr)}, retval,
                              exception));
  bridge_ptr->SetNextPageCallbackIdForTesting(0);  // identifier 0 is still pending
  EXPECT_FALSE(handler.Execute(u"call", nullptr, {FakeValue::String16(u"游戏"), FakeValue::Function(nullptr)},
                               retval, exception));
  // The function name goes into the exception text unchanged, also when it is not ASCII.
  EXPECT_EQ(exception, u"Failed to call function 游戏.");
}

TEST_F(RenderBridgeTest, TheExtensionKeepsItsNativesToItself) {
  const std::u16string script = comp::kBridgeScript;
  // These two declarations must agree with the names the handler accepts in Execute, call and
  // register.
  EXPECT_NE(script.find(u"native function call();"), std::u16string::npos);
  EXPECT_NE(script.find(u"native function register();"), std::u16string::npos);
  EXPECT_NE(script.find(u"NimCefWebInstance.call = function(functionName, arg1, arg2)"), std::u16string::npos);
  // The size of {"message":"Function does not exist."}: 12 characters before the sentence, 24 in
  // it and 2 after it make 38, so the quotes and braces are part of the constant.
  EXPECT_EQ(std::u16string(comp::kFunctionNotExist).size(), 38u);
}

// ---- browser side -------------------------------------------------------------------

class BrowserBridgeTest : public EngineTest {
 protected:
  std::shared_ptr<FakeBrowser> one = std::make_shared<FakeBrowser>(1);
  std::shared_ptr<FakeBrowser> two = std::make_shared<FakeBrowser>(2);
  CefJSBridge bridge;
  comp::ReplyCallback kept;  // a native function's reply, kept for later
};

comp::NativeFunction Answer(std::vector<std::string>* log, std::string name) {
  // The log is held by pointer and must outlive the function, which may run later from a posted
  // task. The name is copied, since the argument is gone by then.
  return [log, name](const std::string& params, comp::ReplyCallback reply) {
    log->push_back(name + " " + params);
    reply(false, "{\"from\":\"" + name + "\"}");
  };
}

TEST_F(BrowserBridgeTest, RegistrationsAreKeyedByNameAndBrowserOrGlobal) {
  std::vector<std::string> log;
  struct Case {
    const char* what;
    std::shared_ptr<FakeBrowser> browser;
    bool replace;
    bool expected;
  };
  // Rows build on one bridge, so their order counts. Three entries remain at the end, for browser
  // one, browser two and global; the replacing row changes the first entry without adding one.
  const Case cases[] = {
      {"for browser one", one, false, true},
      {"for browser one again", one, false, false},
      {"global", nullptr, false, true},
      {"global again", nullptr, false, false},
      {"for browser two", two, false, true},
      {"for browser one, replacing", one, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bridge.RegisterNativeFunction(u"f", Answer(&log, c.what), c.browser, c.replace), c.expected) << c.what;
  EXPECT_EQ(bridge.NativeFunctionCount(), 3u);
}

TEST_F(BrowserBridgeTest, ACallReachesTheBrowsersOwnFunctionBeforeTheGlobalOneOnTheUIThread) {
  std::vector<std::string> log;
  bridge.RegisterNativeFunction(u"f", Answer(&log, "one"), one, false);
  bridge.RegisterNativeFunction(u"f", Answer(&log, "global"), nullptr, false);
  // This browser has no registration of its own, so its call falls back to the global function.
  auto other = std::make_shared<FakeBrowser>(5);
  EXPECT_TRUE(bridge.RunNativeFunction(u"f", "{\"x\":1}", 4, one));
  EXPECT_TRUE(bridge.RunNativeFunction(u"f", "{}", 8, other));
  EXPECT_TRUE(log.empty()) << "native functions run from posted tasks";
  RunUITasks();
  EXPECT_EQ(log, (std::vector<std::string>{"one {\"x\":1}", "global {}"}));
  ASSERT_EQ(one->main_frame->sent.size(), 1u);
  const auto& [target, answer] = one->main_frame->sent[0];
  // The answer goes to the renderer of the calling browser with the identifier at 0, the error
  // flag at 1 and the result at 2. The identifier is the page's own number, 4, handed back
  // unchanged.
  EXPECT_EQ(target, engine::ProcessId::kRenderer);
  EXPECT_EQ(answer->GetName(), u"ExecuteJsCallback");
  EXPECT_EQ(answer->GetArgumentList()->GetInt(0), 4);
  EXPECT_FALSE(answer->GetArgumentList()->GetBool(1));
  EXPECT_EQ(answer->GetArgumentList()->GetString(2), u"{\"from\":\"one\"}");
  EXPECT_EQ(other->main_frame->sent.size(), 1u);
}

TEST_F(BrowserBridgeTest, AMissingFunctionIsAnsweredAtOnceWithTheErrorText) {
  // False means not found, yet the page still gets an answer, so its callback does not wait for
  // ever. It is sent before UI tasks run, while found functions wait for them.
  EXPECT_FALSE(bridge.RunNativeFunction(u"missing", "{}", 11, one));
  ASSERT_EQ(one->main_frame->sent.size(), 1u);
  const auto& answer = one->main_frame->sent[0].second;
  EXPECT_EQ(answer->GetArgumentList()->GetInt(0), 11);
  EXPECT_TRUE(answer->GetArgumentList()->GetBool(1));
  EXPECT_EQ(answer->GetArgumentList()->GetString(2), u"{\"message\":\"Function does not exist.\"}");
}

TEST_F(BrowserBridgeTest, AnAnswerTakesTheCallsReplyAndOnlyTheFirstOneGoes) {
  bridge.RegisterNativeFunction(
      u"Twice",
      [](const std::string& params, comp::ReplyCallback reply) {
        reply(false, params);
        reply(true, "{\"second\":1}");
      },
      nullptr, false);
  // Answers nothing itself: the reply is stored in the fixture so that the test can use it after
  // the page has gone.
  bridge.RegisterNativeFunction(
      u"Later", [this](const std::string&, comp::ReplyCallback reply) { kept = reply; }, nullptr, false);
  struct Case {
    const char* what;
    std::u16string name;
    bool page_gone;  // before the answer
    bool found;
    bool has_error;
    std::u16string result;  // empty: nothing reaches the page
  };
  const Case cases[] = {
      {"a function answering twice", u"Twice", false, true, false, u"{\"a\":1}"},
      {"a missing function", u"Missing", false, false, true, comp::kFunctionNotExist},
      {"an answer after the page has gone", u"Later", true, true, false, u""},
  };
  int callback_id = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto reply = std::make_shared<FakeReply>();
    one->main_frame->sent.clear();
    // The identifier is raised before each use, so the rows run with 21, 22 and 23 and an answer
    // from an earlier row would not match.
    EXPECT_EQ(bridge.RunNativeFunction(c.name, "{\"a\":1}", ++callback_id, one, reply), c.found);
    RunUITasks();
    // Set after the tasks have run and before the kept reply is used: the function was called
    // while the page was there, and its answer comes too late.
    reply->page_gone = c.page_gone;
    if (kept) {
      kept(false, "{}");
      // Emptied again, so that a later row would not answer through this row's reply.
      kept = nullptr;
    }
    EXPECT_TRUE(one->main_frame->sent.empty()) << "no message of its own besides the reply";
    // For this row has_error is not compared, as there is no answer to read it from.
    if (c.result.empty()) {
      EXPECT_EQ(reply->answer, nullptr);
      continue;
    }
    ASSERT_NE(reply->answer, nullptr);
    EXPECT_EQ(reply->answer->GetName(), u"ExecuteJsCallback");
    const auto* args = reply->answer->GetArgumentList();
    EXPECT_EQ(args->GetInt(0), callback_id);
    EXPECT_EQ(args->GetBool(1), c.has_error);
    EXPECT_EQ(args->GetString(2), c.result);
  }
}

TEST_F(BrowserBridgeTest, ANameWithAControlCharacterIsNeitherRegisteredNorFound) {
  using namespace std::string_literals;
  std::vector<std::string> log;
  // Both a global function and one for the browser exist under the plain name, so a lookup that
  // cut a name short at a control character would find one of them and fail the row.
  ASSERT_TRUE(bridge.RegisterNativeFunction(u"ShowMessageBox", Answer(&log, "global"), nullptr, false));
  ASSERT_TRUE(bridge.RegisterNativeFunction(u"ShowMessageBox", Answer(&log, "one"), one, false));
  struct Case {
    std::u16string name;
    // Differs from can_register in the last two rows: those names are valid but nobody registered
    // them.
    bool found;
    bool can_register;
  };
  // The s suffix keeps embedded NULs, so the name ending in \0x has 16 characters. As a bare
  // literal it would end at the NUL and become the registered 14-character name.
  const Case cases[] = {
      {u"ShowMessageBox", true, true},
      {u"ShowMessageBox\0x"s, false, false},
      {u"ShowMessageBox\0"s, false, false},
      {u"\0ShowMessageBox"s, false, false},
      {u"ShowMessageBox\x1Ax", false, false},  // a NUL as it arrives
      {u"ShowMessageBox\x1F", false, false},
      {u"Show\nMessageBox", false, false},
      {u"ShowMessageBox\r", false, false},
      {u"ShowMessageBox\x7F", false, false},
      {u"ShowMessageBox\x80", false, true},  // not a control character: just another name
      {u"ShowMessageBox ", false, true},
  };
  int callback_id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(base::UTF16ToUTF8(c.name)));
    one->main_frame->sent.clear();
    EXPECT_EQ(bridge.RunNativeFunction(c.name, "{}", ++callback_id, one), c.found);
    if (!c.found) {
      ASSERT_EQ(one->main_frame->sent.size(), 1u);
      EXPECT_EQ(one->main_frame->sent[0].second->GetArgumentList()->GetString(2), comp::kFunctionNotExist);
    }
  }
  RunUITasks();
  // One entry after all posted tasks have run: the plain name was called once, in the browser's
  // own function and not the global one, and no refused name ran anything.
  EXPECT_EQ(log, std::vector<std::string>{"one {}"});

  // A name with a control character cannot be registered either, for a
  // browser or globally, even replacing.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(base::UTF16ToUTF8(c.name)));
    // A new bridge per name, so success depends on the name alone. The browser's and the global
    // entry have separate keys, and the second registration succeeds even without replace.
    CefJSBridge fresh;
    EXPECT_EQ(fresh.RegisterNativeFunction(c.name, Answer(&log, "new"), one, true), c.can_register);
    EXPECT_EQ(fresh.RegisterNativeFunction(c.name, Answer(&log, "new"), nullptr, false), c.can_register);
  }
}

TEST_F(BrowserBridgeTest, NativeCallsToThePageGetFreshIdentifiersAndTheirAnswersOnce) {
  std::vector<std::string> answers;
  auto keep = [&answers](const std::string& result) { answers.push_back(result); };
  // Refused for want of a browser and without using up an identifier: the two calls below still
  // get 0 and 1.
  EXPECT_FALSE(bridge.CallJsFunction(u"f", u"{}", keep, nullptr, -1)) << "no browser";
  // The negative frame number -5 is carried as -1 in the message, as checked below.
  ASSERT_TRUE(bridge.CallJsFunction(u"Add", u"{\"a\":1}", keep, one, -5));
  ASSERT_TRUE(bridge.CallJsFunction(u"Add", u"{}", keep, one, 0));
  ASSERT_EQ(one->main_frame->sent.size(), 2u);
  const auto* args = one->main_frame->sent[0].second->GetArgumentList();
  EXPECT_EQ(one->main_frame->sent[0].second->GetName(), u"CallJsFunction");
  EXPECT_EQ(args->GetString(0), u"Add");
  EXPECT_EQ(args->GetString(1), u"{\"a\":1}");
  EXPECT_EQ(args->GetInt(2), 0);
  EXPECT_EQ(args->GetInt(3), -1) << "any negative frame is the main frame";
  EXPECT_EQ(one->main_frame->sent[1].second->GetArgumentList()->GetInt(2), 1);

  EXPECT_FALSE(bridge.RunNativeCallback(7, u"{}")) << "not pending";
  // RunNativeCallback returns false for an unknown identifier, a pending one and a repeated one
  // alike, so only the recorded answers tell them apart: sum 2 arrives, and sum 3 finds nothing
  // pending.
  EXPECT_FALSE(bridge.RunNativeCallback(1, u"{\"sum\":2}"));
  EXPECT_FALSE(bridge.RunNativeCallback(1, u"{\"sum\":3}"));
  RunUITasks();
  EXPECT_EQ(answers, std::vector<std::string>{"{\"sum\":2}"});
  // Call 0 was not answered and is the one left; dropping empties the table.
  EXPECT_EQ(bridge.PendingNativeCallbackCount(), 1u);
  bridge.DropNativeCallbacks();
  EXPECT_EQ(bridge.PendingNativeCallbackCount(), 0u);
}

TEST_F(BrowserBridgeTest, NativeCallbackIdentifiersWrapAndSkipPendingOnes) {
  bridge.SetNextNativeCallbackIdForTesting(INT_MAX);
  ASSERT_TRUE(bridge.CallJsFunction(u"f", u"{}", nullptr, one, -1));
  ASSERT_TRUE(bridge.CallJsFunction(u"f", u"{}", nullptr, one, -1));
  // INT_MAX and 0 are now both pending, so the third call starts at INT_MAX, wraps to 0 and
  // settles on 1. A call with an empty callback holds its identifier too, or the first would have
  // been reused.
  bridge.SetNextNativeCallbackIdForTesting(INT_MAX);
  ASSERT_TRUE(bridge.CallJsFunction(u"f", u"{}", nullptr, one, -1));
  std::vector<int> ids;
  for (const auto& [target, message] : one->main_frame->sent)
    ids.push_back(message->GetArgumentList()->GetInt(2));
  EXPECT_EQ(ids, (std::vector<int>{INT_MAX, 0, 1}));
}

}  // namespace
}  // namespace browser_test
