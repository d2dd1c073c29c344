/*
 * Runs one browser's life around a WebKit view, from placing the view in a window to taking it
 * down, and gives clients frame objects that forward to the browser. Start places the view,
 * connects its signals, registers the browser and then begins the load; after that, WebKit calls
 * back through static functions that get the browser as a plain pointer. A forced CloseBrowser and
 * the loss of the widget both end in Destroy, which closed_ lets run once. Destroy also empties
 * view_, so operations test it first and then do nothing or return a default.
 */
#include "engine/webkit/webkit_browser.h"

#include <string_view>
#include <utility>

#include "base/string_util.h"
#include "engine/runtime.h"
#include "engine/webkit/engine_log.h"
#include "engine/webkit/flash_runtime.h"
#include "engine/webkit/isolated_pages.h"
#include "engine/webkit/engine_messages.h"
#include "engine/webkit/message_variant.h"
#include "engine/webkit/webkit_tuning.h"

namespace engine::webkit {

using base::U16;
using base::U8;

// ---- frames --------------------------------------------------------------------

bool UIFrame::IsValid() const {
  // The frame holds the browser weakly, so a client that keeps a frame does not keep the browser
  // alive. This test is stricter than GetBrowser: a closed browser that someone still references
  // is returned there, but counts as invalid here.
  auto browser = browser_.lock();
  return browser && !browser->closed();
}

String UIFrame::GetURL() const {
  auto browser = browser_.lock();
  // A sub-frame gives an empty string, because the view's URL is that of the main frame.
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
  // The message goes to the page as a whole. Which frame sent it is not passed on, so a
  // sub-frame's message travels just as the main frame's does.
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

// These steps can't move into the constructor: weak_from_this and shared_from_this work only once
// a shared pointer owns the object.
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
    // The GdkWindow exists only after the realize above, and the handler must be in place before
    // the window is shown and drawn. Hence the order: realize, connect, show.
    if (GdkWindow* offscreen = gtk_widget_get_window(offscreen_window_))
      g_signal_connect(offscreen, "create-surface", G_CALLBACK(OnCreateOffscreenSurface), nullptr);
    gtk_widget_show_all(offscreen_window_);
    // The view's own GdkWindow is there only once the view is realized, so the cursor is watched
    // from here on. Destroy has to disconnect this handler separately, since it sits on the
    // GdkWindow and not on the view.
    if (GdkWindow* view_window = gtk_widget_get_window(GTK_WIDGET(view)))
      g_signal_connect(view_window, "notify::cursor", G_CALLBACK(OnViewCursorChanged), this);
    WasResized();
  } else {
    auto* parent = static_cast<GtkWidget*>(window_info_.parent_window);
    // A GtkFixed is a GtkContainer too, so it is tested first; the general branch would add the
    // view without its x and y.
    if (parent && GTK_IS_FIXED(parent))
      gtk_fixed_put(GTK_FIXED(parent), GTK_WIDGET(view), window_info_.bounds.x, window_info_.bounds.y);
    else if (parent && GTK_IS_CONTAINER(parent))
      gtk_container_add(GTK_CONTAINER(parent), GTK_WIDGET(view));
    // Both sides must be positive. With bounds of 800 by 0 no size is requested, and the parent's
    // layout decides.
    if (window_info_.bounds.width > 0 && window_info_.bounds.height > 0)
      gtk_widget_set_size_request(GTK_WIDGET(view), window_info_.bounds.width, window_info_.bounds.height);
    gtk_widget_show(GTK_WIDGET(view));
  }
  // Signals and registry come before the load, so that the first navigation already finds its
  // handlers and the browser can be found by page identifier.
  ConnectSignals();
  // The registry holds a strong reference, which keeps the browser alive without the client's help
  // until Destroy removes it.
  environment_.registry->Add(page_id_, shared_from_this());
  if (!url.empty())
    LoadURLInView(url);

