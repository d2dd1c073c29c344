/*
 * Evaluates a script in the main frame that wraps window.open and listens for clicks and form
 * submissions. URLs aimed at another window go to a native function, which passes them to the view
 * as a message. That function's data is a heap-allocated weak reference to the page, owned by the
 * JavaScript function object and freed with it.
 */
#include "engine/render/popup_watcher.h"

#include <jsc/jsc.h>

#include "engine/webkit/engine_messages.h"

namespace engine::render {
namespace {

// The page, weakly: the script function may outlive it.
void OnMainFramePopup(const char* url, gpointer data) {
  // A successful get returns a strong reference, so the page stays alive during the send and is
  // unreferenced at the end.
  auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(static_cast<GWeakRef*>(data)));
  if (!page)
    return;
  if (url)
    webkit_web_page_send_message_to_view(
        page, webkit_user_message_new(webkit::kMainPopupMessage, g_variant_new("(s)", url)), nullptr, nullptr,
        nullptr);
  g_object_unref(page);
}

void FreePageRef(gpointer data) {
  auto* ref = static_cast<GWeakRef*>(data);
  g_weak_ref_clear(ref);
  delete ref;
}

// For example, open('a.html', '_self') reports nothing, while open('', 'x') reports about:blank.
// The listeners use the capture phase, so they run before handlers on the link or form itself.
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
  auto* page_ref = new GWeakRef;
  g_weak_ref_init(page_ref, page);
  JSCValue* report = jsc_value_new_function(context, nullptr, G_CALLBACK(OnMainFramePopup), page_ref, FreePageRef,
                                            G_TYPE_NONE, 1, G_TYPE_STRING);
  JSCValue* installer = jsc_context_evaluate(context, kPopupWatcher, -1);
  if (installer && jsc_value_is_function(installer)) {
    if (JSCValue* result = jsc_value_function_call(installer, JSC_TYPE_VALUE, report, G_TYPE_NONE))
      g_object_unref(result);
  }
  if (installer)
    g_object_unref(installer);
  // Drops only our own reference; the installed closures keep the function alive.
  g_object_unref(report);
  g_object_unref(context);
}

}  // namespace engine::render
