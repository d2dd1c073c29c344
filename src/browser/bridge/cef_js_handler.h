#pragma once
// comp::CefJSHandler, the native side of the page's bridge object: the two
// functions "call" and "register" that the bridge script (kBridgeScript) hands
// to NimCefWebInstance.call and NimCefWebInstance.register, and nothing else
// can reach. Every malformed call is answered with a script exception.
//
//   auto bridge = std::make_shared<comp::CefJSBridge>();
//   engine::RegisterExtension(comp::kBridgeExtensionName, comp::kBridgeScript,
//                             std::make_shared<comp::CefJSHandler>(bridge));

#include <memory>

#include "browser/bridge/cef_js_bridge.h"
#include "engine/v8.h"

namespace comp {

inline constexpr char16_t kBridgeExtensionName[] = u"v8/extern";
// Defines NimCefWebInstance in every script context; its functions call the
// extension's native "call" and "register".
extern const char16_t kBridgeScript[];

inline constexpr char16_t kInvalidArguments[] = u"Invalid arguments.";
inline constexpr char16_t kFailedToRegister[] = u"Failed to register function.";

class CefJSHandler : public engine::V8Handler {
 public:
  explicit CefJSHandler(std::shared_ptr<CefJSBridge> bridge) : bridge(std::move(bridge)) {}

  bool Execute(const engine::String& name, engine::RefPtr<engine::V8Value> object,
               const engine::V8ValueList& arguments, engine::RefPtr<engine::V8Value>& retval,
               engine::String& exception) override;

 private:
  std::shared_ptr<CefJSBridge> bridge;
};

// The render process's bridge: makes the registry and installs the extension
// through the process application's hooks. Called once before the engine
// starts in a render process; later calls change nothing.
void InstallRenderBridge();

}  // namespace comp
