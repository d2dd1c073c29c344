#pragma once
// The render-side bridge registry as the process application sees it: the
// operations it calls when a script context goes away and when the browser
// process answers or calls the page. The page bridge implements it and installs
// its script extension through ClientApp's hooks.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/app.h"

namespace comp {

class RenderBridge {
 public:
  virtual ~RenderBridge() = default;
  // The result is the UTF-8 it arrives in (no conversion or copy on the way
  // to the page's script).
  virtual bool RunPageCallback(int callback_id, bool has_error, std::string_view result) = 0;
  virtual bool CallPageFunction(const engine::String& name, const engine::String& params,
                                engine::RefPtr<engine::Frame> frame, int callback_id) = 0;
  virtual void DropPageCallbacksOfFrame(engine::RefPtr<engine::Frame> frame) = 0;
  virtual void UnregisterPageFunctionsOfFrame(engine::RefPtr<engine::Frame> frame) = 0;
};

// Makes the render-side registry of a render process.
using RenderBridgeFactory = std::function<std::shared_ptr<RenderBridge>()>;
// Registers the bridge's script extension, backed by the given registry.
using BridgeExtensionInstaller = std::function<void(std::shared_ptr<RenderBridge>)>;

}  // namespace comp
