// What a browser's page asks of the client outside navigation: script
// dialogs, the context menu, file choosers, messages from its process
// (bridge calls answered on their reply), and the ends of its process and of
// the page itself.

#include <string_view>
#include <utility>

#include "base/string_util.h"
#include "engine/runtime.h"
#include "engine/webkit/engine_log.h"
#include "engine/webkit/engine_messages.h"
#include "engine/webkit/isolated_pages.h"
#include "engine/webkit/message_variant.h"
#include "engine/webkit/webkit_browser.h"
#include "engine/webkit/webkit_handler_adapters.h"
#include "engine/webkit/webkit_message_reply.h"

namespace engine::webkit {

using base::U16;
using base::U8;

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
  if (IsMessage(name, kEchoMessage)) {
    // The engine's round-trip probe from the page: answered at once, as it came.
    webkit_user_message_send_reply(user_message, webkit_user_message_new(kEchoMessage, parameters));
    return TRUE;
  }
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
  if (IsMessage(name, kMainNavigationMessage)) {
    if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) {
      const char* url = nullptr;
      g_variant_get(parameters, "(&s)", &url);
      self->main_navigations_.Note(url);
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
      // The main frame's load, redirected here: the main frame's own only
      // when its own document (or the client) started that load.
      RefPtr<Frame> frame = held.main_frame && self->main_navigations_.load_is_own()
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
  // An answer may go back on the message's own reply (the page sends each
  // message with one).
  message->SetReply(std::make_shared<UserMessageReply>(user_message, self->weak_from_this()));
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
  WriteEngineLog("WARNING", "engine", WebProcessEndedLogLine(self->page_id_, status).c_str());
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

}  // namespace engine::webkit
