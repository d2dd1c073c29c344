// The page's full screen (the Fullscreen API). Whether a page may ask at all
// is the view's setting; WebKit checks it, and the player's gesture, in the
// page's process. A request that passes fills the view with the element, and
// the client's display handler makes its window full screen; the view never
// changes its top-level window itself.

#include "engine/webkit/webkit_browser.h"

#include "engine/runtime.h"

namespace engine::webkit {

namespace {

// The client's own script world: the page's script cannot replace what runs
// there (its document.exitFullscreen is the engine's).
constexpr char kFullscreenWorld[] = "morvane-fullscreen";

// With full screen turned off WebKit drops the Fullscreen API from pages
// altogether; pages written for browsers expect it to be there and refuse,
// as for a frame that may not go full screen: the promise rejects.
constexpr char kRefusedFullscreenScript[] = R"JS((function () {
  if (typeof Element === 'undefined' || Element.prototype.requestFullscreen) return;
  function refused() { return Promise.reject(new TypeError('Full screen is not allowed in this window.')); }
  Object.defineProperty(Element.prototype, 'requestFullscreen', {value: refused, writable: true, configurable: true});
  Object.defineProperty(Document.prototype, 'exitFullscreen', {value: refused, writable: true, configurable: true});
  Object.defineProperty(Document.prototype, 'fullscreenEnabled', {get: function () { return false; }, configurable: true});
  Object.defineProperty(Document.prototype, 'fullscreenElement', {get: function () { return null; }, configurable: true});
})();)JS";
constexpr char kRefusedScriptKey[] = "engine-fullscreen-refused-script";

}  // namespace

gboolean WebKitBrowser::OnEnterFullscreen(WebKitWebView*, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  DisplayHandler* display = self->closed_ ? nullptr : self->client_->GetDisplayHandler();
  if (!display || !display->OnFullscreenModeChange(self->shared_from_this(), true)) {
    // Not taken: the element goes back as soon as it is full screen.
    std::weak_ptr<WebKitBrowser> weak = self->weak_from_this();
    PostTask(ThreadId::kUI, [weak] {
      if (auto browser = weak.lock())
        browser->ExitFullscreen(false);
    });
  }
  // Handled here: WebKit leaves the top-level window alone.
  return TRUE;
}

gboolean WebKitBrowser::OnLeaveFullscreen(WebKitWebView*, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  if (DisplayHandler* display = self->closed_ ? nullptr : self->client_->GetDisplayHandler())
    display->OnFullscreenModeChange(self->shared_from_this(), false);
  return TRUE;
}

void WebKitBrowser::ExitFullscreen(bool) {
  if (!view_ || closed_)
    return;
  // The page's own call, so that WebKit leaves as it does for the page: the
  // element goes back, fullscreenchange fires, leave-fullscreen follows.
  webkit_web_view_evaluate_javascript(
      view_.get(), "void (document.fullscreenElement && document.exitFullscreen().catch(function () {}))", -1,
      kFullscreenWorld, nullptr, nullptr, nullptr, nullptr);
}

void WebKitBrowser::SetFullscreenAllowed(bool allowed) {
  if (!view_ || closed_)
    return;
  WebKitWebView* view = view_.get();
  webkit_settings_set_enable_fullscreen(webkit_web_view_get_settings(view), allowed ? TRUE : FALSE);
  // Documents loaded from now on get the refusing API, or the engine's own again.
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  auto* refused = static_cast<WebKitUserScript*>(g_object_get_data(G_OBJECT(view), kRefusedScriptKey));
  if (!allowed && !refused) {
    refused = webkit_user_script_new(kRefusedFullscreenScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, refused);
    g_object_set_data_full(G_OBJECT(view), kRefusedScriptKey, refused,
                           reinterpret_cast<GDestroyNotify>(webkit_user_script_unref));
  } else if (allowed && refused) {
    webkit_user_content_manager_remove_script(content, refused);
    g_object_set_data(G_OBJECT(view), kRefusedScriptKey, nullptr);
  }
}

}  // namespace engine::webkit
