#pragma once
// The kit's controls in the desktop's accessibility tree. A kit window's
// controls are all painted on one GTK surface, so a screen reader would see
// nothing of them; here each button, label, edit and progress bar of the
// window gets an ATK object of its own (role, name from its text or tooltip,
// tooltip as description, state, extents, the "click" action of buttons, the
// text of labels and edits), listed under the window's accessible after the
// native children (the browser views and their pages, which keep their own
// accessibility).
//
//   GtkWidget* window = ui::NewAccessibleKitWindow(kit_window);
//   // ... an AT-SPI reader now finds "最小化" (push button) under the frame.
//
// An ATK object may outlive its control (a screen reader holds it): it then
// reports the defunct state and does nothing. The window's objects go defunct
// when the GtkWindow is destroyed.

typedef struct _GtkWidget GtkWidget;
typedef struct _AtkObject AtkObject;

namespace ui {

class Control;
class Window;

// A top-level GtkWindow whose accessible lists kit's controls. kit must stay
// alive until the widget is destroyed (it is detached then).
GtkWidget* NewAccessibleKitWindow(Window* kit);

// The ATK object of a control of such a window (a new reference), or nullptr
// when the control is not exposed or not in an accessible window.
AtkObject* RefControlAccessible(Control* control);

}  // namespace ui
