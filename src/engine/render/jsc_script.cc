#include "engine/render/jsc_script.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/string_util.h"
#include "engine/webkit/gobject_ptr.h"

namespace engine::render {

namespace {

using webkit::GCharPtr;
using webkit::GObjectPtr;

std::string U8(const String& text) { return base::UTF16ToUTF8(text); }

std::vector<JSCContext*>& Entered() {
  static auto* entered = new std::vector<JSCContext*>();
  return *entered;
}

// The context a new value or a call belongs to: the running script's, else
// the innermost entered one.
JSCContext* CurrentJSCContext() {
  if (JSCContext* running = jsc_context_get_current())
    return running;
  return Entered().empty() ? nullptr : Entered().back();
}

class JscValue : public V8Value {
 public:
  explicit JscValue(JSCValue* value) : value_(GObjectPtr<JSCValue>::Ref(value)) {}

  bool IsValid() const override { return static_cast<bool>(value_); }
  bool IsUndefined() const override { return jsc_value_is_undefined(v()); }
  bool IsNull() const override { return jsc_value_is_null(v()); }
  bool IsBool() const override { return jsc_value_is_boolean(v()); }
  bool IsInt() const override {
    if (!jsc_value_is_number(v()))
      return false;
    const double d = jsc_value_to_double(v());
    return std::isfinite(d) && d == std::trunc(d) && d >= std::numeric_limits<int32_t>::min() &&
           d <= std::numeric_limits<int32_t>::max();
  }
  bool IsDouble() const override { return jsc_value_is_number(v()); }
  bool IsString() const override { return jsc_value_is_string(v()); }
  bool IsObject() const override { return jsc_value_is_object(v()); }
  bool IsArray() const override { return jsc_value_is_array(v()); }
  bool IsFunction() const override { return jsc_value_is_function(v()); }
  bool IsSame(const RefPtr<V8Value>& that) const override {
    auto* other = dynamic_cast<JscValue*>(that.get());
    return other && other->v() == v();
  }
  bool GetBoolValue() const override { return jsc_value_to_boolean(v()); }
  int32_t GetIntValue() const override { return jsc_value_to_int32(v()); }
  double GetDoubleValue() const override { return jsc_value_to_double(v()); }
  String GetStringValue() const override {
    if (!IsString())
      return String();
    GCharPtr text(jsc_value_to_string(v()));
    return text.get() ? base::UTF8ToUTF16(text.get()) : String();
  }
  std::string GetStringValueUTF8() const override {
    if (!IsString())
      return std::string();
    GCharPtr text(jsc_value_to_string(v()));
    if (!text.get())
      return std::string();
    // What JavaScriptCore gives is used as it is when well-formed; anything
    // else is read and written back as GetStringValue would have it.
    std::string utf8(text.get());
    if (!base::IsValidUTF8(utf8))
      utf8 = base::UTF16ToUTF8(base::UTF8ToUTF16(utf8));
    return utf8;
  }

  RefPtr<V8Value> GetValue(const String& key) override {
    if (!IsObject())
      return nullptr;
    JSCContext* context = jsc_value_get_context(v());
    auto value = GObjectPtr<JSCValue>::Adopt(jsc_value_object_get_property(v(), U8(key).c_str()));
    // A getter that throws gives nothing, and the page never sees the throw.
    if (jsc_context_get_exception(context)) {
      jsc_context_clear_exception(context);
      return nullptr;
    }
    return value ? WrapValue(value.get()) : nullptr;
  }

  bool SetValue(const String& key, RefPtr<V8Value> value) override {
    auto* wrapped = dynamic_cast<JscValue*>(value.get());
    if (!IsObject() || !wrapped)
      return false;
    JSCContext* context = jsc_value_get_context(v());
    jsc_value_object_set_property(v(), U8(key).c_str(), wrapped->v());
    if (jsc_context_get_exception(context)) {
      jsc_context_clear_exception(context);
      return false;
    }
    return true;
  }

