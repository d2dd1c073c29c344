#pragma once
// A list of callbacks to run once, each of which may be taken back before it
// runs. Adding returns a handle; calling the handle removes the entry if it
// has not run yet (calling it later is harmless).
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

  UnregisterCallback AddCallback(Closure callback);
  // Runs every entry once, in the order added, then the list is empty.
  // Entries added while running wait for the next Run.
  void Run();
  void Clear();
  bool IsEmpty() const;
  size_t Size() const;

 private:
  struct Entries;
  std::shared_ptr<Entries> entries_;
};

}  // namespace base