  // The client hears of the browser from a task, as of any engine creation.
  std::weak_ptr<WebKitBrowser> weak = weak_from_this();
  // The task holds the browser weakly. If it is closed before the task runs, OnAfterCreated is not
  // called.
  PostTask(ThreadId::kUI, [weak] {
    auto self = weak.lock();
    if (!self || self->closed_)
      return;
    if (auto* handler = self->client_->GetLifeSpanHandler())
      handler->OnAfterCreated(self);
  });
}

void WebKitBrowser::ApplyPreferences(bool plugins_enabled) {
  // Stored before the view is tested, so the preference is kept even when there is no view to
  // apply it to.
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
  // Both the engine option and the preference must allow plug-ins: allowed by the option but
  // switched off by the preference stores 0. The flag is an integer packed into the pointer, so
  // there is nothing to free.
  g_object_set_data(G_OBJECT(view_.get()), "engine-plugins-allowed", GINT_TO_POINTER(flash ? 1 : 0));
  environment_.flash->ApplyToView(view_.get(), flash);
}

// Each handler gets this as its data without a reference. Destroy finds the handlers by that same
// pointer, so one connected here with other data would outlive the disconnect.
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
  RefusePrinting(view);
  g_signal_connect(view, "user-message-received", G_CALLBACK(OnUserMessage), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), this);
  g_signal_connect(view, "close", G_CALLBACK(OnClose), this);
  g_signal_connect(view, "enter-fullscreen", G_CALLBACK(OnEnterFullscreen), this);
  g_signal_connect(view, "leave-fullscreen", G_CALLBACK(OnLeaveFullscreen), this);
  g_signal_connect(view, "destroy", G_CALLBACK(OnDestroy), this);
  g_signal_connect(view, "key-press-event", G_CALLBACK(OnKeyPress), this);
  // Runs after the view's own key handling, and only if no earlier handler returned TRUE, which
  // ends the emission.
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
  // Set before any call out, so that a client closing the browser again from DoClose returns at
  // the test above.
  closed_ = true;
  PageClosed(page_id_);
  // Removing the browser from the registry may drop the last other reference; this one keeps the
  // object and its client alive until OnBeforeClose has returned.
  auto self = shared_from_this();
  LifeSpanHandler* life_span = client_->GetLifeSpanHandler();
  if (life_span)
    life_span->DoClose(self);
  // The developer tools go with the browser they inspect.
  CloseDevToolsWindow();
  // Handlers go before the widgets are destroyed, so that the teardown's own signals, "destroy"
  // among them, don't call back into this half-closed browser. The inspector is a separate object
  // and needs its own disconnect.
  if (view_) {
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_inspector(view_.get()), this);
    g_signal_handlers_disconnect_by_data(view_.get(), this);
  }
  if (offscreen_window_) {
    if (GdkWindow* view_window = view_ ? gtk_widget_get_window(GTK_WIDGET(view_.get())) : nullptr)
      g_signal_handlers_disconnect_by_data(view_window, this);
    g_signal_handlers_disconnect_by_data(offscreen_window_, this);
    // Destroying the off-screen window destroys the view inside it, so the view is destroyed
    // directly only in the other branch. The member is cleared first, so code run by the
    // destruction finds null.
    gtk_widget_destroy(std::exchange(offscreen_window_, nullptr));
  } else if (view_) {
    gtk_widget_destroy(GTK_WIDGET(view_.get()));
  }
  view_.reset();
  environment_.registry->Remove(page_id_);
  // Told last, when the view is gone and the registry no longer lists the browser.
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
  // The handle is the view's widget, not its top-level window. A windowless browser has none to
  // give.
  return (view_ && !windowless_) ? static_cast<WindowHandle>(view_.get()) : nullptr;
}

