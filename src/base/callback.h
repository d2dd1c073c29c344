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
// value-initialised R. The token is a shared flag, so checking it is safe from
// any thread; the owner must still only be used on its own thread.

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
    using R = decltype(std::declval<const F&>()(std::forward<Args>(args)...));
    if (auto alive = flag_.lock())
      return f_(std::forward<Args>(args)...);
    if constexpr (!std::is_void_v<R>)
      return R{};
  }

  bool Expired() const { return flag_.expired(); }

 private:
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

  template <typename F>
  WeakCallback<std::decay_t<F>> ToWeakCallback(F&& f) const {
    return WeakCallback<std::decay_t<F>>(flag_, std::forward<F>(f));
  }

  std::weak_ptr<WeakFlag> GetWeakFlag() const { return flag_; }

  // Drops every callback made so far; later ones use a fresh token.
  void CancelWeakCallbacks() { flag_ = std::make_shared<WeakFlag>(); }

 private:
  std::shared_ptr<WeakFlag> flag_;
};

}  // namespace base
