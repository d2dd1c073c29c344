/*
 * Replaces a view's web process when a main-frame response needs shared memory and the process
 * lacks it, or the reverse. A navigation action records its page as the navigating one and marks
 * history steps on the view. The response then goes through OnMainFrameResponse; on kRelaunch the
 * decision is ignored, the process ended and the load queued as an idle callback. Two marks in the
 * view's object data link these steps: one chooses how to load again, the other tells TakeRelaunch
 * that the termination was intended.
 */
#include "engine/webkit/isolated_pages.h"

#include <libsoup/soup.h>

#include <string>

#include "engine/webkit/isolation_policy.h"

namespace engine::webkit {

namespace {

constexpr char kRelaunchKey[] = "engine-isolated-relaunch";
constexpr char kBackForwardKey[] = "engine-isolated-back-forward";

}  // namespace

void NoteNavigation(WebKitWebView* view, uint64_t page_id, WebKitNavigationAction* action) {
  NavigationStarts(page_id);
  const bool back_forward =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD;
  // Zero is stored as a null pointer, so an ordinary navigation clears the mark of an earlier
  // history step.
  g_object_set_data(G_OBJECT(view), kBackForwardKey, GINT_TO_POINTER(back_forward ? 1 : 0));
}

bool DecideIsolation(WebKitWebView* view, uint64_t page_id, WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision))
    return false;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  WebKitURIRequest* request = webkit_response_policy_decision_get_request(decision);
  SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!uri)
    return false;
  // Repeated headers come joined, as browsers read them: no valid policy.
  const bool isolating =
      headers && IsolatingHeaders(soup_message_headers_get_list(headers, "Cross-Origin-Opener-Policy"),
                                  soup_message_headers_get_list(headers, "Cross-Origin-Embedder-Policy"));
  const char* method = webkit_uri_request_get_http_method(request);
  // Isolating headers in a process without shared memory give kRelaunch; the second response for
  // that URI gives kUse, so this cannot loop. Methods other than GET stay in their process, as the
  // new load would not repeat them.
  if (OnMainFrameResponse(page_id, uri, isolating, !method || g_str_equal(method, "GET")) != ResponseStep::kRelaunch)
    return false;
  // A history step goes to its own entry again; anything else loads the URI.
  WebKitBackForwardList* history = webkit_web_view_get_back_forward_list(view);
  WebKitBackForwardListItem* item = nullptr;
  if (g_object_get_data(G_OBJECT(view), kBackForwardKey)) {
    // Only the direct neighbours are compared, the previous one first; a longer jump without a
    // match loads the URI.
    for (int step : {-1, 1}) {
      WebKitBackForwardListItem* near = webkit_back_forward_list_get_nth_item(history, step);
      if (!item && near && g_str_equal(webkit_back_forward_list_item_get_uri(near), uri))
        item = near;
    }
  }
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  // Set before the process ends, so the mark is there when the termination is reported.
  g_object_set_data(G_OBJECT(view), kRelaunchKey, GINT_TO_POINTER(1));
  webkit_web_view_terminate_web_process(view);
  struct Again {
    WebKitWebView* view;
    std::string uri;
    WebKitBackForwardListItem* item;
    uint64_t page_id;
  };
  // Loaded again once the ended process is gone.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* again = static_cast<Again*>(data);
        if (!LoadingAgain(again->page_id))
          return G_SOURCE_REMOVE;  // closed meanwhile
        // Another page may have navigated since, and IsolatedLaunch looks only at the latest one.
        NavigationStarts(again->page_id);
        if (again->item)
          webkit_web_view_go_to_back_forward_list_item(again->view, again->item);
        else
          webkit_web_view_load_uri(again->view, again->uri.c_str());
        return G_SOURCE_REMOVE;
      },
      new Again{WEBKIT_WEB_VIEW(g_object_ref(view)), uri,
                item ? WEBKIT_BACK_FORWARD_LIST_ITEM(g_object_ref(item)) : nullptr, page_id},
      [](gpointer data) {
        // Runs after the early return too, so both references are always released.
        auto* again = static_cast<Again*>(data);
        g_object_unref(again->view);
        if (again->item)
          g_object_unref(again->item);
        delete again;
      });
  return true;
}

bool TakeRelaunch(WebKitWebView* view) {
  if (!g_object_get_data(G_OBJECT(view), kRelaunchKey))
    return false;
  g_object_set_data(G_OBJECT(view), kRelaunchKey, nullptr);
  return true;
}

}  // namespace engine::webkit
