#pragma once
// ui::ControlObserver, what a window tells about its controls to whoever
// mirrors them elsewhere (the desktop's accessibility tree): a control joined
// or left the window, its name (text or tooltip) changed, its state (shown,
// enabled, focused, selected) changed. The window host installs one per
// window; the headless core has none.

namespace ui {

class Control;

class ControlObserver {
 public:
  virtual ~ControlObserver() = default;
  // The control now belongs to the window (each control of a tree reports itself).
  virtual void OnControlAdded(Control* control) = 0;
  // The control leaves the window: it is being destroyed or moved elsewhere.
  virtual void OnControlRemoved(Control* control) = 0;
  virtual void OnControlRenamed(Control* control) = 0;
  virtual void OnControlStateChanged(Control* control) = 0;
};

}  // namespace ui
