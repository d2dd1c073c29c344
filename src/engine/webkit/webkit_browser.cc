#include "engine/webkit/webkit_browser.h"

#include <cairo.h>

#include <cstring>

#include "base/key_codes.h"
#include "base/string_util.h"
#include "engine/string_conversions.h"
#include "engine/webkit/engine_messages.h"
#include "engine/webkit/message_variant.h"
#include "engine/webkit/webkit_runtime.h"
#include "engine/webkit/webkit_tuning.h"

namespace engine::webkit {

namespace {

// A navigation's request as the handler sees it; a request without a method is a GET.
RefPtr<Request> ViewRequest(WebKitURIRequest* request) {
  const String url = U16(webkit_uri_request_get_uri(request));
  const String method = U16(webkit_uri_request_get_http_method(request));
  return Request::Create(url, method.empty() ? String(u"GET") : method);
}

// Answers a script dialog. While the signal runs the answer is set in place;
// once the handler has taken the dialog over (Adopt), answering closes it,
// and a dialog never answered is dismissed.
class ScriptDialogCallback : public JSDialogCallback {
 public:
  explicit ScriptDialogCallback(WebKitScriptDialog* dialog) : dialog_(webkit_script_dialog_ref(dialog)) {}
  ~ScriptDialogCallback() override {
    if (adopted_ && !answered_)
      Continue(false, String());
    webkit_script_dialog_unref(dialog_);
  }
  void Adopt() { adopted_ = true; }
  void Continue(bool success, const String& user_input) override {
    if (answered_)
      return;
    answered_ = true;
    switch (webkit_script_dialog_get_dialog_type(dialog_)) {
      case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog_, success);
        break;
      case WEBKIT_SCRIPT_DIALOG_PROMPT:
        if (success)
          webkit_script_dialog_prompt_set_text(dialog_, U8(user_input).c_str());
        break;
      default:
        break;
    }
    if (adopted_)
      webkit_script_dialog_close(dialog_);
  }

 private:
  WebKitScriptDialog* dialog_;
  bool adopted_ = false;
  bool answered_ = false;
};

class HitTestParams : public ContextMenuParams {
 public:
  HitTestParams(WebKitHitTestResult* hit, const String& page_url, int x, int y)
      : x_(x), y_(y), page_url_(page_url) {
    if (!hit) {
      flags_ = kContextMenuTypePage;
      return;
    }
    const guint context = webkit_hit_test_result_get_context(hit);
    if (context & WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT)
      flags_ |= kContextMenuTypePage;
    if (context & WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK) {
      flags_ |= kContextMenuTypeLink;
      link_url_ = U16(webkit_hit_test_result_get_link_uri(hit));
    }
    if (context & (WEBKIT_HIT_TEST_RESULT_CONTEXT_IMAGE | WEBKIT_HIT_TEST_RESULT_CONTEXT_MEDIA))
      flags_ |= kContextMenuTypeMedia;
    if (context & WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION)
      flags_ |= kContextMenuTypeSelection;
    if (context & WEBKIT_HIT_TEST_RESULT_CONTEXT_EDITABLE)
      flags_ |= kContextMenuTypeEditable;
    if (flags_ == 0)
      flags_ = kContextMenuTypePage;
  }
  int GetXCoord() const override { return x_; }
  int GetYCoord() const override { return y_; }
  int GetTypeFlags() const override { return flags_; }
  String GetLinkUrl() const override { return link_url_; }
  String GetPageUrl() const override { return page_url_; }
  String GetSelectionText() const override { return String(); }
  bool IsEditable() const override { return (flags_ & kContextMenuTypeEditable) != 0; }