void WebKitBrowser::CloseBrowser(bool force_close) {
  if (closed_)
    return;
  // Without a view there is no page to ask, so even a polite close destroys at once.
  if (force_close || !view_) {
    Destroy();
    return;
  }
  // The page may keep itself open (unload prompt); "close" follows otherwise.
  close_requested_ = true;
  // Returns with the browser still open; the teardown waits for the page's answer.
  webkit_web_view_try_close(view_.get());
}

void WebKitBrowser::SetAudioMuted(bool mute) {
  if (!view_)
    return;
  // Each change is written to the log: what the player heard, for diagnostics.
  if (static_cast<bool>(webkit_web_view_get_is_muted(view_.get())) != mute) {
    WriteEngineLog(
        "INFO", "engine", ("page " + std::to_string(page_id_) + (mute ? " sound muted" : " sound on")).c_str());
  }
  webkit_web_view_set_is_muted(view_.get(), mute);
}

void WebKitBrowser::SetHeldNavigationText(const String& text) {
  // An empty text is still sent to the page below, but does not turn navigation events on.
  held_text_ = U8(text);
  // The page's process tells the main frame's own navigations from the navigate event.
  if (view_ && !held_text_.empty())
    EnableNavigationEvents(view_.get());
  // A page process started later gets the text with its start-up data.
  if (view_ && !closed_)
    webkit_web_view_send_message_to_page(
        view_.get(), webkit_user_message_new(kHoldNavigationsMessage, g_variant_new("(s)", held_text_.c_str())),
        nullptr, nullptr, nullptr);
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
    // Posted rather than called directly, so the callback doesn't run inside the caller's own
    // call.
    PostTask(ThreadId::kUI, [done] { done(nullptr); });
    return;
  }
  // The C callback takes a single pointer, so the client's callback travels in a heap object that
  // the lambda takes back and frees. The browser itself is not passed along, as it may close
  // before the snapshot is ready.
  struct Pending {
    CaptureCallback done;
  };
  webkit_web_view_get_snapshot(
      view_.get(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        std::shared_ptr<PaintFrame> frame;
        // A failed snapshot gives a null surface. That, or a surface of another type, leaves frame
        // empty and the client gets null.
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
            // SOURCE replaces the pixels, alpha included, so the result doesn't depend on what the
            // frame's memory held before.
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, surface, 0, 0);
            cairo_paint(cr);
            cairo_destroy(cr);
            // The target only borrows the frame's memory. Pending drawing is flushed into it and
            // the surface released before the frame is handed over.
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
  // GTK wants a window size of at least 1, so a client answering 0 by 600 gets 1 by 600.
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

void WebKitBrowser::LoadURLInView(const String& url) {
  if (view_ && !closed_) {
    // The URL is read back after the load call, because until then the view still gives the
    // previous one.
    webkit_web_view_load_uri(view_.get(), U8(url).c_str());
    // The client's own load is the main frame's, as WebKit spells its URL.
    main_navigations_.Note(webkit_web_view_get_uri(view_.get()));
  }
}

String WebKitBrowser::GetViewURL() const { return view_ ? U16(webkit_web_view_get_uri(view_.get())) : String(); }

void WebKitBrowser::SendToPage(RefPtr<ProcessMessage> message) {
  if (!view_ || closed_)
    return;
  // Needs a non-null message, which UIFrame::SendProcessMessage has checked. The floating argument
  // tuple is taken over by the user message. With no callback given, neither a reply nor a failed
  // delivery is reported.
  WebKitUserMessage* user_message =
      webkit_user_message_new(U8(message->GetName()).c_str(), ListToVariant(*message->GetArgumentList()));
  webkit_web_view_send_message_to_page(view_.get(), user_message, nullptr, nullptr, nullptr);
}

// Reached when something else destroys the widget, since Destroy disconnects this handler before
// destroying the view itself.
void WebKitBrowser::OnDestroy(GtkWidget*, gpointer data) {
  // The kit window went away with the view inside it.
  static_cast<WebKitBrowser*>(data)->Destroy();
}

}  // namespace engine::webkit
