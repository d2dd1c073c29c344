#pragma once
// Small owners for GLib handles: a GObject reference (sinking floating ones
// explicitly with Sink) and g_free'd memory.

#include <glib-object.h>

#include <utility>

namespace engine::webkit {

template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Adopts a full reference.
  static GObjectPtr Adopt(T* object) { return GObjectPtr(object); }
  // Takes an additional reference (sinking a floating one).
  static GObjectPtr Sink(T* object) { return GObjectPtr(object ? static_cast<T*>(g_object_ref_sink(object)) : nullptr); }
  static GObjectPtr Ref(T* object) { return GObjectPtr(object ? static_cast<T*>(g_object_ref(object)) : nullptr); }
  GObjectPtr(const GObjectPtr& that) : object_(that.object_ ? static_cast<T*>(g_object_ref(that.object_)) : nullptr) {}
  GObjectPtr(GObjectPtr&& that) noexcept : object_(std::exchange(that.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr that) {
    std::swap(object_, that.object_);
    return *this;
  }
  ~GObjectPtr() { reset(); }
  void reset() {
    if (object_)
      g_object_unref(std::exchange(object_, nullptr));
  }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit GObjectPtr(T* object) : object_(object) {}
  T* object_ = nullptr;
};

class GCharPtr {
 public:
  explicit GCharPtr(gchar* text) : text_(text) {}
  GCharPtr(const GCharPtr&) = delete;
  GCharPtr& operator=(const GCharPtr&) = delete;
  ~GCharPtr() { g_free(text_); }
  const gchar* get() const { return text_; }

 private:
  gchar* text_;
};

}  // namespace engine::webkit
