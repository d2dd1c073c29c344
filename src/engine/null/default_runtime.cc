#include "engine/runtime.h"

namespace engine {

// Headless builds have no engine: every operation fails quietly.
Runtime* CreateDefaultRuntime() { return nullptr; }

}  // namespace engine
