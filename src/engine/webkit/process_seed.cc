#include "engine/webkit/process_seed.h"

#include <utility>

namespace engine::webkit {

void ProcessSeed::Start(WebKitWebContext* context) {
  Release();
  seed_ = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_context(context)));
  webkit_web_view_load_uri(seed_, "about:blank");
}

WebKitWebView* ProcessSeed::TakeView() {
  if (!seed_)
    return nullptr;
  // Only the process is shared: the new view has its own settings and user
  // content, as a view made with the context has.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", seed_, nullptr));
  Release();
  return view;
}

void ProcessSeed::Release() {
  if (!seed_)
    return;
  // Its page closes; the process stays while a related view's page uses it.
  g_object_unref(std::exchange(seed_, nullptr));
}

}  // namespace engine::webkit
