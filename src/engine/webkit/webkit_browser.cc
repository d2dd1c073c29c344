#include "engine/webkit/webkit_browser.h"

#include <string_view>
#include <utility>

#include "base/string_util.h"
#include "engine/paint_frame.h"
#include "engine/runtime.h"
#include "engine/webkit/flash_runtime.h"
#include "engine/webkit/isolated_pages.h"
#include "engine/webkit/engine_messages.h"
#include "engine/webkit/message_variant.h"
#include "engine/webkit/webkit_handler_adapters.h"
#include "engine/webkit/webkit_runtime.h"
#include "engine/webkit/webkit_tuning.h"

namespace engine::webkit {

using base::U16;
using base::U8;

namespace {

// A navigation's request as the handler sees it; a request without a method is a GET.
RefPtr<Request> ViewRequest(WebKitURIRequest* request) {
  const String url = U16(webkit_uri_request_get_uri(request));
  const String method = U16(webkit_uri_request_get_http_method(request));
  return Request::Create(url, method.empty() ? String(u"GET") : method);
}

}  // namespace

// ---- frames --------------------------------------------------------------------

bool UIFrame::IsValid() const {
  auto browser = browser_.lock();
  return browser && !browser->closed();
}

String UIFrame::GetURL() const {
  auto browser = browser_.lock();
  return browser && is_main_ ? browser->GetViewURL() : String();
}

RefPtr<Browser> UIFrame::GetBrowser() const { return browser_.lock(); }

void UIFrame::LoadURL(const String& url) {
  // Sub-frames cannot be addressed from here; they load nothing.
  if (auto browser = browser_.lock(); browser && is_main_)
    browser->LoadURLInView(url);
}

void UIFrame::SendProcessMessage(ProcessId target, RefPtr<ProcessMessage> message) {
  if (target != ProcessId::kRenderer || !message)
    return;
  if (auto browser = browser_.lock())
    browser->SendToPage(std::move(message));
}

// ---- browser ---------------------------------------------------------------------

WebKitBrowser::WebKitBrowser(WebKitWebView* view, RefPtr<Client> client, const WindowInfo& window_info,
                             BrowserEnvironment environment)
    : view_(GObjectPtr<WebKitWebView>::Sink(view)),
      client_(std::move(client)),
      window_info_(window_info),
      environment_(std::move(environment)),
      windowless_(window_info.windowless_rendering_enabled) {}

WebKitBrowser::~WebKitBrowser() = default;

void WebKitBrowser::Start(const String& url) {
  WebKitWebView* view = view_.get();
  page_id_ = webkit_web_view_get_page_id(view);
  main_frame_ = std::make_shared<UIFrame>(weak_from_this(), true, 0, String());
  ApplyPreferences(environment_.plugins_enabled);

  if (windowless_) {
    offscreen_window_ = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(offscreen_window_), GTK_WIDGET(view));
    g_signal_connect(offscreen_window_, "damage-event", G_CALLBACK(OnOffscreenDamage), this);
    // The page is drawn into our own memory, not into an X pixmap that each
    // frame would have to be read back from through the X server.
    gtk_widget_realize(offscreen_window_);
    if (GdkWindow* offscreen = gtk_widget_get_window(offscreen_window_))
      g_signal_connect(offscreen, "create-surface", G_CALLBACK(OnCreateOffscreenSurface), nullptr);
    gtk_widget_show_all(offscreen_window_);
    if (GdkWindow* view_window = gtk_widget_get_window(GTK_WIDGET(view)))
      g_signal_connect(view_window, "notify::cursor", G_CALLBACK(OnViewCursorChanged), this);
    WasResized();
  } else {
    auto* parent = static_cast<GtkWidget*>(window_info_.parent_window);
    if (parent && GTK_IS_FIXED(parent))
      gtk_fixed_put(GTK_FIXED(parent), GTK_WIDGET(view), window_info_.bounds.x, window_info_.bounds.y);
    else if (parent && GTK_IS_CONTAINER(parent))
      gtk_container_add(GTK_CONTAINER(parent), GTK_WIDGET(view));
    if (window_info_.bounds.width > 0 && window_info_.bounds.height > 0)
      gtk_widget_set_size_request(GTK_WIDGET(view), window_info_.bounds.width, window_info_.bounds.height);
    gtk_widget_show(GTK_WIDGET(view));
  }
  ConnectSignals();
  environment_.registry->Add(page_id_, shared_from_this());
  if (!url.empty())
    LoadURLInView(url);

