#include "ui/gtk/default_browser.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstring>

#include "base/session_bus.h"
#include "base/start_environment.h"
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
  // The browser is the player's own program: it gets the environment the
  // client started with, none of what the client set for the engine (its
  // runtime folder first in PATH, the script engine's tuning), and never the
  // client's stand-in for a missing session bus.
  GAppLaunchContext* context = g_app_launch_context_new();
  const auto start = base::StartEnvironment();
  gchar** current = g_get_environ();
  for (gchar** entry = current; *entry; ++entry) {
    const std::string name(*entry, std::strcspn(*entry, "="));
    if (std::none_of(start.begin(), start.end(), [&](const auto& variable) { return variable.first == name; }))
      g_app_launch_context_unsetenv(context, name.c_str());
  }
  g_strfreev(current);
  for (const auto& [name, value] : start) {
    if (name == "DBUS_SESSION_BUS_ADDRESS" && value == base::kNoSessionBusAddress)
      g_app_launch_context_unsetenv(context, name.c_str());
    else
      g_app_launch_context_setenv(context, name.c_str(), value.c_str());
  }
  g_app_info_launch_default_for_uri_async(utf8.c_str(), context, nullptr, &OnLaunched, nullptr);
  g_object_unref(context);
  return true;
}

}  // namespace ui