  RefPtr<V8Value> ExecuteFunction(RefPtr<V8Value> receiver, const V8ValueList& arguments) override {
    if (!IsFunction())
      return nullptr;
    JSCContext* context = jsc_value_get_context(v());
    std::vector<JSCValue*> params;
    GObjectPtr<JSCValue> apply;
    JSCValue* target = v();
    // With a receiver the call goes through a helper that applies it.
    if (auto* self = dynamic_cast<JscValue*>(receiver.get())) {
      apply = GObjectPtr<JSCValue>::Adopt(jsc_context_evaluate(
          context, "(function(f, t) { return f.apply(t, Array.prototype.slice.call(arguments, 2)); })", -1));
      if (!apply || !jsc_value_is_function(apply.get())) {
        jsc_context_clear_exception(context);
        return nullptr;
      }
      target = apply.get();
      params.push_back(v());
      params.push_back(self->v());
    }
    std::vector<GObjectPtr<JSCValue>> undefined_args;
    for (const auto& argument : arguments) {
      auto* wrapped = dynamic_cast<JscValue*>(argument.get());
      if (wrapped) {
        params.push_back(wrapped->v());
      } else {
        undefined_args.push_back(GObjectPtr<JSCValue>::Adopt(jsc_value_new_undefined(context)));
        params.push_back(undefined_args.back().get());
      }
    }
    auto result = GObjectPtr<JSCValue>::Adopt(
        jsc_value_function_callv(target, static_cast<guint>(params.size()), params.data()));
    // What the page's function throws stays with the page: the caller gets
    // no value, and the exception goes no further.
    if (jsc_context_get_exception(context)) {
      jsc_context_clear_exception(context);
      return nullptr;
    }
    return result ? WrapValue(result.get()) : nullptr;
  }

  JSCValue* v() const { return value_.get(); }

 private:
  GObjectPtr<JSCValue> value_;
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

struct NativeBinding {
  RefPtr<V8Handler> handler;
  String name;
};

JSCValue* RunNative(GPtrArray* args, gpointer data) {
  auto* binding = static_cast<NativeBinding*>(data);
  JSCContext* context = jsc_context_get_current();
  V8ValueList arguments;
  for (guint i = 0; args && i < args->len; ++i)
    arguments.push_back(WrapValue(static_cast<JSCValue*>(g_ptr_array_index(args, i))));
  RefPtr<V8Value> retval;
  String exception;
  binding->handler->Execute(binding->name, nullptr, arguments, retval, exception);
  if (!exception.empty() && context)
    jsc_context_throw(context, U8(exception).c_str());
  if (auto* value = dynamic_cast<JscValue*>(retval.get()))
    return static_cast<JSCValue*>(g_object_ref(value->v()));
  return context ? jsc_value_new_undefined(context) : nullptr;
}

class JscScriptEngine : public ScriptEngine {
 public:
  explicit JscScriptEngine(ContextLookup lookup) : lookup_(std::move(lookup)) {}

  RefPtr<V8Context> GetCurrentContext() override {
    JSCContext* context = CurrentJSCContext();
    return context && lookup_ ? lookup_(context) : nullptr;
  }
  RefPtr<V8Value> CreateUndefined() override { return Make(jsc_value_new_undefined); }
  RefPtr<V8Value> CreateNull() override { return Make(jsc_value_new_null); }
  RefPtr<V8Value> CreateBool(bool value) override {
    JSCContext* context = CurrentJSCContext();
    return context ? Adopt(jsc_value_new_boolean(context, value)) : nullptr;
  }
  RefPtr<V8Value> CreateInt(int32_t value) override {
    JSCContext* context = CurrentJSCContext();
    return context ? Adopt(jsc_value_new_number(context, value)) : nullptr;
  }
  RefPtr<V8Value> CreateString(const String& value) override {
    // Lone surrogates of a page's string become U+FFFD on the way.
    return FromUTF8(U8(value));
  }
  RefPtr<V8Value> CreateStringUTF8(const std::string& utf8) override {
    if (!base::IsValidUTF8(utf8))
      return CreateString(base::UTF8ToUTF16(utf8));
    return FromUTF8(utf8);
  }
  bool RegisterExtension(const String& extension_name, const String& javascript_code,
                         RefPtr<V8Handler> handler) override {
    for (const auto& extension : Extensions()) {
      if (extension.name == extension_name)
        return false;
    }
    Extension extension{extension_name, std::string(), {}, std::move(handler)};
    std::string body;
    SplitNatives(U8(javascript_code), &body, &extension.natives);
    std::string params;
    for (const auto& name : extension.natives)
      params += (params.empty() ? "" : ", ") + name;
    extension.wrapped_code = "(function(" + params + ") {\n" + body + "\n})";
    Extensions().push_back(std::move(extension));
    return true;
  }

