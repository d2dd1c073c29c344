#include "browser/bridge/cef_js_handler.h"

#include "base/string_util.h"
#include "browser/runtime/client_app.h"

namespace comp {

namespace {

bool IsString(const engine::V8ValueList& arguments, size_t index) {
  return index < arguments.size() && arguments[index] && arguments[index]->IsString();
}

bool IsFunction(const engine::V8ValueList& arguments, size_t index) {
  return index < arguments.size() && arguments[index] && arguments[index]->IsFunction();
}

}  // namespace

// Top-level declarations of an extension script stay in its own scope, so the
// object is put on the global object explicitly.
//
// deliver hands an answer to the page's callback: the page's JSON.parse of the
// result text as it is when the answer comes (undefined when there is none or
// it throws), then the callback, both called as native code would call them
// (with the global object as "this", what they throw going no further). It
// goes with each call, so the answer costs one call into the page's script
// instead of a dozen lookups and calls from native code. Reflect.apply, the
// built-in JSON.parse and JSON.stringify and the global object are taken
// before any script of the page runs. A plain answer (a JSON string without
// escapes) comes as the string's value; while JSON.parse is the built-in one
// that value is the result as it stands, otherwise the page's parse gets the
// quoted text.
//
// A call's parameters are the page's JSON.stringify of them. While that is
// the built-in one, a string goes to native code as it is, marked to be
// written as its JSON literal while it is read (one pass, instead of a second
// string of its size for the collector to free).
const char16_t kBridgeScript[] = uR"JS(
var NimCefWebInstance = {};
(function(global, apply, builtinParse, builtinStringify) {
  function deliver(callback, hasError, text, plain) {
    var result;
    try {
      var json = global.JSON;
      var parse = (typeof json === 'object' && json !== null) || typeof json === 'function' ? json.parse : undefined;
      if (plain && parse === builtinParse)
        result = text;
      else if (typeof parse === 'function')
        result = apply(parse, global, [plain ? '"' + text + '"' : text]);
    } catch (e) {
      result = undefined;
    }
    try {
      apply(callback, global, [hasError, result]);
    } catch (e) {
    }
  }
  NimCefWebInstance.call = function(functionName, arg1, arg2) {
    if (typeof arg1 === 'function') {
      native function call();
      return call(functionName, arg1, deliver);
    } else if (typeof arg1 === 'string' && JSON.stringify === builtinStringify) {
      return call(functionName, arg1, arg2, deliver, true);
    } else {
      var value = JSON.stringify(arg1);
      return call(functionName, value, arg2, deliver);
    }
  };
  NimCefWebInstance.register = function(functionName, callback) {
    native function register();
    return register(functionName, callback);
  };
})(this, Reflect.apply, JSON.parse, JSON.stringify);
this.NimCefWebInstance = NimCefWebInstance;
)JS";

bool CefJSHandler::Execute(const engine::String& name, engine::RefPtr<engine::V8Value>,
                           const engine::V8ValueList& arguments, engine::RefPtr<engine::V8Value>&,
                           engine::String& exception) {
  if (arguments.size() < 2) {
    exception = kInvalidArguments;
    return false;
  }
  if (name == u"call") {
    // The parameters stay UTF-8 from the page's string to the message.
    engine::RefPtr<engine::V8Value> params_value, callback;
    size_t next = 0;
    if (IsString(arguments, 0) && IsFunction(arguments, 1)) {
      callback = arguments[1];
      next = 2;
    } else if (IsString(arguments, 0) && IsString(arguments, 1) && IsFunction(arguments, 2)) {
      params_value = arguments[1];
      callback = arguments[2];
      next = 3;
    } else {
      exception = kInvalidArguments;
      return false;
    }
    // The bridge script's deliver function follows the page's arguments,
    // then whether the parameters are a string still to be written as JSON.
    engine::RefPtr<engine::V8Value> deliver = IsFunction(arguments, next) ? arguments[next] : nullptr;
    const bool as_json = deliver && next + 1 < arguments.size() && arguments[next + 1] &&
                         arguments[next + 1]->IsBool() && arguments[next + 1]->GetBoolValue();
    std::string params = !params_value ? "{}"
                         : as_json     ? params_value->GetStringValueAsJsonUTF8()
                                       : params_value->GetStringValueUTF8();
    const engine::String function_name = arguments[0]->GetStringValue();
    if (!bridge || !bridge->CallNativeFunction(function_name, std::move(params), callback, deliver)) {
      exception = u"Failed to call function " + function_name + u".";
      return false;
    }
    return true;
  }
  if (name == u"register") {
    if (!IsString(arguments, 0) || !IsFunction(arguments, 1)) {
      exception = kInvalidArguments;
      return false;
    }
    if (!bridge || !bridge->RegisterPageFunction(arguments[0]->GetStringValue(), arguments[1], false)) {
      exception = kFailedToRegister;
      return false;
    }
    return true;
  }
  return false;
}

void InstallRenderBridge() {
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  ClientApp::SetRenderBridgeFactory([] { return std::make_shared<CefJSBridge>(); });
  ClientApp::SetBridgeExtensionInstaller([](std::shared_ptr<RenderBridge> registry) {
    auto bridge = std::dynamic_pointer_cast<CefJSBridge>(registry);
    if (bridge)
      engine::RegisterExtension(kBridgeExtensionName, kBridgeScript, std::make_shared<CefJSHandler>(bridge));
  });
}

}  // namespace comp
