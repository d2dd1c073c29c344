#include "base/callback_list.h"

#include <utility>

namespace base {

struct UnregisteredCallbackList::Entries {
  // Keyed by a rising number, so iteration is the order of adding.
  std::map<uint64_t, Closure> callbacks;
  uint64_t next_id = 0;
};

UnregisteredCallbackList::UnregisteredCallbackList() : entries_(std::make_shared<Entries>()) {}

// Clearing (not just releasing) the entries stops a Run that is in progress.
UnregisteredCallbackList::~UnregisteredCallbackList() { Clear(); }

UnregisterCallback UnregisteredCallbackList::AddCallback(Closure callback) {
  if (!callback)
    return [] {};  // nothing to run, nothing to take back
  const uint64_t id = entries_->next_id++;
  entries_->callbacks.emplace(id, std::move(callback));
  // The handle holds the entries weakly: after the list is gone it does nothing.
  std::weak_ptr<Entries> weak = entries_;
  return [weak, id] {
    if (auto entries = weak.lock())
      entries->callbacks.erase(id);
  };
}

void UnregisteredCallbackList::Run() {
  // A callback may destroy the list, clear it, unregister later entries or add
  // new ones; work on our own reference and take one entry at a time.
  std::shared_ptr<Entries> entries = entries_;
  const uint64_t end = entries->next_id;  // entries added from here on wait
  while (!entries->callbacks.empty()) {
    auto first = entries->callbacks.begin();
    if (first->first >= end)
      break;
    Closure callback = std::move(first->second);
    entries->callbacks.erase(first);
    callback();
  }
}

void UnregisteredCallbackList::Clear() {
  // Destroyed after the swap, so a capture's destructor may use the list.
  std::map<uint64_t, Closure> dropped;
  dropped.swap(entries_->callbacks);
}

bool UnregisteredCallbackList::IsEmpty() const { return entries_->callbacks.empty(); }

size_t UnregisteredCallbackList::Size() const { return entries_->callbacks.size(); }

}  // namespace base
