// The page's full screen (the Fullscreen API). WebKit asks the view before an
// element goes full screen, once the page's own checks (the player's gesture,
// a frame's allowance) have passed, and tells it when the element leaves. The
// client's display handler decides: refused, the page's request fails;
// allowed, the client makes its window full screen while WebKit fills the
// view with the element.

#include "engine/webkit/webkit_browser.h"

namespace engine::webkit {

namespace {

// The client's own script world: the page's script cannot replace what runs
// there (its document.exitFullscreen is the engine's).
constexpr char kFullscreenWorld[] = "morvane-fullscreen";

}  // namespace

gboolean WebKitBrowser::OnEnterFullscreen(WebKitWebView*, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  DisplayHandler* display = self->closed_ ? nullptr : self->client_->GetDisplayHandler();
  const bool allowed = display && display->OnFullscreenModeChange(self->shared_from_this(), true);
  // TRUE stops WebKit here: the element does not go full screen and the
  // page's promise rejects. FALSE lets it fill the view.
  return allowed ? FALSE : TRUE;
}

gboolean WebKitBrowser::OnLeaveFullscreen(WebKitWebView*, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  if (DisplayHandler* display = self->closed_ ? nullptr : self->client_->GetDisplayHandler())
    display->OnFullscreenModeChange(self->shared_from_this(), false);
  // WebKit ends the element's full screen in any case.
  return FALSE;
}

void WebKitBrowser::ExitFullscreen(bool) {
  if (!view_ || closed_)
    return;
  // The page's own call, so that WebKit leaves as it does for the page:
  // the element goes back, fullscreenchange fires, leave-fullscreen follows.
  webkit_web_view_evaluate_javascript(
      view_.get(), "void (document.fullscreenElement && document.exitFullscreen().catch(function () {}))", -1,
      kFullscreenWorld, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace engine::webkit
