#pragma once
// Hides every shown window of the process at once and brings them back as
// they were: the same windows, at the same places and sizes, the one that had
// the focus with the focus again. Kit windows go through their own show and
// hide (so their state stays true; a shadow follows its window); other GTK
// windows (dialogs) are hidden and shown as they are. Off-screen windows, in
// which pages render, are never touched, so pages keep running.
//
//   ui::WindowHider hider;
//   hider.HideAll();      // nothing of the client is on the screen
//   hider.RestoreAll();   // as before; a window closed meanwhile stays closed

#include <memory>
#include <vector>

#include "base/callback.h"
#include "ui/geometry.h"

typedef struct _GtkWidget GtkWidget;

namespace ui {

class WindowImplBase;

class WindowHider {
 public:
  WindowHider() = default;
  ~WindowHider();
  WindowHider(const WindowHider&) = delete;
  WindowHider& operator=(const WindowHider&) = delete;

  // Hides what is shown; false (nothing done) when the windows are already hidden.
  bool HideAll();
  // Shows what HideAll hid; false when nothing is hidden.
  bool RestoreAll();
  bool IsHidden() const { return hidden_; }
  // True while some hider holds the windows hidden: nothing new (a toast a
  // page asks for) may show up then.
  static bool AnyHidden();
  // How many windows HideAll took away.
  size_t HiddenCount() const { return entries_.size(); }

 private:
  struct Entry {
    WindowImplBase* window = nullptr;  // a kit window, while alive says it exists
    std::weak_ptr<base::WeakFlag> alive;
    GtkWidget* widget = nullptr;  // another GTK window; cleared when it is destroyed
    UiRect rect;
    bool active = false;
  };
  void Forget();

  std::vector<std::unique_ptr<Entry>> entries_;
  bool hidden_ = false;
};

}  // namespace ui
