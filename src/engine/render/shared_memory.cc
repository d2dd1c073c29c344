#include "engine/render/shared_memory.h"

#include <jsc/jsc.h>
#include <unistd.h>

#include "engine/webkit/engine_messages.h"

namespace engine::render {

namespace {

bool& SharedMemoryOn() {
  static bool on = false;
  return on;
}

}  // namespace

bool StartSharedMemory(GVariant* init_data) {
  gboolean isolated = FALSE;
  if (init_data && g_variant_is_of_type(init_data, G_VARIANT_TYPE(engine::webkit::kExtensionStartData)))
    g_variant_get_child(init_data, 2, "b", &isolated);
  if (isolated)
    SharedMemoryOn() = jsc_options_set_boolean("useSharedArrayBuffer", TRUE);
  return SharedMemoryOn();
}

void CheckIsolated(WebKitFrame* frame) {
  if (!SharedMemoryOn())
    return;
  JSCContext* context = webkit_frame_get_js_context(frame);
  JSCValue* value = jsc_context_evaluate(context, "self.crossOriginIsolated === true", -1);
  const bool isolated = jsc_value_to_boolean(value);
  g_object_unref(value);
  g_object_unref(context);
  // The option cannot be taken back, and removing the global would leave
  // shared memory in reach (a shared WebAssembly.Memory's buffer): the
  // process ends before the document's first script, and the view loads it
  // again in a process without shared memory.
  if (!isolated)
    _exit(1);
}

}  // namespace engine::render
