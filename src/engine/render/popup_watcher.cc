/*
 * Injects a script into the main frame that wraps window.open and listens for clicks and submits.
 * URLs aimed at another window go through a native callback, which messages them to the view.
 */
#include "engine/render/popup_watcher.h"

#include <jsc/jsc.h>

#include "engine/render/page_script.h"
#include "engine/webkit/engine_messages.h"

namespace engine::render {
namespace {

// The page, weakly: the script function may outlive it.
void OnMainFramePopup(const char* url, gpointer data) {
  WebKitWebPage* page = PageOfRef(data);
  if (!page)
    return;
  if (url)
    SendUrlToView(page, webkit::kMainPopupMessage, url);
  // Gives back the reference PageOfRef took for this call.
  g_object_unref(page);
}

// Reports before calling the real window.open. A missing target or 'game' counts as another
// window, '_self' in any letter case does not. An empty URL becomes about:blank, because resolving
// '' would yield the base URL.
constexpr char kPopupWatcher[] = R"JS(
(function(report) {
  function absolute(url) {
    try { return String(new URL(url === undefined || url === null ? '' : String(url), document.baseURI)); }
    catch (e) { return ''; }
  }
  function other(target) { return !!target && !/^_(self|top|parent)$/i.test(target); }
  var open = window.open;
  window.open = function(url, target) {
    if (target === undefined || other(String(target))) report(url === undefined || url === '' ? 'about:blank' : absolute(url));
    return open.apply(this, arguments);
  };
  document.addEventListener('click', function(e) {
    var link = e.target && e.target.closest ? e.target.closest('a[target], area[target]') : null;
    if (link && link.href && other(link.target)) report(link.href);
  }, true);
  document.addEventListener('submit', function(e) {
    var form = e.target;
    if (form && other(form.target)) report(absolute(form.action));
  }, true);
})
)JS";

}  // namespace

void InstallPopupWatcher(WebKitWebPage* page, WebKitFrame* main_frame) {
  JSCContext* context = webkit_frame_get_js_context(main_frame);
  if (!context)
    return;
  // FreePageRef is the function's destroy notify, so the page reference lasts as long as the
  // function.
  JSCValue* report = jsc_value_new_function(context, nullptr, G_CALLBACK(OnMainFramePopup), NewPageRef(page),
                                            FreePageRef, G_TYPE_NONE, 1, G_TYPE_STRING);
  RunInstaller(context, kPopupWatcher, report);
  g_object_unref(report);
  g_object_unref(context);
}

}  // namespace engine::render
