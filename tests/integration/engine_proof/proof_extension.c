/* A minimal web-process module: answers the user message "ping" with "pong"
 * carrying the page's identifier, so the browser side can see it was loaded. */
#include <webkit2/webkit-web-extension.h>

static gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer user_data) {
  (void)user_data;
  if (g_strcmp0(webkit_user_message_get_name(message), "ping") != 0)
    return FALSE;
  GVariant* params = g_variant_new("(t)", webkit_web_page_get_id(page));
  webkit_user_message_send_reply(message, webkit_user_message_new("pong", params));
  return TRUE;
}

static void on_page_created(WebKitWebExtension* extension, WebKitWebPage* page, gpointer user_data) {
  (void)extension;
  (void)user_data;
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), NULL);
}

G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), NULL);
}
