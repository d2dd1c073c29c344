/*
 * Hands script work to the ScriptEngine installed in this process, kept in one atomic pointer. The
 * free functions and static factories load it once per call and give null or false when none is
 * set. The UTF-8 methods are defaults built on the UTF-16 virtuals, which an implementation may
 * override. An engine must be set before extensions are registered, as a registration without one
 * is dropped, not queued.
 */
#include "engine/v8.h"

#include <atomic>

#include "base/string_util.h"

namespace engine {

namespace {

// A function-local static exists from the first call on, whichever file's initialisers run first.
std::atomic<ScriptEngine*>& Installed() {
  static std::atomic<ScriptEngine*> script_engine{nullptr};
  return script_engine;
}

}  // namespace

ScriptEngine* GetScriptEngine() { return Installed().load(); }
void SetScriptEngine(ScriptEngine* script_engine) { Installed().store(script_engine); }

RefPtr<V8Context> GetCurrentV8Context() {
  ScriptEngine* script = GetScriptEngine();
  return script ? script->GetCurrentContext() : nullptr;
}

bool RegisterExtension(const String& extension_name, const String& javascript_code, RefPtr<V8Handler> handler) {
  ScriptEngine* script = GetScriptEngine();
  // A null handler is refused here, before the engine is asked.
  return script && handler && script->RegisterExtension(extension_name, javascript_code, std::move(handler));
}

RefPtr<V8Value> V8Value::CreateUndefined() {
  ScriptEngine* script = GetScriptEngine();
  return script ? script->CreateUndefined() : nullptr;
}

RefPtr<V8Value> V8Value::CreateNull() {
  ScriptEngine* script = GetScriptEngine();
  return script ? script->CreateNull() : nullptr;
}

RefPtr<V8Value> V8Value::CreateBool(bool value) {
  ScriptEngine* script = GetScriptEngine();
  return script ? script->CreateBool(value) : nullptr;
}

RefPtr<V8Value> V8Value::CreateInt(int32_t value) {
  ScriptEngine* script = GetScriptEngine();
  return script ? script->CreateInt(value) : nullptr;
}

RefPtr<V8Value> V8Value::CreateString(const String& value) {
  ScriptEngine* script = GetScriptEngine();
  return script ? script->CreateString(value) : nullptr;
}

RefPtr<V8Value> V8Value::CreateStringUTF8(std::string_view utf8) {
  ScriptEngine* script = GetScriptEngine();
  return script ? script->CreateStringUTF8(utf8) : nullptr;
}

std::string V8Value::GetStringValueUTF8() const { return base::UTF16ToUTF8(GetStringValue()); }

std::string V8Value::GetStringValueAsJsonUTF8() const {
  // The type test keeps an empty string, whose literal is two quotes, apart from a value that is
  // no string.
  return IsString() ? base::UTF16ToJsonStringUTF8(GetStringValue()) : std::string();
}

RefPtr<V8Value> ScriptEngine::CreateStringUTF8(std::string_view utf8) { return CreateString(base::UTF8ToUTF16(utf8)); }

}  // namespace engine