  // The client hears of the browser from a task, as of any engine creation.
  std::weak_ptr<WebKitBrowser> weak = weak_from_this();
  PostTask(ThreadId::kUI, [weak] {
    auto self = weak.lock();
    if (!self || self->closed_)
      return;
    if (auto* handler = self->client_->GetLifeSpanHandler())
      handler->OnAfterCreated(self);
  });
}

void WebKitBrowser::ApplyPreferences(bool plugins_enabled) {
  environment_.plugins_enabled = plugins_enabled;
  if (!view_)
    return;
  WebKitSettings* settings = webkit_web_view_get_settings(view_.get());
  const EngineOptions& options = *environment_.options;
  webkit_settings_set_enable_webgl(settings, options.enable_webgl);
  ApplyTuning(settings);
  // Window requests must reach the popup policy, with or without a gesture.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  // The inspector and its context-menu entries only where the player asked for them.
  webkit_settings_set_enable_developer_extras(settings, environment_.developer_tools ? TRUE : FALSE);
  // Console messages are swallowed, never written to the process output.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  // The SWF runtime seam: whether plug-in content may run, and where from.
  const bool flash = options.plugins_allowed && plugins_enabled;
  g_object_set_data(G_OBJECT(view_.get()), "engine-plugins-allowed", GINT_TO_POINTER(flash ? 1 : 0));
  environment_.flash->ApplyToView(view_.get(), flash);
}

void WebKitBrowser::ConnectSignals() {
  WebKitWebView* view = view_.get();
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  g_signal_connect(view, "create", G_CALLBACK(OnCreate), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), this);
  g_signal_connect(view, "notify::title", G_CALLBACK(OnTitleNotify), this);
  g_signal_connect(view, "notify::uri", G_CALLBACK(OnUriNotify), this);
  g_signal_connect(view, "script-dialog", G_CALLBACK(OnScriptDialog), this);
  g_signal_connect(view, "context-menu", G_CALLBACK(OnContextMenu), this);
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(OnRunFileChooser), this);
  g_signal_connect(view, "user-message-received", G_CALLBACK(OnUserMessage), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), this);
  g_signal_connect(view, "close", G_CALLBACK(OnClose), this);
  g_signal_connect(view, "destroy", G_CALLBACK(OnDestroy), this);
  g_signal_connect(view, "key-press-event", G_CALLBACK(OnKeyPress), this);
  g_signal_connect_after(view, "key-press-event", G_CALLBACK(OnKeyPressAfter), this);
  if (!windowless_)
    g_signal_connect(view, "scroll-event", G_CALLBACK(OnScroll), this);
  g_signal_connect(view, "drag-motion", G_CALLBACK(OnDragMotion), this);
  g_signal_connect(view, "drag-leave", G_CALLBACK(OnDragLeave), this);
  if (windowless_) {
    g_signal_connect(view, "show-option-menu", G_CALLBACK(OnShowOptionMenu), this);
    g_signal_connect(view, "mouse-target-changed", G_CALLBACK(OnMouseTargetChanged), this);
  }
  g_signal_connect(webkit_web_view_get_inspector(view), "closed", G_CALLBACK(OnInspectorClosed), this);
  g_signal_connect(webkit_web_view_get_inspector(view), "open-window", G_CALLBACK(OnInspectorOpenWindow), this);
}

