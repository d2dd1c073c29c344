#include "engine/render/page_script.h"

namespace engine::render {

GWeakRef* NewPageRef(WebKitWebPage* page) {
  auto* ref = new GWeakRef;
  g_weak_ref_init(ref, page);
  return ref;
}

void FreePageRef(gpointer data) {
  auto* ref = static_cast<GWeakRef*>(data);
  g_weak_ref_clear(ref);
  delete ref;
}

WebKitWebPage* PageOfRef(gpointer ref) {
  return static_cast<WebKitWebPage*>(g_weak_ref_get(static_cast<GWeakRef*>(ref)));
}

void SendUrlToView(WebKitWebPage* page, const char* name, const char* url) {
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(name, g_variant_new("(s)", url)), nullptr,
                                       nullptr, nullptr);
}

void RunInstaller(JSCContext* context, const char* installer, JSCValue* report) {
  JSCValue* function = jsc_context_evaluate(context, installer, -1);
  if (function && jsc_value_is_function(function)) {
    if (JSCValue* result = jsc_value_function_call(function, JSC_TYPE_VALUE, report, G_TYPE_NONE))
      g_object_unref(result);
  }
  if (function)
    g_object_unref(function);
}

}  // namespace engine::render
