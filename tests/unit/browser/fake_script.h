/*
 * Lets bridge code handle script values and functions without a real script engine. Script() holds
 * one engine for the whole program; its factories make FakeValue objects, and the current context
 * is the innermost entered one or, with none entered, the one a test has set. A FakeContext builds
 * a global object whose JSON functions are C++ lambdas, so bridge code can find and call them like
 * a page's own. Since the engine is static, its context stack, extensions and handlers last from
 * one test to the next unless cleared.
 */
#pragma once
// A small fake of a render process's script engine for the bridge's tests:
// values that are undefined, bools, numbers, strings, objects or functions
// (a C++ callable), contexts whose global object has a JSON with parse and
// stringify for flat values, and the current context a test sets.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/v8.h"

namespace browser_test {

using engine::RefPtr;
using engine::String;

class FakeValue : public engine::V8Value {
 public:
  enum Kind { kUndefined, kBool, kNumber, kString, kObject, kFunction };
  using Body = std::function<RefPtr<engine::V8Value>(const engine::V8ValueList&)>;

  explicit FakeValue(Kind kind) : kind(kind) {}
  static RefPtr<FakeValue> String16(const String& text) {
    auto v = std::make_shared<FakeValue>(kString);
    v->text = text;
    return v;
  }
  static RefPtr<FakeValue> Function(Body body) {
    auto v = std::make_shared<FakeValue>(kFunction);
    v->body = std::move(body);
    return v;
  }

  bool IsValid() const override { return true; }
  bool IsUndefined() const override { return kind == kUndefined; }
  bool IsNull() const override { return false; }
  bool IsBool() const override { return kind == kBool; }
  // A number is stored as an int and answers yes to both IsInt and IsDouble, so the order in which
  // a caller asks decides which branch it takes.
  bool IsInt() const override { return kind == kNumber; }
  bool IsDouble() const override { return kind == kNumber; }
  bool IsString() const override { return kind == kString; }
  // A function is also an object, as in JavaScript, so code that must tell them apart has to ask
  // IsFunction first.
  bool IsObject() const override { return kind == kObject || kind == kFunction; }
  bool IsArray() const override { return false; }
  bool IsFunction() const override { return kind == kFunction; }
  bool IsSame(const RefPtr<engine::V8Value>& that) const override { return that.get() == this; }
  bool GetBoolValue() const override { return flag; }
  int32_t GetIntValue() const override { return number; }
  double GetDoubleValue() const override { return number; }
  String GetStringValue() const override { return kind == kString ? text : String(); }
  RefPtr<engine::V8Value> GetValue(const String& key) override {
    auto it = properties.find(key);
    // A missing property gives a null pointer, not an undefined value, so callers must check
    // before use.
    return it == properties.end() ? nullptr : it->second;
  }
  bool SetValue(const String& key, RefPtr<engine::V8Value> value) override {
    properties[key] = std::move(value);
    return true;
  }
  RefPtr<engine::V8Value> ExecuteFunction(RefPtr<engine::V8Value>, const engine::V8ValueList& arguments) override {
    // Recorded before the body runs, so the arguments can be read even when there is no body and
    // the result is null.
    calls.push_back(arguments);
    return body ? body(arguments) : nullptr;
  }

  Kind kind;
  bool flag = false;
  int number = 0;
  String text;
  std::map<String, RefPtr<engine::V8Value>> properties;
  Body body;
  std::vector<engine::V8ValueList> calls;
};

class FakeContext : public engine::V8Context {
 public:
  FakeContext(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame);
  bool IsValid() const override { return valid; }
  bool IsSame(const RefPtr<engine::V8Context>& that) const override { return that.get() == this; }
  RefPtr<engine::Browser> GetBrowser() override { return browser_; }
  RefPtr<engine::Frame> GetFrame() override { return frame_; }
  RefPtr<engine::V8Value> GetGlobal() override { return global; }
  bool Enter() override;
  bool Exit() override;

  bool valid = true;
  // Counts entries less exits, so 0 at the end of a test means they were balanced.
  int entered = 0;
  RefPtr<FakeValue> global;

