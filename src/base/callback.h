#pragma once
// Weak callbacks: a callable bound to its owner's token that does nothing once
// the owner is gone. Everything posted to a loop or handed to the kit, to a
// control or to the engine holds one, so a late task never touches a dead object.
//
//   class Form : public base::SupportWeakCallback { ... };
//   auto cb = form->ToWeakCallback([form] { form->Reload(); });
//   base::ThreadManager::PostTask(0, cb);   // dropped if form is deleted first
//
// A dropped callback whose result is bool yields false; other results yield a
// value-initialised R. The token is a shared flag checked when the callback
// runs, on the thread that runs it, so a weak callback may be made on one thread
// and posted to another. The owner itself must only be used and destroyed on
// the thread that runs its callbacks: the check says "alive now", and only that
// thread can keep it so. An owner that must stop its callbacks before its own
// destructor body runs calls CancelWeakCallbacks first.

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace base {

using Closure = std::function<void()>;

// Shared by an owner and every weak callback made from it.
struct WeakFlag {};

template <typename F>
class WeakCallback {
 public:
  WeakCallback() = default;
  WeakCallback(std::weak_ptr<WeakFlag> flag, F f) : flag_(std::move(flag)), f_(std::move(f)) {}

  template <typename... Args>
  auto operator()(Args&&... args) const -> decltype(std::declval<const F&>()(std::forward<Args>(args)...)) {
    return Invoke(f_, std::forward<Args>(args)...);
  }
  // For callables with state of their own (mutable lambdas); std::function
  // calls its target through this one.
  template <typename... Args>
  auto operator()(Args&&... args) -> decltype(std::declval<F&>()(std::forward<Args>(args)...)) {
    return Invoke(f_, std::forward<Args>(args)...);
  }

  bool Expired() const { return flag_.expired(); }

 private:
  template <typename G, typename... Args>
  auto Invoke(G& f, Args&&... args) const -> decltype(f(std::forward<Args>(args)...)) {
    using R = decltype(f(std::forward<Args>(args)...));
    // Holding the flag for the call keeps the check and the call one step.
    if (auto alive = flag_.lock())
      return f(std::forward<Args>(args)...);
    if constexpr (!std::is_void_v<R>)
      return R{};
  }

  std::weak_ptr<WeakFlag> flag_;
  F f_;
};

class SupportWeakCallback {
 public:
  SupportWeakCallback() : flag_(std::make_shared<WeakFlag>()) {}
  // Copies get their own token: callbacks follow the object they were made from.
  SupportWeakCallback(const SupportWeakCallback&) : flag_(std::make_shared<WeakFlag>()) {}
  SupportWeakCallback& operator=(const SupportWeakCallback&) { return *this; }
  virtual ~SupportWeakCallback() = default;

  // May be called on any thread (the engine's threads bind callbacks for the UI).
  template <typename F>
  WeakCallback<std::decay_t<F>> ToWeakCallback(F&& f) const {
    return WeakCallback<std::decay_t<F>>(GetWeakFlag(), std::forward<F>(f));
  }

  std::weak_ptr<WeakFlag> GetWeakFlag() const { return flag_.load(); }

  // Drops every callback made so far; later ones use a fresh token. The token
  // is atomic so that this may race with ToWeakCallback on another thread.
  void CancelWeakCallbacks() { flag_.store(std::make_shared<WeakFlag>()); }

 private:
  std::atomic<std::shared_ptr<WeakFlag>> flag_;
};

}  // namespace base