 private:
  int x_, y_;
  int flags_ = 0;
  String page_url_;
  String link_url_;
};

struct MenuCommand {
  std::weak_ptr<WebKitBrowser> browser;
  RefPtr<ContextMenuParams> params;
  int command_id;
};

class ViewMenuModel : public MenuModel {
 public:
  ViewMenuModel(WebKitContextMenu* menu, std::weak_ptr<WebKitBrowser> browser, RefPtr<ContextMenuParams> params)
      : menu_(menu), browser_(std::move(browser)), params_(std::move(params)) {}
  size_t GetCount() const override { return menu_ ? webkit_context_menu_get_n_items(menu_) : 0; }
  bool Clear() override {
    if (!menu_)
      return false;
    webkit_context_menu_remove_all(menu_);
    return true;
  }
  bool RemoveAt(size_t index) override {
    WebKitContextMenuItem* item = menu_ ? webkit_context_menu_get_item_at_position(menu_, index) : nullptr;
    if (!item)
      return false;
    webkit_context_menu_remove(menu_, item);
    return true;
  }
  String GetLabelAt(size_t index) const override {
    WebKitContextMenuItem* item = menu_ ? webkit_context_menu_get_item_at_position(menu_, index) : nullptr;
    GAction* action = item ? webkit_context_menu_item_get_gaction(item) : nullptr;
    return action ? U16(g_action_get_name(action)) : String();
  }
  bool AddItem(int command_id, const String& label) override {
    if (!menu_)
      return false;
    std::string name = "engine-command-" + std::to_string(command_id);
    GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
    auto* command = new MenuCommand{browser_, params_, command_id};
    g_object_set_data_full(G_OBJECT(action), "engine-command", command,
                           [](gpointer data) { delete static_cast<MenuCommand*>(data); });
    g_signal_connect(action, "activate", G_CALLBACK(+[](GSimpleAction* a, GVariant*, gpointer) {
                       auto* cmd = static_cast<MenuCommand*>(g_object_get_data(G_OBJECT(a), "engine-command"));
                       auto browser = cmd ? cmd->browser.lock() : nullptr;
                       if (!browser || browser->closed())
                         return;
                       if (auto* handler = browser->GetClient()->GetContextMenuHandler())
                         handler->OnContextMenuCommand(browser, browser->GetMainFrame(), cmd->params,
                                                       cmd->command_id, 0);
                     }),
                     nullptr);
    webkit_context_menu_append(
        menu_, webkit_context_menu_item_new_from_gaction(G_ACTION(action), U8(label).c_str(), nullptr));
    g_object_unref(action);
    return true;
  }
  bool AddSeparator() override {
    if (!menu_)
      return false;
    webkit_context_menu_append(menu_, webkit_context_menu_item_new_separator());
    return true;
  }

 private:
  WebKitContextMenu* menu_;
  std::weak_ptr<WebKitBrowser> browser_;
  RefPtr<ContextMenuParams> params_;
};

// Answers a file chooser the handler took over; unanswered, it is cancelled.
class FileChooserCallback : public FileDialogCallback {
 public:
  explicit FileChooserCallback(WebKitFileChooserRequest* request)
      : request_(GObjectPtr<WebKitFileChooserRequest>::Ref(request)) {}
  ~FileChooserCallback() override { Cancel(); }
  void Continue(int, const std::vector<String>& file_paths) override {
    if (!request_)
      return;
    std::vector<std::string> paths;
    for (const String& path : file_paths)
      paths.push_back(U8(path));
    std::vector<const gchar*> list;
    for (const std::string& path : paths)
      list.push_back(path.c_str());
    list.push_back(nullptr);
    webkit_file_chooser_request_select_files(request_.get(), list.data());
    request_.reset();
  }
  void Cancel() override {
    if (!request_)
      return;
    webkit_file_chooser_request_cancel(request_.get());
    request_.reset();
  }

