/*
 * Remembers for a short time which URLs the main frame was sent to, and from that tells whether a
 * starting load is its own. Note records a URL, Allowed consumes it when the navigation goes
 * ahead, and LoadStarted turns that into load_is_own, so they must run in that order. The free
 * functions judge schemes and set up a view.
 */
#include "engine/webkit/webkit_navigation.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

#include "engine/webkit/flash_runtime.h"

namespace engine::webkit {
namespace {

constexpr int64_t kMainNavigationUs = 2 * 1000 * 1000;
constexpr size_t kMostMainNavigations = 8;

}  // namespace

void RecentMainNavigations::Note(const char* url) {
  if (!url || !*url)
    return;
  const int64_t now = g_get_monotonic_time();
  // Expired entries go first, so that the limit of eight pushes out a live one only when needed;
  // the front is the oldest.
  std::erase_if(entries_, [now](const Entry& entry) { return now - entry.time_us > kMainNavigationUs; });
  if (entries_.size() >= kMostMainNavigations)
    entries_.erase(entries_.begin());
  entries_.push_back({url, now});
}

bool RecentMainNavigations::Take(const char* url) {
  if (!url)
    return false;
  const int64_t now = g_get_monotonic_time();
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    // Age is checked again because only Note clears out expired entries.
    return entry.url == url && now - entry.time_us <= kMainNavigationUs;
  });
  if (it == entries_.end())
    return false;
  // Removes one match only: a URL noted twice can be taken twice.
  entries_.erase(it);
  return true;
}

void RecentMainNavigations::Allowed(const char* url) {
  // Any other navigation that goes ahead in between (a frame's) makes the
  // next load no one's own: the safe side.
  allowed_own_us_ = Take(url) ? g_get_monotonic_time() : 0;
}

void RecentMainNavigations::LoadStarted() {
  load_is_own_ = allowed_own_us_ != 0 && g_get_monotonic_time() - allowed_own_us_ <= kMainNavigationUs;
  // Used up here, so the next load needs an Allowed of its own.
  allowed_own_us_ = 0;
}

bool IsLoadableScheme(const char* uri) {
  if (!uri)
    return false;
  const char* colon = std::strchr(uri, ':');
  if (!colon || colon == uri)
    return false;
  const std::string scheme = [&] {
    gchar* lower = g_ascii_strdown(uri, colon - uri);
    std::string text = lower;
    g_free(lower);
    return text;
  }();
  // WebKit's own, its PDF viewer's and the SWF runtime's.
  static constexpr const char* kLoadable[] = {"http",     "https",         "file",     "data",
                                              "blob",     "about",         "javascript", "resource",
                                              "webkit-pdfjs-viewer", FlashRuntime::kScheme};
  return std::any_of(std::begin(kLoadable), std::end(kLoadable),
                     [&](const char* known) { return scheme == known; });
}

void EnableNavigationEvents(WebKitWebView* view) {
  if (!view)
    return;
  // Fetched once and kept for the life of the process.
  static WebKitFeatureList* features = webkit_settings_get_all_features();
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  for (gsize i = 0; features && i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), "NavigationAPI") == 0)
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
  }
}

void RefusePrinting(WebKitWebView* view) {
  // Handled, and nothing done: no dialog, and the page's script goes on.
  g_signal_connect(view, "print", G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
}

}  // namespace engine::webkit
