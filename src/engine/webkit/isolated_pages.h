#pragma once
// Shared memory for cross-origin isolated pages. JavaScriptCore offers
// SharedArrayBuffer per web process, chosen when the process starts, so only
// processes launched for an isolated page have it. WebKit launches a page's
// process when its navigation starts, before the response tells whether the
// document isolates itself (the two headers below). So the view keeps, per
// page, whether its process was launched with shared memory; a main-frame
// response that does not match ends that process and loads the document
// again in a process launched as it needs, once per navigation. The
// extension ends a process with shared memory that shows a document that is
// not isolated all the same (render/shared_memory.cc).
//
//   NoteNavigation(view, page_id, action);                      // navigation action
//   if (DecideIsolation(view, page_id, decision)) return TRUE;  // response
//   PageCommitted(page_id);                                     // load committed
//   IsolatedLaunch();                                           // a launch
//   if (TakeRelaunch(view)) return;                             // terminated

#include <webkit2/webkit2.h>

#include <cstdint>

#include "engine/webkit/isolation_policy.h"

namespace engine::webkit {

// A navigation of view starts; a history step is remembered for loading again.
void NoteNavigation(WebKitWebView* view, uint64_t page_id, WebKitNavigationAction* action);
// Handles a main-frame response of view; true when it took the decision (to
// load the document again in a new process).
bool DecideIsolation(WebKitWebView* view, uint64_t page_id, WebKitResponsePolicyDecision* decision);
// True once when view's process was ended for such a new launch, which is no
// loss of the page to report.
bool TakeRelaunch(WebKitWebView* view);

}  // namespace engine::webkit