 private:
  RefPtr<engine::Browser> browser_;
  RefPtr<engine::Frame> frame_;
};

class FakeScriptEngine : public engine::ScriptEngine {
 public:
  RefPtr<engine::V8Context> GetCurrentContext() override {
    return entered.empty() ? current : entered.back();
  }
  RefPtr<engine::V8Value> CreateUndefined() override { return std::make_shared<FakeValue>(FakeValue::kUndefined); }
  // Null is made as an undefined value; IsNull answers false for it.
  RefPtr<engine::V8Value> CreateNull() override { return std::make_shared<FakeValue>(FakeValue::kUndefined); }
  RefPtr<engine::V8Value> CreateBool(bool value) override {
    auto v = std::make_shared<FakeValue>(FakeValue::kBool);
    v->flag = value;
    return v;
  }
  RefPtr<engine::V8Value> CreateInt(int32_t value) override {
    auto v = std::make_shared<FakeValue>(FakeValue::kNumber);
    v->number = value;
    return v;
  }
  RefPtr<engine::V8Value> CreateString(const String& value) override { return FakeValue::String16(value); }
  bool RegisterExtension(const String& name, const String& code, RefPtr<engine::V8Handler> handler) override {
    extensions.push_back({name, code});
    handlers.push_back(std::move(handler));
    return true;
  }

  RefPtr<engine::V8Context> current;
  std::vector<RefPtr<engine::V8Context>> entered;
  std::vector<std::pair<String, String>> extensions;
  std::vector<RefPtr<engine::V8Handler>> handlers;
};

inline FakeScriptEngine& Script() {
  static FakeScriptEngine script;
  return script;
}

// JSON.parse turns "1" into the number 1, "true"/"false" into bools, a quoted
// text into a string, "{...}" into an empty object, and throws (no value) on
// anything else; JSON.stringify writes objects as "{}".
inline FakeContext::FakeContext(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame)
    : global(std::make_shared<FakeValue>(FakeValue::kObject)), browser_(std::move(browser)), frame_(std::move(frame)) {
  auto json = std::make_shared<FakeValue>(FakeValue::kObject);
  json->properties[u"parse"] = FakeValue::Function([](const engine::V8ValueList& args) -> RefPtr<engine::V8Value> {
    const String text = args.empty() ? String() : args[0]->GetStringValue();
    if (text == u"true" || text == u"false")
      return Script().CreateBool(text == u"true");
    // Only the first character is read: "7" gives 7, and "42" gives 4.
    if (!text.empty() && text[0] >= u'0' && text[0] <= u'9')
      return Script().CreateInt(text[0] - u'0');
    // The length check keeps a lone quote from serving as both ends. For ab in quotes, four
    // characters long, substr(1, 2) gives the part between the quotes; escapes are left as they
    // are.
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
      return FakeValue::String16(text.substr(1, text.size() - 2));
    if (text.size() >= 2 && text.front() == u'{' && text.back() == u'}')
      return std::make_shared<FakeValue>(FakeValue::kObject);
    return nullptr;
  });
  json->properties[u"stringify"] = FakeValue::Function([](const engine::V8ValueList& args) -> RefPtr<engine::V8Value> {
    // Functions pass this test too, since IsObject covers them; other values give null.
    if (args.empty() || !args[0]->IsObject())
      return nullptr;
    return FakeValue::String16(u"{}");
  });
  global->properties[u"JSON"] = json;
}

inline bool FakeContext::Enter() {
  ++entered;
  // The pointer shares no ownership: its owner is empty and it just aims at this context. The
  // stack therefore doesn't keep the context alive, and each Enter needs its Exit before the
  // context is destroyed.
  Script().entered.push_back(std::static_pointer_cast<engine::V8Context>(
      std::shared_ptr<FakeContext>(std::shared_ptr<FakeContext>{}, this)));
  return true;
}

// Pops the top entry without comparing it with this context, so contexts must be left in the
// reverse order of entering.
inline bool FakeContext::Exit() {
  --entered;
  if (!Script().entered.empty())
    Script().entered.pop_back();
  return true;
}

}  // namespace browser_test
