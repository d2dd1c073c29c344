// The real engine in a real window: a page served on 127.0.0.1 finishes
// loading, the link it follows is seen as a navigation decision, and the
// project's web-process module is loaded and answers a user message.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace {

// One GLib main loop, run twice on the test's thread, both serves the HTTP pages and delivers
// WebKit's signals. The callbacks record what they see in a single Observed owned by the test
// body, and they quit the loop when a stage is over. The first run ends at the second finished
// load, the second at the reply to "ping". One timer covers both runs, so a stalled stage ends the
// wait instead of hanging the program. The checks run between and after the loop runs.
constexpr char kFirstPage[] =
    "<html><body><a id='next' href='/next'>next</a>"
    "<script>window.onload = () => document.getElementById('next').click();</script>"
    "</body></html>";
constexpr char kNextPage[] = "<html><head><title>next</title></head><body>arrived</body></html>";

void ServePage(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer) {
  // Any path other than /next gets the first page, including the /first that the test opens.
  const char* body = g_str_equal(path, "/next") ? kNextPage : kFirstPage;
  soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
  // SOUP_MEMORY_STATIC makes libsoup keep the pointer without copying, which is valid because both
  // pages have static storage.
  soup_server_message_set_response(msg, "text/html", SOUP_MEMORY_STATIC, body, strlen(body));
}

struct Observed {
  GMainLoop* loop = nullptr;
  std::vector<std::string> finished_loads;
  std::vector<std::string> navigation_decisions;
  std::string reply_name;
  guint64 reply_page_id = 0;
  bool timed_out = false;
};

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* seen = static_cast<Observed*>(data);
  if (event != WEBKIT_LOAD_FINISHED)
    return;
  seen->finished_loads.push_back(webkit_web_view_get_uri(view));
  // A failed load also reports FINISHED, so the count alone proves nothing and the test compares
  // the addresses afterwards. Testing for exactly 2 keeps a later load from ending the second run
  // before the reply arrives.
  if (seen->finished_loads.size() == 2)
    g_main_loop_quit(seen->loop);
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto* seen = static_cast<Observed*>(data);
  // Response decisions arrive through this signal too and are a different class, so the type must
  // be checked before the cast below.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    seen->navigation_decisions.push_back(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  }
  return FALSE;  // default handling: the navigation goes ahead
}

gboolean OnTimeout(gpointer data) {
  auto* seen = static_cast<Observed*>(data);
  seen->timed_out = true;
  g_main_loop_quit(seen->loop);
  return G_SOURCE_REMOVE;
}

void OnInitializeExtensions(WebKitWebContext* context, gpointer) {
  // WebKit reads this directory when it launches a web process, so it has to be set from this
  // signal and not after the page loads.
  webkit_web_context_set_web_extensions_directory(context, PROOF_EXTENSION_DIR);
}

void OnReply(GObject* view, GAsyncResult* result, gpointer data) {
  auto* seen = static_cast<Observed*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (reply) {
    // The name belongs to the reply, so it is copied into the string before the unref.
    seen->reply_name = webkit_user_message_get_name(reply);
    GVariant* params = webkit_user_message_get_parameters(reply);
    // "(t)" is a tuple of one unsigned 64-bit integer. With other parameters the id stays 0 and
    // the final comparison fails.
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(t)")))
      g_variant_get(params, "(t)", &seen->reply_page_id);
    g_object_unref(reply);
  } else {
    g_error_free(error);
  }
  g_main_loop_quit(seen->loop);
}

TEST(EngineProof, LoadsNavigatesAndTalksToOurModule) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";

  SoupServer* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(server, nullptr, ServePage, nullptr, nullptr);
  GError* error = nullptr;
  // Port 0 lets the system pick a free port, which is why the address is read back from the
  // server.
  ASSERT_TRUE(soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error));
  GSList* uris = soup_server_get_uris(server);
  ASSERT_NE(uris, nullptr);
  char* base = g_uri_to_string(static_cast<GUri*>(uris->data));
  const std::string first_url = std::string(base) + "first";
  g_free(base);
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

  Observed seen;
  seen.loop = g_main_loop_new(nullptr, FALSE);
  WebKitWebContext* context = webkit_web_context_new();
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(OnInitializeExtensions), nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), &seen);
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), &seen);
  gtk_widget_show_all(window);

  guint timer = g_timeout_add_seconds(60, OnTimeout, &seen);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), first_url.c_str());
  g_main_loop_run(seen.loop);
  ASSERT_FALSE(seen.timed_out) << "pages did not finish loading";

  ASSERT_EQ(seen.finished_loads.size(), 2u);
  EXPECT_EQ(seen.finished_loads[0], first_url);
  EXPECT_NE(seen.finished_loads[1].find("/next"), std::string::npos);
  bool saw_link = false;
  // The list also holds the decision for the first page, so it is searched and not indexed.
  for (const auto& url : seen.navigation_decisions)
    saw_link = saw_link || url.find("/next") != std::string::npos;
  EXPECT_TRUE(saw_link) << "no navigation decision for the followed link";

  webkit_web_view_send_message_to_page(WEBKIT_WEB_VIEW(view), webkit_user_message_new("ping", nullptr), nullptr,
                                       OnReply, &seen);
  g_main_loop_run(seen.loop);
  ASSERT_FALSE(seen.timed_out) << "the web-process module did not answer";
  EXPECT_EQ(seen.reply_name, "pong");
  EXPECT_EQ(seen.reply_page_id, webkit_web_view_get_page_id(WEBKIT_WEB_VIEW(view)));

  // Still pending here: had it fired, timed_out would have ended the test earlier.
  g_source_remove(timer);
  gtk_widget_destroy(window);
  g_object_unref(context);
  g_main_loop_unref(seen.loop);
  soup_server_disconnect(server);
  g_object_unref(server);
}

}  // namespace
