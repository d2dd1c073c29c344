#include "engine/render/jsc_script.h"

#include <glib.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/string_util.h"

namespace engine::render {

namespace {

std::u16string_view View(const JSChar* chars, size_t length) {
  static_assert(sizeof(JSChar) == sizeof(char16_t));
  return {reinterpret_cast<const char16_t*>(chars), length};
}

// A JavaScriptCore string, released with its owner.
class JsString {
 public:
  explicit JsString(std::u16string_view text)
      : string_(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.data()), text.size())) {}
  explicit JsString(const std::string& utf8) : string_(JSStringCreateWithUTF8CString(utf8.c_str())) {}
  // Adopts a string the caller owns (null allowed).
  static JsString Adopt(JSStringRef string) { return JsString(string); }
  JsString(const JsString&) = delete;
  JsString& operator=(const JsString&) = delete;
  JsString(JsString&& that) noexcept : string_(that.string_) { that.string_ = nullptr; }
  ~JsString() {
    if (string_)
      JSStringRelease(string_);
  }
  JSStringRef get() const { return string_; }
  std::u16string_view view() const {
    return string_ ? View(JSStringGetCharactersPtr(string_), JSStringGetLength(string_)) : std::u16string_view();
  }

 private:
  explicit JsString(JSStringRef string) : string_(string) {}
  JSStringRef string_;
};