void WebKitBrowser::Destroy() {
  if (closed_)
    return;
  closed_ = true;
  PageClosed(page_id_);
  auto self = shared_from_this();
  LifeSpanHandler* life_span = client_->GetLifeSpanHandler();
  if (life_span)
    life_span->DoClose(self);
  // The developer tools go with the browser they inspect.
  CloseDevToolsWindow();
  if (view_) {
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_inspector(view_.get()), this);
    g_signal_handlers_disconnect_by_data(view_.get(), this);
  }
  if (offscreen_window_) {
    if (GdkWindow* view_window = view_ ? gtk_widget_get_window(GTK_WIDGET(view_.get())) : nullptr)
      g_signal_handlers_disconnect_by_data(view_window, this);
    g_signal_handlers_disconnect_by_data(offscreen_window_, this);
    gtk_widget_destroy(std::exchange(offscreen_window_, nullptr));
  } else if (view_) {
    gtk_widget_destroy(GTK_WIDGET(view_.get()));
  }
  view_.reset();
  environment_.registry->Remove(page_id_);
  if (life_span)
    life_span->OnBeforeClose(self);
}

bool WebKitBrowser::IsSame(const RefPtr<Browser>& that) const { return that && that.get() == this; }

RefPtr<Frame> WebKitBrowser::GetFrame(int64_t identifier) {
  if (main_frame_ && main_frame_->GetIdentifier() == identifier)
    return main_frame_;
  for (const auto& frame : named_frames_) {
    if (frame->GetIdentifier() == identifier)
      return frame;
  }
  return nullptr;
}

std::vector<int64_t> WebKitBrowser::GetFrameIdentifiers() {
  std::vector<int64_t> ids;
  if (main_frame_)
    ids.push_back(main_frame_->GetIdentifier());
  return ids;
}

bool WebKitBrowser::CanGoBack() const { return view_ && webkit_web_view_can_go_back(view_.get()); }
bool WebKitBrowser::CanGoForward() const { return view_ && webkit_web_view_can_go_forward(view_.get()); }

void WebKitBrowser::GoBack() {
  if (view_)
    webkit_web_view_go_back(view_.get());
}

void WebKitBrowser::GoForward() {
  if (view_)
    webkit_web_view_go_forward(view_.get());
}

bool WebKitBrowser::IsLoading() const { return view_ && webkit_web_view_is_loading(view_.get()); }

void WebKitBrowser::Reload() {
  if (view_)
    webkit_web_view_reload(view_.get());
}

void WebKitBrowser::StopLoad() {
  if (view_)
    webkit_web_view_stop_loading(view_.get());
}

RefPtr<RequestContext> WebKitBrowser::GetRequestContext() { return environment_.request_context; }

WindowHandle WebKitBrowser::GetWindowHandle() {
  return (view_ && !windowless_) ? static_cast<WindowHandle>(view_.get()) : nullptr;
}

void WebKitBrowser::CloseBrowser(bool force_close) {
  if (closed_)
    return;
  if (force_close || !view_) {
    Destroy();
    return;
  }
  // The page may keep itself open (unload prompt); "close" follows otherwise.
  close_requested_ = true;
  webkit_web_view_try_close(view_.get());
}

void WebKitBrowser::SetAudioMuted(bool mute) {
  if (!view_)
    return;
  // Each change is written to the log: what the player heard, for diagnostics.
  if (static_cast<bool>(webkit_web_view_get_is_muted(view_.get())) != mute) {
    WebKitRuntime::Get()->WriteLog(
        "INFO", "engine", ("page " + std::to_string(page_id_) + (mute ? " sound muted" : " sound on")).c_str());
  }
  webkit_web_view_set_is_muted(view_.get(), mute);
}

