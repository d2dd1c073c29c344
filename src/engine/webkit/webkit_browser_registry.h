#pragma once
// The browsers of the browser process by page identifier, while they live:
// kept by the runtime, which finds a download's browser here and applies
// preference changes to all; browsers add and remove themselves.

#include <cstdint>
#include <map>
#include <vector>

#include "engine/types.h"

namespace engine::webkit {

class WebKitBrowser;

class BrowserRegistry {
 public:
  void Add(uint64_t page_id, RefPtr<WebKitBrowser> browser) { browsers_[page_id] = std::move(browser); }
  void Remove(uint64_t page_id) { browsers_.erase(page_id); }
  RefPtr<WebKitBrowser> Find(uint64_t page_id) const {
    auto it = browsers_.find(page_id);
    return it == browsers_.end() ? nullptr : it->second;
  }
  // A copy: browsers may leave the registry while the caller walks it.
  std::vector<RefPtr<WebKitBrowser>> All() const {
    std::vector<RefPtr<WebKitBrowser>> all;
    for (const auto& [id, browser] : browsers_)
      all.push_back(browser);
    return all;
  }
  void Clear() { browsers_.clear(); }

 private:
  std::map<uint64_t, RefPtr<WebKitBrowser>> browsers_;
};

}  // namespace engine::webkit
