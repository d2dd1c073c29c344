#include "browser/runtime/client_app.h"
#include "engine/runtime.h"

namespace engine {

// The web-process extension gives every render process one of ours.
RefPtr<App> CreateRenderProcessApp() { return std::make_shared<comp::ClientApp>(); }

}  // namespace engine
