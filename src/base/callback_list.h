#pragma once
// A list of callbacks to run once, each of which may be taken back before it
// runs. Adding returns a handle; calling the handle removes the entry if it
// has not run yet. Calling it later, twice, or after the list is destroyed is
// harmless. The list and its handles belong to one thread.
//
//   base::UnregisteredCallbackList list;
//   auto unregister = list.AddCallback([] { ... });
//   unregister();      // never runs
//   list.Run();        // runs and clears what is left

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "base/callback.h"

namespace base {

using UnregisterCallback = std::function<void()>;

class UnregisteredCallbackList {
 public:
  UnregisteredCallbackList();
  ~UnregisteredCallbackList();
  UnregisteredCallbackList(const UnregisteredCallbackList&) = delete;
  UnregisteredCallbackList& operator=(const UnregisteredCallbackList&) = delete;

  // An empty callback is not added; its handle does nothing.
  UnregisterCallback AddCallback(Closure callback);
  // Runs every entry once, in the order added, then the list is empty.
  // Entries added while running wait for the next Run; entries unregistered
  // or cleared while running do not run. A callback may destroy the list;
  // the entries left then do not run.
  void Run();
  void Clear();
  bool IsEmpty() const;
  size_t Size() const;

 private:
  struct Entries;
  std::shared_ptr<Entries> entries_;
};

}  // namespace base