// The text with every unpaired surrogate replaced by U+FFFD, as a page's
// string reads once it has been through UTF-8.
String WellFormed(std::u16string_view text) {
  String result(text);
  unsigned surrogates = 0;
  for (char16_t unit : text)
    surrogates |= (unit & 0xF800) == 0xD800;
  if (!surrogates)
    return result;
  for (size_t i = 0; i < result.size(); ++i) {
    const char16_t unit = result[i];
    if ((unit & 0xF800) != 0xD800)
      continue;
    if (unit <= 0xDBFF && i + 1 < result.size() && result[i + 1] >= 0xDC00 && result[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    result[i] = 0xFFFD;
  }
  return result;
}

std::vector<JSGlobalContextRef>& Entered() {
  static auto* entered = new std::vector<JSGlobalContextRef>();
  return *entered;
}

// Contexts of the native functions running now, innermost last.
std::vector<JSGlobalContextRef>& Running() {
  static auto* running = new std::vector<JSGlobalContextRef>();
  return *running;
}

// The context a new value or a call belongs to: the running native
// function's, else the innermost entered one.
JSGlobalContextRef CurrentContext() {
  if (!Running().empty())
    return Running().back();
  return Entered().empty() ? nullptr : Entered().back();
}

// JavaScript's ToInt32 of a number.
int32_t ToInt32(double d) {
  if (!std::isfinite(d))
    return 0;
  double m = std::fmod(std::trunc(d), 4294967296.0);
  if (m < 0)
    m += 4294967296.0;
  return static_cast<int32_t>(static_cast<uint32_t>(m));
}

// One retain of a global context, shared by the values made in it: a value
// keeps its context alive without a retain of its own (each retain and
// release is a locked call into JavaScriptCore).
class ContextHold {
 public:
  explicit ContextHold(JSGlobalContextRef context) : context_(JSGlobalContextRetain(context)) {}
  ~ContextHold();
  ContextHold(const ContextHold&) = delete;
  ContextHold& operator=(const ContextHold&) = delete;
  JSGlobalContextRef context() const { return context_; }

 private:
  JSGlobalContextRef context_;
};

std::map<JSGlobalContextRef, std::weak_ptr<ContextHold>>& Holds() {
  static auto* holds = new std::map<JSGlobalContextRef, std::weak_ptr<ContextHold>>();
  return *holds;
}

// While a hold lives its context does too, so no other hold has its key.
ContextHold::~ContextHold() {
  Holds().erase(context_);
  JSGlobalContextRelease(context_);
}

std::shared_ptr<ContextHold> HoldOf(JSGlobalContextRef context) {
  std::weak_ptr<ContextHold>& slot = Holds()[context];
  if (auto hold = slot.lock())
    return hold;
  auto hold = std::make_shared<ContextHold>(context);
  slot = hold;
  return hold;
}

// Values that live in the collector's heap; the others (undefined, null,
// booleans, numbers) are held in the value itself and need no protection.
bool IsCell(JSType type) {
  switch (type) {
    case kJSTypeUndefined:
    case kJSTypeNull:
    case kJSTypeBoolean:
    case kJSTypeNumber:
      return false;
    default:
      return true;
  }
}

class JsValue : public V8Value {
 public:
  // A value of a native function's arguments is rooted by the running call
  // and is protected only if it is still held when the call returns
  // (ProtectIfKept); any other value is protected at once.
  enum class Rooted { kNo, kByRunningCall };
  JsValue(std::shared_ptr<ContextHold> hold, JSValueRef value, Rooted rooted)
      : hold_(std::move(hold)), context_(hold_->context()), value_(value) {
    if (rooted == Rooted::kNo)
      Protect();
  }
  JsValue(JSGlobalContextRef context, JSValueRef value) : JsValue(HoldOf(context), value, Rooted::kNo) {}
  // A value just made, whose type is known without asking.
  JsValue(JSGlobalContextRef context, JSValueRef value, JSType type)
      : hold_(HoldOf(context)), context_(context), value_(value), type_(type), type_known_(true) {
    Protect();
  }
  ~JsValue() override {
    if (protected_)
      JSValueUnprotect(context_, value_);
  }
  // Called when the native function that got this value returns.
  void ProtectIfKept(long users) {
    if (users > 1)
      Protect();
  }
  JsValue(const JsValue&) = delete;
  JsValue& operator=(const JsValue&) = delete;

  bool IsValid() const override { return value_ != nullptr; }
  bool IsUndefined() const override { return Type() == kJSTypeUndefined; }
  bool IsNull() const override { return Type() == kJSTypeNull; }
  bool IsBool() const override { return Type() == kJSTypeBoolean; }
  bool IsInt() const override {
    if (Type() != kJSTypeNumber)
      return false;
    const double d = JSValueToNumber(context_, value_, nullptr);
    return std::isfinite(d) && d == std::trunc(d) && d >= std::numeric_limits<int32_t>::min() &&
           d <= std::numeric_limits<int32_t>::max();
  }
  bool IsDouble() const override { return Type() == kJSTypeNumber; }
  bool IsString() const override { return Type() == kJSTypeString; }
  bool IsObject() const override { return Type() == kJSTypeObject; }
  bool IsArray() const override { return JSValueIsArray(context_, value_); }
  bool IsFunction() const override {
    if (function_ == Answer::kUnknown)
      function_ = IsObject() && JSObjectIsFunction(context_, object()) ? Answer::kYes : Answer::kNo;
    return function_ == Answer::kYes;
  }
  bool IsSame(const RefPtr<V8Value>& that) const override {
    auto* other = dynamic_cast<JsValue*>(that.get());
    return other && other->value_ == value_;
  }
  bool GetBoolValue() const override { return JSValueToBoolean(context_, value_); }
  int32_t GetIntValue() const override { return ToInt32(GetDoubleValue()); }
  double GetDoubleValue() const override {
    JSValueRef exception = nullptr;
    const double d = JSValueToNumber(context_, value_, &exception);
    return exception ? std::numeric_limits<double>::quiet_NaN() : d;
  }
  String GetStringValue() const override {
    if (!IsString())
      return String();
    return WellFormed(Text().view());
  }
  // The string's own UTF-16 (a one-byte string is first widened by the
  // engine, a character at a time: the only way its C API hands it out),
  // converted in one pass: unpaired surrogates become U+FFFD, or in the JSON
  // form their escapes.
  std::string GetStringValueUTF8() const override {
    return IsString() ? base::UTF16ToUTF8(Text().view()) : std::string();
  }
  std::string GetStringValueAsJsonUTF8() const override {
    return IsString() ? base::UTF16ToJsonStringUTF8(Text().view()) : std::string();
  }

  RefPtr<V8Value> GetValue(const String& key) override {
    if (!IsObject())
      return nullptr;
    JsString name(key);
    JSValueRef exception = nullptr;
    JSValueRef value = JSObjectGetProperty(context_, object(), name.get(), &exception);
    // A getter that throws gives nothing, and the page never sees the throw.
    if (exception || !value)
      return nullptr;
    return WrapValue(context_, value);
  }

  bool SetValue(const String& key, RefPtr<V8Value> value) override {
    auto* wrapped = dynamic_cast<JsValue*>(value.get());
    if (!IsObject() || !wrapped)
      return false;
    JsString name(key);
    JSValueRef exception = nullptr;
    JSObjectSetProperty(context_, object(), name.get(), wrapped->value_, kJSPropertyAttributeNone, &exception);
    return exception == nullptr;
  }

  RefPtr<V8Value> ExecuteFunction(RefPtr<V8Value> receiver, const V8ValueList& arguments) override {
    if (!IsFunction())
      return nullptr;
    std::vector<JSValueRef> params;
    params.reserve(arguments.size() + 2);
    JSObjectRef target = object();
    JSObjectRef self = nullptr;
    if (auto* that = dynamic_cast<JsValue*>(receiver.get())) {
      if (that->IsObject()) {
        self = that->object();
      } else {
        // A receiver that is not an object goes through a helper that applies it.
        JsString helper(std::string("(function(f, t) { return f.apply(t, Array.prototype.slice.call(arguments, 2)); })"));
        JSValueRef exception = nullptr;
        JSValueRef apply = JSEvaluateScript(context_, helper.get(), nullptr, nullptr, 1, &exception);
        if (exception || !apply || !JSValueIsObject(context_, apply) ||
            !JSObjectIsFunction(context_, const_cast<JSObjectRef>(apply)))
          return nullptr;
        target = const_cast<JSObjectRef>(apply);
        params.push_back(value_);
        params.push_back(that->value_);
      }
    }
    for (const auto& argument : arguments) {
      auto* wrapped = dynamic_cast<JsValue*>(argument.get());
      params.push_back(wrapped ? wrapped->value_ : JSValueMakeUndefined(context_));
    }
    JSValueRef exception = nullptr;
    JSValueRef result = JSObjectCallAsFunction(context_, target, self, params.size(), params.data(), &exception);
    // What the page's function throws stays with the page: the caller gets
    // no value, and the exception goes no further.
    if (exception || !result)
      return nullptr;
    return WrapValue(context_, result);
  }

  JSValueRef value() const { return value_; }

 private:
  JSObjectRef object() const { return const_cast<JSObjectRef>(value_); }
  JsString Text() const { return JsString::Adopt(JSValueToStringCopy(context_, value_, nullptr)); }
  // A value's type never changes, nor whether an object can be called: each
  // is asked of the engine once (every question takes the engine's lock).
  JSType Type() const {
    if (!type_known_) {
      type_ = JSValueGetType(context_, value_);
      type_known_ = true;
    }
    return type_;
  }
  void Protect() {
    if (protected_ || !IsCell(Type()))
      return;
    JSValueProtect(context_, value_);
    protected_ = true;
  }

  std::shared_ptr<ContextHold> hold_;
  JSGlobalContextRef context_;
  JSValueRef value_;
  bool protected_ = false;
  mutable JSType type_ = kJSTypeUndefined;
  mutable bool type_known_ = false;
  enum class Answer { kUnknown, kYes, kNo };
  mutable Answer function_ = Answer::kUnknown;
};

struct Extension {
  String name;
  std::string wrapped_code;
  std::vector<std::string> natives;
  RefPtr<V8Handler> handler;
};

std::vector<Extension>& Extensions() {
  static auto* extensions = new std::vector<Extension>();
  return *extensions;
}

// Takes the "native function NAME();" declarations out of an extension's
// script; their names become the parameters of the function that wraps it.
void SplitNatives(const std::string& code, std::string* body, std::vector<std::string>* names) {
  static const std::string kKeyword = "native function ";
  size_t pos = 0;
  while (true) {
    const size_t found = code.find(kKeyword, pos);
    if (found == std::string::npos) {
      body->append(code, pos, std::string::npos);
      return;
    }
    size_t cursor = found + kKeyword.size();
    size_t name_end = cursor;
    while (name_end < code.size() && (g_ascii_isalnum(code[name_end]) || code[name_end] == '_' || code[name_end] == '$'))
      ++name_end;
    size_t tail = name_end;
    while (tail < code.size() && g_ascii_isspace(code[tail]))
      ++tail;
    if (name_end == cursor || code.compare(tail, 2, "()") != 0) {
      // Not a declaration: keep the text as it is.
      body->append(code, pos, cursor - pos);
      pos = cursor;
      continue;
    }
    tail += 2;
    while (tail < code.size() && g_ascii_isspace(code[tail]) && code[tail] != '\n')
      ++tail;
    if (tail < code.size() && code[tail] == ';')
      ++tail;
    body->append(code, pos, found - pos);
    std::string name = code.substr(cursor, name_end - cursor);
    bool known = false;
    for (const auto& n : *names)
      known = known || n == name;
    if (!known)
      names->push_back(std::move(name));
    pos = tail;
  }
}

// What a native function object of an extension calls.
struct NativeBinding {
  RefPtr<V8Handler> handler;
  String name;
};

// Marks a native function's context as the running one while it runs.
class RunningScope {
 public:
  explicit RunningScope(JSGlobalContextRef context) { Running().push_back(context); }
  ~RunningScope() { Running().pop_back(); }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;
};

JSValueRef RunNative(JSContextRef ctx, JSObjectRef function, JSObjectRef, size_t argument_count,
                     const JSValueRef argument_values[], JSValueRef* exception) {
  auto* binding = static_cast<NativeBinding*>(JSObjectGetPrivate(function));
  JSGlobalContextRef context = JSContextGetGlobalContext(ctx);
  if (!binding || !context)
    return JSValueMakeUndefined(ctx);
  RunningScope running(context);
  std::shared_ptr<ContextHold> hold = HoldOf(context);
  V8ValueList arguments;
  arguments.reserve(argument_count);
  for (size_t i = 0; i < argument_count; ++i)
    arguments.push_back(std::make_shared<JsValue>(hold, argument_values[i], JsValue::Rooted::kByRunningCall));
  RefPtr<V8Value> retval;
  String message;
  binding->handler->Execute(binding->name, nullptr, arguments, retval, message);
  // The arguments the handler kept (a callback waiting for its answer) must
  // outlive the call; the others go with it unprotected.
  for (auto& argument : arguments)
    static_cast<JsValue*>(argument.get())->ProtectIfKept(argument.use_count());
  if (!message.empty()) {
    // The script sees new Error(message).
    JsString text(message);
    JSValueRef value = JSValueMakeString(ctx, text.get());
    if (exception)
      *exception = JSObjectMakeError(ctx, 1, &value, nullptr);
    return JSValueMakeUndefined(ctx);
  }
  if (auto* value = dynamic_cast<JsValue*>(retval.get()))
    return value->value();
  return JSValueMakeUndefined(ctx);
}

void FinalizeNative(JSObjectRef function) { delete static_cast<NativeBinding*>(JSObjectGetPrivate(function)); }

// The class of native function objects: callable, with their binding as
// private data.
JSClassRef NativeClass() {
  static JSClassRef native_class = [] {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "NativeFunction";
    definition.callAsFunction = RunNative;
    definition.finalize = FinalizeNative;
    return JSClassCreate(&definition);
  }();
  return native_class;
}

// A value the engine has just made, of a known type.
RefPtr<V8Value> Made(JSGlobalContextRef context, JSValueRef value, JSType type) {
  return value ? std::make_shared<JsValue>(context, value, type) : nullptr;
}

class JscScriptEngine : public ScriptEngine {
 public:
  explicit JscScriptEngine(ContextLookup lookup) : lookup_(std::move(lookup)) {}

  RefPtr<V8Context> GetCurrentContext() override {
    JSGlobalContextRef context = CurrentContext();
    return context && lookup_ ? lookup_(context) : nullptr;
  }
  RefPtr<V8Value> CreateUndefined() override {
    JSGlobalContextRef context = CurrentContext();
    return context ? Made(context, JSValueMakeUndefined(context), kJSTypeUndefined) : nullptr;
  }
  RefPtr<V8Value> CreateNull() override {
    JSGlobalContextRef context = CurrentContext();
    return context ? Made(context, JSValueMakeNull(context), kJSTypeNull) : nullptr;
  }
  RefPtr<V8Value> CreateBool(bool value) override {
    JSGlobalContextRef context = CurrentContext();
    return context ? Made(context, JSValueMakeBoolean(context, value), kJSTypeBoolean) : nullptr;
  }
  RefPtr<V8Value> CreateInt(int32_t value) override {
    JSGlobalContextRef context = CurrentContext();
    return context ? Made(context, JSValueMakeNumber(context, value), kJSTypeNumber) : nullptr;
  }
  RefPtr<V8Value> CreateString(const String& value) override {
    // Lone surrogates of a page's string become U+FFFD on the way.
    return FromUTF16(WellFormed(value));
  }
  RefPtr<V8Value> CreateStringUTF8(std::string_view utf8) override {
    JSGlobalContextRef context = CurrentContext();
    if (!context)
      return nullptr;
    // Bytes that are not UTF-8 read as UTF8ToUTF16 reads them. The UTF-16 is
    // only on its way into the engine, which copies it: it is written into a
    // buffer kept for the next string rather than a fresh one, zero-filled,
    // for each (answers of the page bridge come one after another, up to
    // megabytes each). Texts beyond the kept size (512 KiB of UTF-16) get a
    // buffer of their own.
    constexpr size_t kKeptUnits = 256 * 1024;
    static thread_local std::u16string kept;
    std::u16string own;
    std::u16string& buffer = utf8.size() <= kKeptUnits ? kept : own;
    if (buffer.size() < utf8.size())
      buffer.resize(utf8.size());
    JsString string(std::u16string_view(buffer.data(), base::UTF8ToUTF16(utf8, buffer.data())));
    return Made(context, JSValueMakeString(context, string.get()), kJSTypeString);
  }
  bool RegisterExtension(const String& extension_name, const String& javascript_code,
                         RefPtr<V8Handler> handler) override {
    for (const auto& extension : Extensions()) {
      if (extension.name == extension_name)
        return false;
    }
    Extension extension{extension_name, std::string(), {}, std::move(handler)};
    std::string body;
    SplitNatives(base::UTF16ToUTF8(javascript_code), &body, &extension.natives);
    std::string params;
    for (const auto& name : extension.natives)
      params += (params.empty() ? "" : ", ") + name;
    extension.wrapped_code = "(function(" + params + ") {\n" + body + "\n})";
    Extensions().push_back(std::move(extension));
    return true;
  }

 private:
  // A script string of well-formed UTF-16 in the current context. The
  // characters are copied as they are: no per-character conversion.
  static RefPtr<V8Value> FromUTF16(const String& text) {
    JSGlobalContextRef context = CurrentContext();
    if (!context)
      return nullptr;
    JsString string(text);
    return Made(context, JSValueMakeString(context, string.get()), kJSTypeString);
  }

  ContextLookup lookup_;
};

}  // namespace

RefPtr<V8Value> WrapValue(JSGlobalContextRef context, JSValueRef value) {
  return context && value ? std::make_shared<JsValue>(context, value) : nullptr;
}

void InstallScriptEngine(ContextLookup lookup) {
  static auto* script_engine = new JscScriptEngine(std::move(lookup));
  SetScriptEngine(script_engine);
}

void PushEnteredContext(JSGlobalContextRef context) { Entered().push_back(context); }

void PopEnteredContext(JSGlobalContextRef context) {
  auto& entered = Entered();
  for (auto it = entered.rbegin(); it != entered.rend(); ++it) {
    if (*it == context) {
      entered.erase(std::next(it).base());
      return;
    }
  }
}

void InstallExtensions(JSGlobalContextRef context) {
  for (const auto& extension : Extensions()) {
    JsString code(extension.wrapped_code);
    JsString source(std::string("extension:") + base::UTF16ToUTF8(extension.name));
    JSValueRef exception = nullptr;
    JSValueRef wrapper = JSEvaluateScript(context, code.get(), nullptr, source.get(), 1, &exception);
    if (exception || !wrapper || !JSValueIsObject(context, wrapper) ||
        !JSObjectIsFunction(context, const_cast<JSObjectRef>(wrapper)))
      continue;
    std::vector<JSValueRef> natives;
    for (const auto& name : extension.natives)
      natives.push_back(JSObjectMake(context, NativeClass(),
                                     new NativeBinding{extension.handler, base::UTF8ToUTF16(name)}));
    // Called with no receiver, the wrapper's "this" is the global object.
    exception = nullptr;
    JSObjectCallAsFunction(context, const_cast<JSObjectRef>(wrapper), nullptr, natives.size(), natives.data(),
                           &exception);
  }
}

}  // namespace engine::render
