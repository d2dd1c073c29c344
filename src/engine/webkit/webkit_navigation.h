#pragma once
// What a view decides about its page's navigations before they start, so that
// a navigation that is refused or sent elsewhere leaves the page as it was:
// its document, its loads and their callbacks.
//
//   RecentMainNavigations recent;
//   recent.Note("http://game/wd/play?m=game");   // the main frame's own ask
//   recent.Take("http://game/wd/play?m=game");   // true once, within 2 s

#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace engine::webkit {

// URLs the main frame was just sent to by its own document or by the client,
// as WebKit spells them; each is taken once, within 2 s of its note. The
// main frame's load in progress is its own when the navigation let go just
// before it started was such a URL; a redirect of that load inherits it.
class RecentMainNavigations {
 public:
  void Note(const char* url);
  bool Take(const char* url);
  // A navigation (not a redirect) that goes ahead.
  void Allowed(const char* url);
  // The main frame's load began (load-changed "started").
  void LoadStarted();
  bool load_is_own() const { return load_is_own_; }

 private:
  struct Entry {
    std::string url;
    int64_t time_us;
  };
  std::vector<Entry> entries_;
  int64_t allowed_own_us_ = 0;  // when the last navigation let go was an own one; 0: it was not
  bool load_is_own_ = false;
};

// Whether the engine loads uri's scheme (http, https, file, data, blob, about,
// javascript, resource, WebKit's PDF viewer and the engine's own). A navigation to any other
// (tencent:, mailto:, steam:, ...) would only put the engine's error page in
// the page's place, and the client launches nothing for it: it is refused.
bool IsLoadableScheme(const char* uri);

// Turns on the page's "navigate" event (the Navigation API) for a view whose
// navigations are held: its page process reports the main frame's own asks
// from it (engine/render/navigation_watcher.h).
void EnableNavigationEvents(WebKitWebView* view);

// Pages never print: window.print() returns at once and shows nothing.
void RefusePrinting(WebKitWebView* view);

}  // namespace engine::webkit
