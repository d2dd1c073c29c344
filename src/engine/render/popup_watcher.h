#pragma once
// Tells the view which new windows the main frame itself asks for. The view
// sees a page's request for a window without the frame it came from; the
// main frame's window.open, and its clicks on links and forms aimed at
// another window, are reported here first, by URL, so the view can tell a
// window the page wants from one a frame of another site wants.

#include <webkit2/webkit-web-extension.h>

namespace engine::render {

// For the main frame's page world, before the page's own script runs.
void InstallPopupWatcher(WebKitWebPage* page, WebKitFrame* main_frame);

}  // namespace engine::render
