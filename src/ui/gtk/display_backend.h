#pragma once
// Which of the desktop's display servers the client opens. On a Wayland
// session that also offers XWayland (DISPLAY set beside WAYLAND_DISPLAY) the
// client runs on XWayland, as an X program (the desktop-wide boss key, X
// window properties); without XWayland on Wayland. A player's own
// GDK_BACKEND is kept. Either way the compositor places the windows, so
// owned windows are shown inside their owner's window
// (WindowImplBase::CanPlaceTopLevels).
//
//   ui::ChooseDisplayBackend();   // before the display is opened
//   ... gtk_init ...
//   ui::ReportDisplayBackend();   // says once on standard error what was chosen

namespace ui {

void ChooseDisplayBackend();
void ReportDisplayBackend();

}  // namespace ui
