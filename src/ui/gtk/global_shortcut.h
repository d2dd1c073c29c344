#pragma once
// A shortcut for the whole desktop: its key is grabbed on the display, so it
// reaches the client whichever program has the focus. X11 only (keybinder);
// where the display cannot grab keys (Wayland), Bind says so and nothing is
// grabbed.
//
//   ui::GlobalShortcut boss;
//   std::string why;
//   if (!boss.Bind("<Control><Alt>z", [] { ToggleHidden(); }, &why)) print(why);
//
// on_press runs on the UI thread; the grab goes with the object.

#include <functional>
#include <string>

namespace ui {

class GlobalShortcut {
 public:
  GlobalShortcut() = default;
  ~GlobalShortcut();
  GlobalShortcut(const GlobalShortcut&) = delete;
  GlobalShortcut& operator=(const GlobalShortcut&) = delete;

  // accelerator in GTK's form ("<Control><Alt>z"). False with a reason when
  // the display cannot grab keys or another program holds the key.
  bool Bind(const std::string& accelerator, std::function<void()> on_press, std::string* why);
  void Unbind();
  bool IsBound() const { return !accelerator_.empty(); }

 private:
  static void OnKey(const char* keystring, void* self);

  std::string accelerator_;
  std::function<void()> on_press_;
};

}  // namespace ui
