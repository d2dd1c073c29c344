#include "engine/render/navigation_watcher.h"

#include <jsc/jsc.h>

#include "engine/render/held_requests.h"
#include "engine/render/page_script.h"
#include "engine/webkit/engine_messages.h"

namespace engine::render {

WebKitScriptWorld* NavigationWorld() {
  static WebKitScriptWorld* world = webkit_script_world_new();
  return world;
}

namespace {

// The page, weakly: the script function may outlive it.
void OnMainFrameNavigate(const char* url, gboolean same_document, gpointer data) {
  WebKitWebPage* page = PageOfRef(data);
  if (!page)
    return;
  // A held URL, and every load of a new document: one of these may be
  // redirected to a held URL on its way.
  if (url && (!same_document || PageHoldsUrl(webkit_web_page_get_id(page), url)))
    SendUrlToView(page, webkit::kMainNavigationMessage, url);
  g_object_unref(page);
}

// The first listener of the event: the page's own ones come after it.
constexpr char kNavigationWatcher[] = R"JS(
(function(report) {
  var navigation = window.navigation;
  if (!navigation || typeof navigation.addEventListener !== 'function') return;
  navigation.addEventListener('navigate', function(e) {
    var destination = e.destination;
    if (destination && destination.url) report(String(destination.url), !!destination.sameDocument);
  });
})
)JS";

}  // namespace

void InstallNavigationWatcher(WebKitWebPage* page, WebKitFrame* main_frame) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(main_frame, NavigationWorld());
  if (!context)
    return;
  JSCValue* report = jsc_value_new_function(context, nullptr, G_CALLBACK(OnMainFrameNavigate), NewPageRef(page),
                                            FreePageRef, G_TYPE_NONE, 2, G_TYPE_STRING, G_TYPE_BOOLEAN);
  RunInstaller(context, kNavigationWatcher, report);
  g_object_unref(report);
  g_object_unref(context);
}

}  // namespace engine::render