void WebKitBrowser::SetHeldNavigationText(const String& text) {
  held_text_ = U8(text);
  // A page process started later gets the text with its start-up data.
  if (view_ && !closed_)
    webkit_web_view_send_message_to_page(
        view_.get(), webkit_user_message_new(kHoldNavigationsMessage, g_variant_new("(s)", held_text_.c_str())),
        nullptr, nullptr, nullptr);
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

bool WebKitBrowser::IsAudioMuted() { return view_ && webkit_web_view_get_is_muted(view_.get()); }

void WebKitBrowser::SetZoomFactor(double factor) {
  if (view_ && factor > 0)
    webkit_web_view_set_zoom_level(view_.get(), factor);
}

double WebKitBrowser::GetZoomFactor() { return view_ ? webkit_web_view_get_zoom_level(view_.get()) : 1.0; }

void WebKitBrowser::CaptureVisibleArea(CaptureCallback done) {
  if (!done)
    return;
  if (!view_ || closed_) {
    PostTask(ThreadId::kUI, [done] { done(nullptr); });
    return;
  }
  struct Pending {
    CaptureCallback done;
  };
  webkit_web_view_get_snapshot(
      view_.get(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        std::shared_ptr<PaintFrame> frame;
        if (surface && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
          cairo_surface_flush(surface);
          const int width = cairo_image_surface_get_width(surface);
          const int height = cairo_image_surface_get_height(surface);
          frame = std::make_shared<PaintFrame>(width, height);
          if (frame->IsValid()) {
            // Whatever the snapshot's own format, the frame is 32-bit BGRA.
            cairo_surface_t* target = cairo_image_surface_create_for_data(frame->data(), CAIRO_FORMAT_ARGB32, width,
                                                                          height, frame->stride());
            cairo_t* cr = cairo_create(target);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, surface, 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_flush(target);
            cairo_surface_destroy(target);
          } else {
            frame.reset();
          }
        }
        if (surface)
          cairo_surface_destroy(surface);
        pending->done(std::move(frame));
      },
      new Pending{std::move(done)});
}

void WebKitBrowser::SetFocus(bool focus) {
  if (view_ && focus)
    gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
}

void WebKitBrowser::WasHidden(bool hidden) {
  if (!view_ || windowless_)
    return;
  if (hidden)
    gtk_widget_hide(GTK_WIDGET(view_.get()));
  else
    gtk_widget_show(GTK_WIDGET(view_.get()));
}

void WebKitBrowser::WasResized() {
  if (!view_ || !windowless_ || !offscreen_window_)
    return;
  Rect rect{0, 0, window_info_.bounds.width, window_info_.bounds.height};
  if (auto* render = client_->GetRenderHandler())
    render->GetViewRect(shared_from_this(), rect);
  const int width = rect.width > 0 ? rect.width : 1;
  const int height = rect.height > 0 ? rect.height : 1;
  gtk_widget_set_size_request(GTK_WIDGET(view_.get()), width, height);
  gtk_window_resize(GTK_WINDOW(offscreen_window_), width, height);
}

void WebKitBrowser::Invalidate(PaintElementType) {
  if (!view_)
    return;
  gtk_widget_queue_draw(GTK_WIDGET(view_.get()));
  if (windowless_)
    SchedulePaint();
}

void WebKitBrowser::ShowDevTools(const WindowInfo& window_info, RefPtr<Client> client, const BrowserSettings&,
                                 const Point&) {
  if (!view_ || !environment_.developer_tools)
    return;
  // The inspector opens in a top-level window of ours (OpenDevToolsWindow),
  // sized and titled as asked.
  devtools_info_ = window_info;
  devtools_client_ = std::move(client);
  webkit_web_inspector_show(webkit_web_view_get_inspector(view_.get()));
  devtools_shown_ = true;
}

void WebKitBrowser::CloseDevTools() {
  if (!view_ || !devtools_shown_)
    return;
  webkit_web_inspector_close(webkit_web_view_get_inspector(view_.get()));
  devtools_shown_ = false;
}

void WebKitBrowser::LoadURLInView(const String& url) {
  if (view_ && !closed_)
    webkit_web_view_load_uri(view_.get(), U8(url).c_str());
}

String WebKitBrowser::GetViewURL() const { return view_ ? U16(webkit_web_view_get_uri(view_.get())) : String(); }

void WebKitBrowser::SendToPage(RefPtr<ProcessMessage> message) {
  if (!view_ || closed_)
    return;
  WebKitUserMessage* user_message =
      webkit_user_message_new(U8(message->GetName()).c_str(), ListToVariant(*message->GetArgumentList()));
  webkit_web_view_send_message_to_page(view_.get(), user_message, nullptr, nullptr, nullptr);
}

// ---- signals -------------------------------------------------------------------------

namespace {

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
  if (const char* uri = webkit_uri_request_get_uri(request); uri && HoldsText(uri, self->held_text_)) {
    // Over the web, the page's process holds the request back and says which
    // frame asked; with any other scheme there is nothing to hold: refused.
    if (g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://"))
      return FALSE;
    webkit_policy_decision_ignore(decision);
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

gboolean WebKitBrowser::OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  JSDialogHandler* handler = self->client_->GetJSDialogHandler();
  if (!handler)
    return FALSE;
  auto browser = self->shared_from_this();
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  const String message = U16(webkit_script_dialog_get_message(dialog));
  auto callback = std::make_shared<ScriptDialogCallback>(dialog);
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    if (!handler->OnBeforeUnloadDialog(browser, message, false, callback))
      return FALSE;
    callback->Adopt();
    return TRUE;
  }
  JSDialogType dialog_type = type == WEBKIT_SCRIPT_DIALOG_CONFIRM  ? JSDialogType::kConfirm
                             : type == WEBKIT_SCRIPT_DIALOG_PROMPT ? JSDialogType::kPrompt
                                                                   : JSDialogType::kAlert;
  String default_text;
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT)
    default_text = U16(webkit_script_dialog_prompt_get_default_text(dialog));
  bool suppress = false;
  if (handler->OnJSDialog(browser, self->GetViewURL(), dialog_type, message, default_text, callback, suppress)) {
    callback->Adopt();
    return TRUE;
  }
  if (!suppress)
    return FALSE;
  // Suppressed: answered as dismissed, with nothing shown.
  callback->Continue(false, String());
  return TRUE;
}

gboolean WebKitBrowser::OnContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent* event,
                                      WebKitHitTestResult* hit, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  ContextMenuHandler* handler = self->client_->GetContextMenuHandler();
  if (!handler)
    return FALSE;
  gdouble x = 0, y = 0;
  if (event)
    gdk_event_get_coords(event, &x, &y);
  auto browser = self->shared_from_this();
  auto params = std::make_shared<HitTestParams>(hit, self->GetViewURL(), static_cast<int>(x), static_cast<int>(y));
  auto model = std::make_shared<ViewMenuModel>(menu, self->weak_from_this(), params);
  handler->OnBeforeContextMenu(browser, self->main_frame_, params, model);
  // An empty menu is not shown at all.
  if (model->GetCount() == 0)
    return TRUE;
  return FALSE;
}

