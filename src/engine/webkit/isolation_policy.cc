#include "engine/webkit/isolation_policy.h"

#include <map>
#include <string_view>

namespace engine::webkit {

namespace {

// The value's token: one structured-header item, parameters (";...") aside.
// A list (a repeated header or a comma) is no valid policy.
std::string_view TokenOf(const char* value) {
  std::string_view text(value);
  if (text.find(',') != std::string_view::npos)
    return {};
  text = text.substr(0, text.find(';'));
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

struct PageState {
  bool shared_memory = false;  // its process was launched with it
  bool wants = false;          // a launch for it now gets it
  std::string relaunched;      // the URI loaded again, until it commits
  std::string refused;         // a URI whose document ended a process with it
};

std::map<uint64_t, PageState>& Pages() {
  static auto* pages = new std::map<uint64_t, PageState>();
  return *pages;
}

uint64_t& NavigatingPage() {
  static uint64_t page = 0;
  return page;
}

}  // namespace

bool IsolatingHeaders(const char* opener_policy, const char* embedder_policy) {
  if (!opener_policy || !embedder_policy)
    return false;
  return TokenOf(opener_policy) == "same-origin" && TokenOf(embedder_policy) == "require-corp";
}

void NavigationStarts(uint64_t page_id) { NavigatingPage() = page_id; }

bool IsolatedLaunch() {
  auto it = Pages().find(NavigatingPage());
  if (it == Pages().end())
    return false;
  it->second.shared_memory = it->second.wants;
  return it->second.wants;
}

ResponseStep OnMainFrameResponse(uint64_t page_id, const std::string& uri, bool isolating, bool get) {
  PageState& page = Pages()[page_id];
  if (uri == page.refused)
    isolating = false;
  if (page.shared_memory == isolating || !get || page.relaunched == uri)
    return ResponseStep::kUse;  // as it needs, or loaded again once already
  page.wants = isolating;
  page.relaunched = uri;
  NavigationStarts(page_id);
  return ResponseStep::kRelaunch;
}

void PageCommitted(uint64_t page_id) {
  if (auto it = Pages().find(page_id); it != Pages().end())
    it->second.relaunched.clear();
}

void ProcessEnded(uint64_t page_id, const std::string& uri) {
  if (auto it = Pages().find(page_id); it != Pages().end() && it->second.shared_memory)
    it->second.refused = uri;
}

void PageClosed(uint64_t page_id) { Pages().erase(page_id); }

bool LoadingAgain(uint64_t page_id) {
  auto it = Pages().find(page_id);
  return it != Pages().end() && !it->second.relaunched.empty();
}

}  // namespace engine::webkit
