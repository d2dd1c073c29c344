#include "ui/gtk/default_browser.h"

#include <gio/gio.h>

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
  g_app_info_launch_default_for_uri_async(utf8.c_str(), nullptr, nullptr, &OnLaunched, nullptr);
  return true;
}

}  // namespace ui