gboolean WebKitBrowser::OnRunFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  DialogHandler* handler = self->client_->GetDialogHandler();
  if (!handler)
    return FALSE;
  std::vector<String> filters;
  if (const gchar* const* types = webkit_file_chooser_request_get_mime_types(request)) {
    for (; *types; ++types)
      filters.push_back(U16(*types));
  }
  const FileDialogMode mode = webkit_file_chooser_request_get_select_multiple(request) ? FileDialogMode::kOpenMultiple
                                                                                         : FileDialogMode::kOpen;
  auto callback = std::make_shared<FileChooserCallback>(request);
  return handler->OnFileDialog(self->shared_from_this(), mode, String(), String(), filters, 0, callback) ? TRUE
                                                                                                            : FALSE;
}

gboolean WebKitBrowser::OnUserMessage(WebKitWebView*, WebKitUserMessage* user_message, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  const char* name = webkit_user_message_get_name(user_message);
  GVariant* parameters = webkit_user_message_get_parameters(user_message);
  if (!name)
    return TRUE;
  if (IsMessage(name, kMainFrameMessage)) {
    int64_t id = 0;
    if (DecodeMainFrame(parameters, &id))
      self->main_frame_->set_identifier(id);
    return TRUE;
  }
  if (IsMessage(name, kMainPopupMessage)) {
    if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) {
      const char* url = nullptr;
      g_variant_get(parameters, "(&s)", &url);
      self->main_popup_url_ = url ? url : "";
      self->main_popup_time_ = g_get_monotonic_time();
    }
    return TRUE;
  }
  if (IsMessage(name, kHeldNavigationMessage)) {
    // Already cancelled in the page; the handler learns which frame asked.
    HeldNavigation held;
    RequestHandler* handler = self->client_->GetRequestHandler();
    if (handler && !self->closed_ && DecodeHeldNavigation(parameters, &held) &&
        HoldsText(held.url, self->held_text_)) {
      if (held.main_frame)
        self->restore_after_hold_ = true;
      RefPtr<Frame> frame = held.main_frame
                                ? RefPtr<Frame>(self->main_frame_)
                                : std::make_shared<UIFrame>(self->weak_from_this(), false, -1, String());
      handler->OnBeforeBrowse(self->shared_from_this(), frame, Request::Create(U16(held.url), u"GET"), false,
                              held.redirect);
    }
    return TRUE;
  }
  auto message = ProcessMessage::Create(U16(name));
  // Parameters of another shape are not ours: dropped.
  if (!VariantToList(parameters, message->GetArgumentList()))
    return TRUE;
  self->client_->OnProcessMessageReceived(self->shared_from_this(), self->main_frame_, ProcessId::kRenderer, message);
  return TRUE;
}

