#pragma once
// Script values, script handlers and script extensions of a render process.
//
// A V8Value is a reference to one value of a page's script (it keeps the value
// alive while held). Values are made and called only inside a script context:
// within a native handler's Execute (the calling context), or between a
// context's Enter and Exit.
//
//   class Handler : public engine::V8Handler {
//     bool Execute(const String& name, RefPtr<V8Value>, const V8ValueList& args,
//                  RefPtr<V8Value>& retval, String& exception) override { ... }
//   };
//   engine::RegisterExtension(u"v8/extern",
//       u"var Api = {}; (function() { Api.f = function(x) { native function f(); return f(x); }; })();",
//       std::make_shared<Handler>());
//
// An extension's script runs in every new script context of every frame,
// before the page's own scripts; the functions it declares with
// "native function NAME();" reach the handler and are visible only to the
// extension's own script.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app.h"
#include "engine/types.h"

namespace engine {

class V8Value;
using V8ValueList = std::vector<RefPtr<V8Value>>;

class V8Value {
 public:
  virtual ~V8Value() = default;
  virtual bool IsValid() const = 0;
  virtual bool IsUndefined() const = 0;
  virtual bool IsNull() const = 0;
  virtual bool IsBool() const = 0;
  virtual bool IsInt() const = 0;
  virtual bool IsDouble() const = 0;
  virtual bool IsString() const = 0;
  // Objects include arrays and functions.
  virtual bool IsObject() const = 0;
  virtual bool IsArray() const = 0;
  virtual bool IsFunction() const = 0;
  virtual bool IsSame(const RefPtr<V8Value>& that) const = 0;

  virtual bool GetBoolValue() const = 0;
  virtual int32_t GetIntValue() const = 0;
  virtual double GetDoubleValue() const = 0;
  // The text of a string value; empty for other values.
  virtual String GetStringValue() const = 0;
  // The same text as UTF-8 (unpaired surrogates as U+FFFD), for payloads that
  // leave the process as UTF-8 anyway.
  virtual std::string GetStringValueUTF8() const;
  // A string value as the JSON string literal JSON.stringify writes for it,
  // in UTF-8 (unpaired surrogates escaped); empty for other values.
  virtual std::string GetStringValueAsJsonUTF8() const;

  // An object's property, or null.
  virtual RefPtr<V8Value> GetValue(const String& key) = 0;
  virtual bool SetValue(const String& key, RefPtr<V8Value> value) = 0;
  // Calls a function with receiver (null: none) and the arguments. Null when
  // the call threw: the exception is then swallowed and never reaches the
  // page's caller.
  virtual RefPtr<V8Value> ExecuteFunction(RefPtr<V8Value> receiver, const V8ValueList& arguments) = 0;

  // New values in the current context; null outside a context.
  static RefPtr<V8Value> CreateUndefined();
  static RefPtr<V8Value> CreateNull();
  static RefPtr<V8Value> CreateBool(bool value);
  static RefPtr<V8Value> CreateInt(int32_t value);
  static RefPtr<V8Value> CreateString(const String& value);
  // From UTF-8 text; bytes that are not UTF-8 read as base::UTF8ToUTF16 reads them.
  static RefPtr<V8Value> CreateStringUTF8(std::string_view utf8);
};

class V8Handler {
 public:
  virtual ~V8Handler() = default;
  // A native function of an extension was called. True: handled (retval, if
  // set, is the script's result); with exception set, the script sees an
  // Error with that message.
  virtual bool Execute(const String& name, RefPtr<V8Value> object, const V8ValueList& arguments,
                       RefPtr<V8Value>& retval, String& exception) = 0;
};

// What the render runtime offers for script work (installed by the
// web-process extension, or by a test's fake).
class ScriptEngine {
 public:
  virtual ~ScriptEngine() = default;
  // The context of the script running now, else the innermost entered one.
  virtual RefPtr<V8Context> GetCurrentContext() = 0;
  virtual RefPtr<V8Value> CreateUndefined() = 0;
  virtual RefPtr<V8Value> CreateNull() = 0;
  virtual RefPtr<V8Value> CreateBool(bool value) = 0;
  virtual RefPtr<V8Value> CreateInt(int32_t value) = 0;
  virtual RefPtr<V8Value> CreateString(const String& value) = 0;
  virtual RefPtr<V8Value> CreateStringUTF8(std::string_view utf8);
  virtual bool RegisterExtension(const String& extension_name, const String& javascript_code,
                                 RefPtr<V8Handler> handler) = 0;
};

// The installed script engine (not owned), or null outside a render process.
ScriptEngine* GetScriptEngine();
void SetScriptEngine(ScriptEngine* script_engine);

// The current script context, or null.
RefPtr<V8Context> GetCurrentV8Context();
// Registers an extension for every later script context. False when there is
// no script engine or the name is taken.
bool RegisterExtension(const String& extension_name, const String& javascript_code, RefPtr<V8Handler> handler);

}  // namespace engine