 private:
  GObjectPtr<WebKitFileChooserRequest> request_;
};

class ViewDownloadItem : public DownloadItem {
 public:
  explicit ViewDownloadItem(WebKitDownload* download) : download_(GObjectPtr<WebKitDownload>::Ref(download)) {
    static uint32_t next_id = 1;
    id_ = next_id++;
  }
  bool IsValid() const override { return download_.get() != nullptr; }
  bool IsInProgress() const override { return !finished_ && !canceled_; }
  bool IsComplete() const override { return finished_ && !canceled_; }
  bool IsCanceled() const override { return canceled_; }
  int GetPercentComplete() const override {
    return static_cast<int>(webkit_download_get_estimated_progress(download_.get()) * 100);
  }
  int64_t GetReceivedBytes() const override {
    return static_cast<int64_t>(webkit_download_get_received_data_length(download_.get()));
  }
  int64_t GetTotalBytes() const override {
    WebKitURIResponse* response = webkit_download_get_response(download_.get());
    return response ? static_cast<int64_t>(webkit_uri_response_get_content_length(response)) : 0;
  }
  uint32_t GetId() const override { return id_; }
  String GetURL() const override {
    WebKitURIRequest* request = webkit_download_get_request(download_.get());
    return request ? U16(webkit_uri_request_get_uri(request)) : String();
  }
  String GetSuggestedFileName() const override { return suggested_; }
  String GetFullPath() const override {
    const char* destination = webkit_download_get_destination(download_.get());
    if (!destination)
      return String();
    gchar* path = g_filename_from_uri(destination, nullptr, nullptr);
    String result = U16(path ? path : destination);
    g_free(path);
    return result;
  }
  WebKitDownload* download() const { return download_.get(); }
  void set_suggested(const String& name) { suggested_ = name; }
  void set_finished() { finished_ = true; }
  void set_canceled() { canceled_ = true; }

 private:
  GObjectPtr<WebKitDownload> download_;
  uint32_t id_ = 0;
  String suggested_;
  bool finished_ = false;
  bool canceled_ = false;
};

// Starts the download where the handler says; never continued, it is cancelled.
class DownloadStartCallback : public BeforeDownloadCallback {
 public:
  explicit DownloadStartCallback(RefPtr<ViewDownloadItem> item) : item_(std::move(item)) {}
  ~DownloadStartCallback() override {
    if (continued_)
      return;
    // Cancelled from a task: the download is still inside its signal here.
    WebKitDownload* download = static_cast<WebKitDownload*>(g_object_ref(item_->download()));
    g_idle_add(
        +[](gpointer data) -> gboolean {
          webkit_download_cancel(static_cast<WebKitDownload*>(data));
          g_object_unref(data);
          return G_SOURCE_REMOVE;
        },
        download);
  }
  void Continue(const String& download_path, bool) override {
    if (continued_ || download_path.empty())
      return;
    continued_ = true;
    std::string path = U8(download_path);
    gchar* uri = g_str_has_prefix(path.c_str(), "file://") ? g_strdup(path.c_str())
                                                            : g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri)
      webkit_download_set_destination(item_->download(), uri);
    g_free(uri);
  }

 private:
  RefPtr<ViewDownloadItem> item_;
  bool continued_ = false;
};

class DownloadControl : public DownloadItemCallback {
 public:
  explicit DownloadControl(RefPtr<ViewDownloadItem> item) : item_(std::move(item)) {}
  void Cancel() override { webkit_download_cancel(item_->download()); }
  // WebKitGTK downloads cannot pause.
  void Pause() override {}
  void Resume() override {}

 private:
  RefPtr<ViewDownloadItem> item_;
};

struct DownloadState {
  std::weak_ptr<WebKitBrowser> browser;
  RefPtr<ViewDownloadItem> item;
};

class ViewDragData : public DragData {
 public:
  explicit ViewDragData(GdkDragContext* context) {
    for (GList* l = gdk_drag_context_list_targets(context); l; l = l->next) {
      gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(l->data));
      if (name && std::strcmp(name, "text/uri-list") == 0)
        is_file_ = true;
      if (name && std::strcmp(name, "_NETSCAPE_URL") == 0)
        is_link_ = true;
      g_free(name);
    }
  }
  bool IsLink() const override { return is_link_; }
  bool IsFile() const override { return is_file_ && !is_link_; }
  String GetLinkURL() const override { return String(); }

 private:
  bool is_link_ = false;
  bool is_file_ = false;
};

