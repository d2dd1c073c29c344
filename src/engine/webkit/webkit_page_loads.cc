// A browser's navigations and loads: the view's navigation and new-window
// decisions offered to the client's handlers before anything starts, the
// main frame's own popups, and load progress, failures, title and address
// passed on to them.

#include "base/string_util.h"
#include "engine/webkit/engine_messages.h"
#include "engine/webkit/isolated_pages.h"
#include "engine/webkit/webkit_browser.h"

namespace engine::webkit {

using base::U16;

namespace {

// A navigation's request as the handler sees it; a request without a method is a GET.
RefPtr<Request> ViewRequest(WebKitURIRequest* request) {
  const String url = U16(webkit_uri_request_get_uri(request));
  const String method = U16(webkit_uri_request_get_http_method(request));
  return Request::Create(url, method.empty() ? String(u"GET") : method);
}

WindowOpenDisposition DispositionOf(WebKitNavigationAction* action) {
  return webkit_navigation_action_is_user_gesture(action) ? WindowOpenDisposition::kNewForegroundTab
                                                           : WindowOpenDisposition::kNewPopup;
}

// Offers a new-window request to the client; no second view is ever made.
void HandlePopup(WebKitBrowser* self, WebKitNavigationAction* action) {
  auto* life_span = self->GetClient()->GetLifeSpanHandler();
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  if (!life_span || !request)
    return;
  String url = U16(webkit_uri_request_get_uri(request));
  String frame_name = U16(webkit_navigation_action_get_frame_name(action));
  PopupFeatures features;
  WindowInfo window_info;
  RefPtr<Client> client = self->GetClient();
  BrowserSettings settings;
  RefPtr<DictionaryValue> extra;
  bool no_javascript_access = false;
  auto browser = self->shared_from_this();
  // Only a window the main frame asked for is the main frame's; any other
  // came from a frame inside the page.
  RefPtr<Frame> frame = self->TakeMainFramePopup(webkit_uri_request_get_uri(request))
                            ? browser->GetMainFrame()
                            : std::make_shared<UIFrame>(self->weak_from_this(), false, -1, String());
  life_span->OnBeforePopup(browser, frame, url, frame_name, DispositionOf(action),
                           webkit_navigation_action_is_user_gesture(action), features, window_info, client, settings,
                           extra, &no_javascript_access);
}

TransitionType TransitionOf(WebKitNavigationAction* action) {
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return TransitionType::kLink;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return TransitionType::kFormSubmit;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return TransitionType::kBackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return TransitionType::kReload;
    default:
      return TransitionType::kExplicit;
  }
}

}  // namespace

gboolean WebKitBrowser::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE &&
      DecideIsolation(self->view_.get(), self->page_id_, WEBKIT_RESPONSE_POLICY_DECISION(decision)))
    return TRUE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    HandlePopup(self, action);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  NoteNavigation(self->view_.get(), self->page_id_, action);
  RequestHandler* handler = self->client_->GetRequestHandler();
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  if (!handler || !request)
    return FALSE;
  const char* uri = webkit_uri_request_get_uri(request);
  // A scheme the engine does not load would only bring its error page in
  // place of the page: refused where it stands, nothing launched.
  if (!IsLoadableScheme(uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (uri && HoldsText(uri, self->held_text_)) {
    // With any other scheme than the web's there is nothing to screen: refused.
    if (!g_str_has_prefix(uri, "http://") && !g_str_has_prefix(uri, "https://")) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // A redirect's request is held back in the page's process, which says
    // which frame's load it was.
    if (webkit_navigation_action_is_redirect(action))
      return FALSE;
    // Decided before the navigation starts, so the page that asked keeps its
    // document and its loads. Only a navigation the main frame's own
    // document (or the client) started is the main frame's; any other came
    // from a frame inside the page. The handler's answer no longer matters.
    webkit_policy_decision_ignore(decision);
    RefPtr<Frame> frame = self->main_navigations_.Take(uri)
                              ? RefPtr<Frame>(self->main_frame_)
                              : std::make_shared<UIFrame>(self->weak_from_this(), false, -1, String());
    handler->OnBeforeBrowse(self->shared_from_this(), frame, ViewRequest(request),
                            webkit_navigation_action_is_user_gesture(action), false);
    return TRUE;
  }
  // A named target is a sub-frame; everything else is taken as the main frame.
  RefPtr<Frame> frame = self->main_frame_;
  if (const char* name = webkit_navigation_action_get_frame_name(action); name && *name)
    frame = std::make_shared<UIFrame>(self->weak_from_this(), false, -1, U16(name));
  g_object_set_data(G_OBJECT(self->view_.get()), "engine-transition",
                    GINT_TO_POINTER(static_cast<int>(TransitionOf(action))));
  const bool cancel = handler->OnBeforeBrowse(self->shared_from_this(), frame, ViewRequest(request),
                                              webkit_navigation_action_is_user_gesture(action),
                                              webkit_navigation_action_is_redirect(action));
  if (cancel) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (!webkit_navigation_action_is_redirect(action))
    self->main_navigations_.Allowed(uri);
  return FALSE;
}

GtkWidget* WebKitBrowser::OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  HandlePopup(static_cast<WebKitBrowser*>(data), action);
  return nullptr;
}

