/*
 * Answers echo messages from the view and runs series of echoes from the page. HandleEchoProbe
 * replies to the first kind directly and starts a PageEcho for the second; SendPageEcho and
 * OnPageEchoReply then alternate, with one message in flight per run, until the count is used up.
 */
#include "engine/render/echo_probe.h"

#include "engine/webkit/engine_messages.h"

namespace engine::render {

namespace {

// One run of echoes from the page: the text and how many are still to go.
struct PageEcho {
  GVariant* parameters;  // "(s)"
  int left;
};

void SendPageEcho(WebKitWebPage* page, PageEcho* echo);

void OnPageEchoReply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* echo = static_cast<PageEcho*>(data);
  WebKitWebPage* page = WEBKIT_WEB_PAGE(source);
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(page, result, nullptr);
  if (!reply) {
    // The view is gone or did not answer: the run ends.
    echo->left = 0;
  } else {
    g_object_unref(reply);
  }
  SendPageEcho(page, echo);
}

// Sends one echo or ends the run, and alone frees it. A count of 2 sends at 2 and at 1, then frees
// at 0; a negative count frees at once.
void SendPageEcho(WebKitWebPage* page, PageEcho* echo) {
  if (echo->left-- <= 0) {
    g_variant_unref(echo->parameters);
    delete echo;
    return;
  }
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(webkit::kEchoMessage, echo->parameters), nullptr,
                                       OnPageEchoReply, echo);
}

}  // namespace

bool HandleEchoProbe(WebKitWebPage* page, WebKitUserMessage* user_message) {
  const char* name = webkit_user_message_get_name(user_message);
  GVariant* parameters = webkit_user_message_get_parameters(user_message);
  if (webkit::IsMessage(name, webkit::kEchoMessage)) {
    webkit_user_message_send_reply(user_message, webkit_user_message_new(webkit::kEchoMessage, parameters));
    return true;
  }
  if (!webkit::IsMessage(name, webkit::kEchoFromPageMessage))
    return false;
  if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(is)"))) {
    gint32 count = 0;
    const char* text = nullptr;
    // The text is borrowed from the message, so the new tuple copies it; sinking the floating
    // reference lets the run send that tuple repeatedly.
    g_variant_get(parameters, "(i&s)", &count, &text);
    SendPageEcho(page, new PageEcho{g_variant_ref_sink(g_variant_new("(s)", text)), count});
  }
  return true;
}

}  // namespace engine::render
