#pragma once
// Mouse and keyboard input of a kit window, turned into control events: the
// control under the mouse (hot), the pushed control holding the capture until
// the button goes up, focus on press, wheel to the nearest scrollable box, keys
// and characters to the focused control. The window host feeds it from its
// messages; tests feed it directly.
//
//   ui::WindowInput input(&window);
//   input.MouseDown({40, 12}, ui::WindowInput::kLeft, false);
//   input.MouseUp({40, 12}, ui::WindowInput::kLeft);   // a click on a button there

#include <cstdint>
#include <memory>

#include "base/callback.h"
#include "ui/geometry.h"

namespace ui {

class Control;
class Window;

class WindowInput {
 public:
  enum Button { kLeft, kRight, kMiddle };

  explicit WindowInput(Window* window) : window_(window) {}

  // The topmost visible control at p that takes mouse input (window coordinates).
  Control* FindControlAt(UiPoint p) const;

  void MouseMove(UiPoint p);
  void MouseLeave();
  // modifiers as for keys (kModifierShift | kModifierControl of event.h); the
  // control gets them in the event's lparam.
  void MouseDown(UiPoint p, Button button, bool double_click, int64_t modifiers = 0);
  void MouseUp(UiPoint p, Button button);
  void MouseWheel(UiPoint p, int delta);
  // key: virtual-key code; modifiers: kModifierShift | kModifierControl.
  void KeyDown(unsigned key, int64_t modifiers);
  void KeyUp(unsigned key, int64_t modifiers);
  void Char(char16_t ch);
  // The window lost the mouse (capture broken, window hidden).
  void CancelMode();

  Control* GetHot() const;
  Control* GetPushed() const;
  // True from a button press on a control until the button goes up.
  bool IsCaptured() const { return GetPushed() != nullptr; }

 private:
  struct Tracked {
    Control* control = nullptr;
    std::weak_ptr<base::WeakFlag> alive;
    Control* Get() const { return alive.expired() ? nullptr : control; }
    void Set(Control* c);
  };
  void SetHot(Control* control, UiPoint p);

  Window* window_;
  Tracked hot_;
  Tracked pushed_;
  UiPoint last_point_;
};

}  // namespace ui