GdkModifierType ToGdkModifiers(uint32_t flags) {
  guint state = 0;
  if (flags & kEventFlagShiftDown)
    state |= GDK_SHIFT_MASK;
  if (flags & kEventFlagControlDown)
    state |= GDK_CONTROL_MASK;
  if (flags & kEventFlagAltDown)
    state |= GDK_MOD1_MASK;
  if (flags & kEventFlagLeftMouseButton)
    state |= GDK_BUTTON1_MASK;
  if (flags & kEventFlagMiddleMouseButton)
    state |= GDK_BUTTON2_MASK;
  if (flags & kEventFlagRightMouseButton)
    state |= GDK_BUTTON3_MASK;
  if (flags & kEventFlagCapsLockOn)
    state |= GDK_LOCK_MASK;
  return static_cast<GdkModifierType>(state);
}

uint32_t FromGdkModifiers(guint state) {
  uint32_t flags = 0;
  if (state & GDK_SHIFT_MASK)
    flags |= kEventFlagShiftDown;
  if (state & GDK_CONTROL_MASK)
    flags |= kEventFlagControlDown;
  if (state & GDK_MOD1_MASK)
    flags |= kEventFlagAltDown;
  if (state & GDK_LOCK_MASK)
    flags |= kEventFlagCapsLockOn;
  return flags;
}

// The keyval of a key that types no character (editing, navigation,
// modifier and function keys), or 0: the others arrive as characters.
guint KeyvalOfNonTextKey(int windows_key_code) {
  const guint keyval = windows_key_code > 0 ? base::KeyvalFromVirtualKey(static_cast<unsigned>(windows_key_code)) : 0;
  const guint32 c = keyval ? gdk_keyval_to_unicode(keyval) : 0;
  return keyval && (c < 0x20 || c == 0x7F) ? keyval : 0;
}

KeyEvent ToKeyEvent(const GdkEventKey* event) {
  KeyEvent key;
  key.type = event->type == GDK_KEY_RELEASE ? KeyEventType::kKeyUp : KeyEventType::kRawKeyDown;
  key.modifiers = FromGdkModifiers(event->state);
  key.windows_key_code = static_cast<int>(base::VirtualKeyFromKeyval(event->keyval).vk);
  key.native_key_code = event->hardware_keycode;
  key.character = static_cast<char16_t>(gdk_keyval_to_unicode(event->keyval));
  key.unmodified_character = key.character;
  return key;
}

WebKitRuntime* Runtime() { return WebKitRuntime::Get(); }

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

WebKitBrowser::WebKitBrowser(WebKitWebView* view, RefPtr<Client> client, const WindowInfo& window_info)
    : view_(GObjectPtr<WebKitWebView>::Sink(view)),
      client_(std::move(client)),
      window_info_(window_info),
      windowless_(window_info.windowless_rendering_enabled) {}

WebKitBrowser::~WebKitBrowser() = default;

void WebKitBrowser::Start(const String& url) {
  WebKitWebView* view = view_.get();
  page_id_ = webkit_web_view_get_page_id(view);
  main_frame_ = std::make_shared<UIFrame>(weak_from_this(), true, 0, String());
  ApplyPreferences();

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
  Runtime()->AddBrowser(shared_from_this());
  if (!url.empty())
    LoadURLInView(url);

  // The client hears of the browser from a task, as of any engine creation.
  std::weak_ptr<WebKitBrowser> weak = weak_from_this();
  Runtime()->PostTask(ThreadId::kUI, [weak] {
    auto self = weak.lock();
    if (!self || self->closed_)
      return;
    if (auto* handler = self->client_->GetLifeSpanHandler())
      handler->OnAfterCreated(self);
  });
}

void WebKitBrowser::ApplyPreferences() {
  if (!view_)
    return;
  WebKitSettings* settings = webkit_web_view_get_settings(view_.get());
  const EngineOptions& options = Runtime()->options();
  webkit_settings_set_enable_webgl(settings, options.enable_webgl);
  ApplyTuning(settings);
  // Window requests must reach the popup policy, with or without a gesture.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  // Console messages are swallowed, never written to the process output.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  // The SWF runtime seam: whether plug-in content may run, and where from.
  const bool flash = options.plugins_allowed && Runtime()->plugins_enabled();
  g_object_set_data(G_OBJECT(view_.get()), "engine-plugins-allowed", GINT_TO_POINTER(flash ? 1 : 0));
  Runtime()->flash().ApplyToView(view_.get(), flash);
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
  Runtime()->RemoveBrowser(page_id_);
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

RefPtr<RequestContext> WebKitBrowser::GetRequestContext() { return Runtime()->GetGlobalRequestContext(); }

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
  webkit_web_view_try_close(view_.get());
}