void WebKitBrowser::OnWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                           gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API && TakeRelaunch(view))
    return;
  ProcessEnded(self->page_id_, webkit_web_view_get_uri(view) ? webkit_web_view_get_uri(view) : "");
  // Kept in the engine's log: why the page went, for the player's report.
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                    ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                          : "was ended by the client";
  g_log("engine", G_LOG_LEVEL_MESSAGE, "the web process of page %llu %s", static_cast<unsigned long long>(self->page_id_),
        why);
  RequestHandler* handler = self->client_->GetRequestHandler();
  TerminationStatus status = TerminationStatus::kAbnormal;
  if (reason == WEBKIT_WEB_PROCESS_CRASHED)
    status = TerminationStatus::kCrashed;
  else if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT)
    status = TerminationStatus::kOutOfMemory;
  else if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
    status = TerminationStatus::kKilled;
  WebKitRuntime::Get()->WriteLog("WARNING", "engine", WebProcessEndedLogLine(self->page_id_, status).c_str());
  if (handler)
    handler->OnRenderProcessTerminated(self->shared_from_this(), status);
}

void WebKitBrowser::OnClose(WebKitWebView*, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  // Only the client closes its views: a page's window.close() would leave its
  // window without a page until the client is restarted.
  if (self->close_requested_)
    self->Destroy();
}

void WebKitBrowser::OnDestroy(GtkWidget*, gpointer data) {
  // The kit window went away with the view inside it.
  static_cast<WebKitBrowser*>(data)->Destroy();
}

gboolean WebKitBrowser::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  KeyboardHandler* handler = self->client_->GetKeyboardHandler();
  bool is_shortcut = false;
  return handler && handler->OnPreKeyEvent(self->shared_from_this(), ToKeyEvent(event), event, &is_shortcut);
}

gboolean WebKitBrowser::OnKeyPressAfter(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  KeyboardHandler* handler = self->client_->GetKeyboardHandler();
  return handler && handler->OnKeyEvent(self->shared_from_this(), ToKeyEvent(event), event);
}

