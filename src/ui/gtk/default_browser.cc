#include "ui/gtk/default_browser.h"

#include <gio/gio.h>

#include "base/session_bus.h"
#include "base/string_util.h"

namespace ui {
namespace {

void OnLaunched(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri_finish(result, &error) && error)
    g_error_free(error);
}

}  // namespace

bool OpenInDefaultBrowser(const std::u16string& url) {
  const std::string utf8 = base::UTF16ToUTF8(url);
  gchar* scheme = g_uri_parse_scheme(utf8.c_str());
  const bool web = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0);
  g_free(scheme);
  if (!web || !g_uri_is_valid(utf8.c_str(), G_URI_FLAGS_NONE, nullptr))
    return false;
  // The browser is the player's own program: it gets the user's environment,
  // not the client's stand-in for a missing session bus.
  GAppLaunchContext* context = g_app_launch_context_new();
  if (g_strcmp0(g_getenv("DBUS_SESSION_BUS_ADDRESS"), base::kNoSessionBusAddress) == 0)
    g_app_launch_context_unsetenv(context, "DBUS_SESSION_BUS_ADDRESS");
  g_app_info_launch_default_for_uri_async(utf8.c_str(), context, nullptr, &OnLaunched, nullptr);
  g_object_unref(context);
  return true;
}

}  // namespace ui