void WebKitBrowser::SetAudioMuted(bool mute) {
  if (view_)
    webkit_web_view_set_is_muted(view_.get(), mute);
}

bool WebKitBrowser::IsAudioMuted() { return view_ && webkit_web_view_get_is_muted(view_.get()); }

void WebKitBrowser::SetFocus(bool focus) {
  if (view_ && focus)
    gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
}

void WebKitBrowser::SendFocusEvent(bool set_focus) {
  if (!view_)
    return;
  if (set_focus) {
    gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
    return;
  }
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view_.get()));
  if (!window)
    return;
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = static_cast<GdkWindow*>(g_object_ref(window));
  event->focus_change.in = FALSE;
  SendSyntheticEvent(event);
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
  if (!view_)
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

void WebKitBrowser::SendSyntheticEvent(GdkEvent* event) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view_.get()));
  if (window) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    if (seat) {
      const bool is_key = event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE;
      gdk_event_set_device(event, is_key ? gdk_seat_get_keyboard(seat) : gdk_seat_get_pointer(seat));
    }
    gtk_widget_event(GTK_WIDGET(view_.get()), event);
  }
  gdk_event_free(event);
}

void WebKitBrowser::SendMouseClickEvent(const MouseEvent& mouse, MouseButtonType type, bool mouse_up,
                                        int click_count) {
  if (!view_ || !gtk_widget_get_window(GTK_WIDGET(view_.get())))
    return;
  GdkEventType event_type = mouse_up ? GDK_BUTTON_RELEASE : (click_count >= 2 ? GDK_2BUTTON_PRESS : GDK_BUTTON_PRESS);
  GdkEvent* event = gdk_event_new(event_type);
  event->button.window = static_cast<GdkWindow*>(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view_.get()))));
  event->button.time = GDK_CURRENT_TIME;
  event->button.x = mouse.x;
  event->button.y = mouse.y;
  event->button.state = ToGdkModifiers(mouse.modifiers);
  event->button.button = type == MouseButtonType::kLeft ? 1 : type == MouseButtonType::kMiddle ? 2 : 3;
  SendSyntheticEvent(event);
}

void WebKitBrowser::SendMouseMoveEvent(const MouseEvent& mouse, bool mouse_leave) {
  if (!view_ || !gtk_widget_get_window(GTK_WIDGET(view_.get())))
    return;
  GdkEvent* event = gdk_event_new(mouse_leave ? GDK_LEAVE_NOTIFY : GDK_MOTION_NOTIFY);
  GdkWindow* window = static_cast<GdkWindow*>(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view_.get()))));
  if (mouse_leave) {
    event->crossing.window = window;
    event->crossing.time = GDK_CURRENT_TIME;
    event->crossing.x = mouse.x;
    event->crossing.y = mouse.y;
    event->crossing.mode = GDK_CROSSING_NORMAL;
  } else {
    event->motion.window = window;
    event->motion.time = GDK_CURRENT_TIME;
    event->motion.x = mouse.x;
    event->motion.y = mouse.y;
    event->motion.state = ToGdkModifiers(mouse.modifiers);
  }
  SendSyntheticEvent(event);
}

void WebKitBrowser::SendMouseWheelEvent(const MouseEvent& mouse, int delta_x, int delta_y) {
  if (!view_ || !gtk_widget_get_window(GTK_WIDGET(view_.get())))
    return;
  GdkEvent* event = gdk_event_new(GDK_SCROLL);
  event->scroll.window = static_cast<GdkWindow*>(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view_.get()))));
  event->scroll.time = GDK_CURRENT_TIME;
  event->scroll.x = mouse.x;
  event->scroll.y = mouse.y;
  // The deltas say the direction already; WebKit would turn a Shift-held
  // scroll into the other axis once more.
  event->scroll.state = ToGdkModifiers(mouse.modifiers) & ~GDK_SHIFT_MASK;
  event->scroll.direction = GDK_SCROLL_SMOOTH;
  // One notch (120) scrolls one step; positive deltas move up or left.
  event->scroll.delta_x = -delta_x / 120.0;
  event->scroll.delta_y = -delta_y / 120.0;
  SendSyntheticEvent(event);
}