gboolean WebKitBrowser::OnScroll(GtkWidget* view, GdkEventScroll* event, gpointer) {
  // Ctrl with the wheel is the window's zoom gesture, as over an off-screen
  // view: the host window gets it instead of the page.
  if (!(event->state & GDK_CONTROL_MASK))
    return FALSE;
  GtkWidget* top = gtk_widget_get_toplevel(view);
  if (top && top != view && gtk_widget_is_toplevel(top))
    gtk_widget_event(top, reinterpret_cast<GdkEvent*>(event));
  return TRUE;
}

gboolean WebKitBrowser::OnDragMotion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  if (!self->drag_entered_) {
    self->drag_entered_ = true;
    DragHandler* handler = self->client_->GetDragHandler();
    const bool refuse =
        handler && handler->OnDragEnter(self->shared_from_this(), std::make_shared<ViewDragData>(context),
                                        static_cast<int>(gdk_drag_context_get_actions(context)));
    g_object_set_data(G_OBJECT(context), "engine-drag-refused", GINT_TO_POINTER(refuse ? 1 : 0));
  }
  if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(context), "engine-drag-refused"))) {
    gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
    return TRUE;
  }
  return FALSE;
}

void WebKitBrowser::OnDragLeave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
  static_cast<WebKitBrowser*>(data)->drag_entered_ = false;
}

gboolean WebKitBrowser::OnShowOptionMenu(WebKitWebView*, WebKitOptionMenu* menu, GdkRectangle* rect, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  RenderHandler* render = self->client_->GetRenderHandler();
  if (!render)
    return FALSE;
  auto browser = self->shared_from_this();
  render->OnPopupShow(browser, true);
  if (rect)
    render->OnPopupSize(browser, Rect{rect->x, rect->y, rect->width, rect->height});
  std::weak_ptr<WebKitBrowser>* weak = new std::weak_ptr<WebKitBrowser>(self->weak_from_this());
  g_signal_connect_data(
      menu, "close", G_CALLBACK(+[](WebKitOptionMenu*, gpointer d) {
        auto b = static_cast<std::weak_ptr<WebKitBrowser>*>(d)->lock();
        if (b && !b->closed()) {
          if (auto* r = b->GetClient()->GetRenderHandler())
            r->OnPopupShow(b, false);
        }
      }),
      weak, +[](gpointer d, GClosure*) { delete static_cast<std::weak_ptr<WebKitBrowser>*>(d); },
      static_cast<GConnectFlags>(0));
  // WebKit shows the menu itself.
  return FALSE;
}

void WebKitBrowser::OnMouseTargetChanged(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  // An off-screen view reports the page's own cursor (OnViewCursorChanged).
  if (self->windowless_)
    return;
  CursorType cursor = CursorType::kPointer;
  if (webkit_hit_test_result_context_is_link(hit))
    cursor = CursorType::kHand;
  else if (webkit_hit_test_result_context_is_editable(hit))
    cursor = CursorType::kIBeam;
  if (cursor == self->cursor_)
    return;
  self->cursor_ = cursor;
  if (auto* render = self->client_->GetRenderHandler())
    render->OnCursorChange(self->shared_from_this(), nullptr, cursor, CursorInfo());
}

void WebKitBrowser::OnViewCursorChanged(GObject* window, GParamSpec*, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  if (self->closed_)
    return;
  // The cursor the page asked for (CSS "cursor"), as WebKit set it on the
  // view's window; handed on as the native cursor.
  GdkCursor* cursor = gdk_window_get_cursor(GDK_WINDOW(window));
  if (auto* render = self->client_->GetRenderHandler())
    render->OnCursorChange(self->shared_from_this(), cursor, cursor ? CursorType::kCustom : CursorType::kPointer,
                           CursorInfo());
}

void WebKitBrowser::OnInspectorClosed(WebKitWebInspector*, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  self->devtools_shown_ = false;
  self->CloseDevToolsWindow();
}

gboolean WebKitBrowser::OnInspectorOpenWindow(WebKitWebInspector*, gpointer data) {
  return static_cast<WebKitBrowser*>(data)->OpenDevToolsWindow() ? TRUE : FALSE;
}

}  // namespace engine::webkit