void WebKitBrowser::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  auto browser = self->shared_from_this();
  LoadHandler* load = self->client_->GetLoadHandler();
  if (!load)
    return;
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      self->main_navigations_.LoadStarted();
      self->load_failed_ = false;
      load->OnLoadingStateChange(browser, true, self->CanGoBack(), self->CanGoForward());
      break;
    case WEBKIT_LOAD_COMMITTED:
      PageCommitted(self->page_id_);
      load->OnLoadStart(browser, self->main_frame_,
                        static_cast<TransitionType>(
                            GPOINTER_TO_INT(g_object_get_data(G_OBJECT(view), "engine-transition"))));
      break;
    case WEBKIT_LOAD_FINISHED: {
      if (std::exchange(self->restore_after_hold_, false)) {
        const char* uri = webkit_web_view_get_uri(view);
        if ((!uri || !*uri || g_str_equal(uri, "about:blank")) && webkit_web_view_can_go_back(view)) {
          webkit_web_view_go_back(view);
          break;
        }
      }
      if (!self->load_failed_) {
        int status = 0;
        if (WebKitWebResource* resource = webkit_web_view_get_main_resource(view)) {
          if (WebKitURIResponse* response = webkit_web_resource_get_response(resource))
            status = static_cast<int>(webkit_uri_response_get_status_code(response));
        }
        load->OnLoadEnd(browser, self->main_frame_, status);
      }
      if (!self->closed_)
        load->OnLoadingStateChange(browser, false, self->CanGoBack(), self->CanGoForward());
      break;
    }
    default:
      break;
  }
}

gboolean WebKitBrowser::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                                     gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  self->load_failed_ = true;
  LoadHandler* load = self->client_->GetLoadHandler();
  if (!load)
    return FALSE;
  ErrorCode code = ErrorCode::kFailed;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
    code = ErrorCode::kAborted;
  else if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL))
    code = ErrorCode::kUnknownUrlScheme;
  else if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST))
    code = ErrorCode::kFileNotFound;
  else if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
    code = ErrorCode::kAborted;
  load->OnLoadError(self->shared_from_this(), self->main_frame_, code, U16(error ? error->message : nullptr),
                    U16(failing_uri));
  return FALSE;
}

void WebKitBrowser::OnTitleNotify(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  if (auto* display = self->client_->GetDisplayHandler())
    display->OnTitleChange(self->shared_from_this(), U16(webkit_web_view_get_title(self->view_.get())));
}

void WebKitBrowser::OnUriNotify(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  if (auto* display = self->client_->GetDisplayHandler())
    display->OnAddressChange(self->shared_from_this(), self->main_frame_, self->GetViewURL());
}

bool WebKitBrowser::TakeMainFramePopup(const char* url) {
  constexpr int64_t kPopupAskUs = 2 * 1000 * 1000;
  if (!url || main_popup_url_.empty() || g_get_monotonic_time() - main_popup_time_ > kPopupAskUs)
    return false;
  auto without_fragment = [](std::string_view text) { return text.substr(0, text.find('#')); };
  if (without_fragment(url) != without_fragment(main_popup_url_))
    return false;
  main_popup_url_.clear();
  return true;
}

}  // namespace engine::webkit