void WebKitBrowser::SendKeyEvent(const KeyEvent& key) {
  if (!view_ || !gtk_widget_get_window(GTK_WIDGET(view_.get())))
    return;
  guint keyval = KeyvalOfNonTextKey(key.windows_key_code);
  if (key.type == KeyEventType::kChar) {
    // Text arrives as characters: the character, else the key code (a Windows
    // character message carries the character there). Control characters
    // (Enter, Tab, Backspace, Escape) came already as raw keys; a lone
    // surrogate is no character.
    const char16_t ch = key.character ? key.character : static_cast<char16_t>(key.windows_key_code);
    if (ch < 0x20 || ch == 0x7F || (ch >= 0xD800 && ch <= 0xDFFF))
      return;
    keyval = gdk_unicode_to_keyval(ch);
  } else if (keyval == 0) {
    // Printable keys come again as characters, except with Control held
    // (shortcuts such as Ctrl+A), which produces none.
    const int code = key.windows_key_code;
    const bool letter_or_digit = (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9');
    if (!(key.modifiers & kEventFlagControlDown) || !letter_or_digit)
      return;
    keyval = gdk_unicode_to_keyval(static_cast<guint32>(code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code));
  }
  GdkEventType type = key.type == KeyEventType::kKeyUp ? GDK_KEY_RELEASE : GDK_KEY_PRESS;
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view_.get()));
  auto make = [&](GdkEventType event_type) {
    GdkEvent* event = gdk_event_new(event_type);
    event->key.window = static_cast<GdkWindow*>(g_object_ref(window));
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = ToGdkModifiers(key.modifiers);
    event->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_window_get_display(window)), keyval, &keys,
                                          &n) &&
        n > 0)
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    return event;
  };
  SendSyntheticEvent(make(type));
  if (key.type == KeyEventType::kChar)
    SendSyntheticEvent(make(GDK_KEY_RELEASE));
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

void WebKitBrowser::SchedulePaint() {
  if (paint_scheduled_ || closed_)
    return;
  paint_scheduled_ = true;
  std::weak_ptr<WebKitBrowser> weak = weak_from_this();
  Runtime()->PostTask(ThreadId::kUI, [weak] {
    if (auto self = weak.lock()) {
      self->paint_scheduled_ = false;
      self->PaintNow();
    }
  });
}

void WebKitBrowser::PaintNow() {
  if (closed_ || !offscreen_window_)
    return;
  RenderHandler* render = client_->GetRenderHandler();
  cairo_surface_t* source = gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(offscreen_window_));
  if (!render || !source)
    return;
  const int width = gtk_widget_get_allocated_width(offscreen_window_);
  const int height = gtk_widget_get_allocated_height(offscreen_window_);
  if (width <= 0 || height <= 0)
    return;
  std::shared_ptr<PaintFrame> frame = frame_pool_.Acquire(width, height);
  if (!frame)
    return;
  // Cairo's ARGB32 with rows of width * 4 bytes is the frame's layout (B, G, R,
  // A in memory), so the window's pixels go straight into the pooled frame.
  cairo_surface_t* target =
      cairo_image_surface_create_for_data(frame->data(), CAIRO_FORMAT_ARGB32, width, height, frame->stride());
  cairo_t* cr = cairo_create(target);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_finish(target);
  const bool drawn = cairo_surface_status(target) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(target);
  if (drawn)
    render->OnPaintFrame(shared_from_this(), PaintElementType::kView, {Rect{0, 0, width, height}}, std::move(frame));
}

