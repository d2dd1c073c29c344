#pragma once
// Tells the view which main-frame navigations the page's own document starts.
// The view is asked about every navigation without the frame that started it;
// the main frame's "navigate" event (the Navigation API, turned on for views
// that hold navigations) fires only for navigations of the main frame started
// by a document of its own origin, never for a frame of another origin nor
// for a frame navigating itself. Its URL is reported here, before the view is
// asked, when it holds the page's held text (held_requests.h) or leads to a
// new document (whose load may be redirected to such a URL).

#include <webkit2/webkit-web-extension.h>

namespace engine::render {

// The isolated world the watcher runs in, out of the page's reach.
WebKitScriptWorld* NavigationWorld();

// For the main frame, in NavigationWorld, on each new document.
void InstallNavigationWatcher(WebKitWebPage* page, WebKitFrame* main_frame);

}  // namespace engine::render