 private:
  // A script string of well-formed UTF-8 in the current context.
  static RefPtr<V8Value> FromUTF8(const std::string& utf8) {
    JSCContext* context = CurrentJSCContext();
    if (!context)
      return nullptr;
    // JavaScriptCore copies the text at once: the bytes need not outlive the call.
    GBytes* bytes = g_bytes_new_static(utf8.data(), utf8.size());
    auto result = Adopt(jsc_value_new_string_from_bytes(context, bytes));
    g_bytes_unref(bytes);
    return result;
  }
  static RefPtr<V8Value> Adopt(JSCValue* value) {
    if (!value)
      return nullptr;
    auto result = WrapValue(value);
    g_object_unref(value);
    return result;
  }
  static RefPtr<V8Value> Make(JSCValue* (*make)(JSCContext*)) {
    JSCContext* context = CurrentJSCContext();
    return context ? Adopt(make(context)) : nullptr;
  }

  ContextLookup lookup_;
};

}  // namespace

RefPtr<V8Value> WrapValue(JSCValue* value) { return value ? std::make_shared<JscValue>(value) : nullptr; }

void InstallScriptEngine(ContextLookup lookup) {
  static auto* script_engine = new JscScriptEngine(std::move(lookup));
  SetScriptEngine(script_engine);
}

void PushEnteredContext(JSCContext* context) { Entered().push_back(context); }

void PopEnteredContext(JSCContext* context) {
  auto& entered = Entered();
  for (auto it = entered.rbegin(); it != entered.rend(); ++it) {
    if (*it == context) {
      entered.erase(std::next(it).base());
      return;
    }
  }
}

void InstallExtensions(JSCContext* context) {
  for (const auto& extension : Extensions()) {
    auto wrapper = GObjectPtr<JSCValue>::Adopt(
        jsc_context_evaluate_with_source_uri(context, extension.wrapped_code.c_str(), -1,
                                             ("extension:" + U8(extension.name)).c_str(), 1));
    if (jsc_context_get_exception(context) || !wrapper || !jsc_value_is_function(wrapper.get())) {
      jsc_context_clear_exception(context);
      continue;
    }
    std::vector<GObjectPtr<JSCValue>> natives;
    std::vector<JSCValue*> params;
    for (const auto& name : extension.natives) {
      auto* binding = new NativeBinding{extension.handler, base::UTF8ToUTF16(name)};
      natives.push_back(GObjectPtr<JSCValue>::Adopt(jsc_value_new_function_variadic(
          context, name.c_str(), G_CALLBACK(RunNative), binding,
          [](gpointer data) { delete static_cast<NativeBinding*>(data); }, JSC_TYPE_VALUE)));
      params.push_back(natives.back().get());
    }
    // Called with no receiver, the wrapper's "this" is the global object.
    auto result = GObjectPtr<JSCValue>::Adopt(
        jsc_value_function_callv(wrapper.get(), static_cast<guint>(params.size()), params.data()));
    if (jsc_context_get_exception(context))
      jsc_context_clear_exception(context);
  }
}

}  // namespace engine::render