void WebKitBrowser::HandleDownload(WebKitDownload* download) {
  auto* state = new DownloadState{weak_from_this(), std::make_shared<ViewDownloadItem>(download)};
  g_object_set_data_full(G_OBJECT(download), "engine-download", state,
                         [](gpointer data) { delete static_cast<DownloadState*>(data); });
  g_signal_connect(download, "decide-destination",
                   G_CALLBACK(+[](WebKitDownload* d, gchar* suggested, gpointer) -> gboolean {
                     auto* s = static_cast<DownloadState*>(g_object_get_data(G_OBJECT(d), "engine-download"));
                     auto browser = s ? s->browser.lock() : nullptr;
                     if (!s)
                       return FALSE;
                     s->item->set_suggested(U16(suggested));
                     auto callback = std::make_shared<DownloadStartCallback>(s->item);
                     DownloadHandler* handler = browser ? browser->GetClient()->GetDownloadHandler() : nullptr;
                     if (handler && !browser->closed())
                       handler->OnBeforeDownload(browser, s->item, U16(suggested), callback);
                     // Not continued by anyone: the callback cancels the download.
                     return TRUE;
                   }),
                   nullptr);
  auto updated = +[](WebKitDownload* d, gpointer) {
    auto* s = static_cast<DownloadState*>(g_object_get_data(G_OBJECT(d), "engine-download"));
    auto browser = s ? s->browser.lock() : nullptr;
    DownloadHandler* handler = browser ? browser->GetClient()->GetDownloadHandler() : nullptr;
    if (handler && !browser->closed())
      handler->OnDownloadUpdated(browser, s->item, std::make_shared<DownloadControl>(s->item));
  };
  g_signal_connect(download, "received-data", G_CALLBACK(+[](WebKitDownload* d, guint64, gpointer data) {
                     reinterpret_cast<void (*)(WebKitDownload*, gpointer)>(data)(d, nullptr);
                   }),
                   reinterpret_cast<gpointer>(updated));
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer data) {
                     auto* s = static_cast<DownloadState*>(g_object_get_data(G_OBJECT(d), "engine-download"));
                     if (s)
                       s->item->set_finished();
                     reinterpret_cast<void (*)(WebKitDownload*, gpointer)>(data)(d, nullptr);
                   }),
                   reinterpret_cast<gpointer>(updated));
  g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload* d, GError*, gpointer) {
                     auto* s = static_cast<DownloadState*>(g_object_get_data(G_OBJECT(d), "engine-download"));
                     if (s)
                       s->item->set_canceled();
                   }),
                   nullptr);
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
  life_span->OnBeforePopup(browser, browser->GetMainFrame(), url, frame_name, DispositionOf(action),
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
  RequestHandler* handler = self->client_->GetRequestHandler();
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  if (!handler || !request)
    return FALSE;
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
      load->OnLoadStart(browser, self->main_frame_,
                        static_cast<TransitionType>(
                            GPOINTER_TO_INT(g_object_get_data(G_OBJECT(view), "engine-transition"))));
      break;
    case WEBKIT_LOAD_FINISHED: {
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
  auto message = ProcessMessage::Create(U16(name));
  // Parameters of another shape are not ours: dropped.
  if (!VariantToList(parameters, message->GetArgumentList()))
    return TRUE;
  self->client_->OnProcessMessageReceived(self->shared_from_this(), self->main_frame_, ProcessId::kRenderer, message);
  return TRUE;
}

void WebKitBrowser::OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  RequestHandler* handler = self->client_->GetRequestHandler();
  if (!handler)
    return;
  TerminationStatus status = TerminationStatus::kAbnormal;
  if (reason == WEBKIT_WEB_PROCESS_CRASHED)
    status = TerminationStatus::kCrashed;
  else if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT)
    status = TerminationStatus::kOutOfMemory;
  else if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
    status = TerminationStatus::kKilled;
  handler->OnRenderProcessTerminated(self->shared_from_this(), status);
}

void WebKitBrowser::OnClose(WebKitWebView*, gpointer data) { static_cast<WebKitBrowser*>(data)->Destroy(); }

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

cairo_surface_t* WebKitBrowser::OnCreateOffscreenSurface(GdkWindow*, gint width, gint height, gpointer) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
    return surface;
  // GDK makes its own then.
  cairo_surface_destroy(surface);
  return nullptr;
}

gboolean WebKitBrowser::OnOffscreenDamage(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<WebKitBrowser*>(data)->SchedulePaint();
  return FALSE;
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
