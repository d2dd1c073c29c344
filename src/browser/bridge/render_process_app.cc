#include "browser/bridge/cef_js_handler.h"
#include "browser/runtime/client_app.h"
#include "engine/runtime.h"

namespace engine {

// The web-process extension gives every render process one of ours, with
// the page bridge plugged in.
RefPtr<App> CreateRenderProcessApp() {
  comp::InstallRenderBridge();
  return std::make_shared<comp::ClientApp>();
}

}  // namespace engine
