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

// The desktop's font resolution in dots per inch as GTK's text uses it
// (Xft.dpi, GDK_DPI_SCALE, the desktop's text scale): 96 at a text scale of
// 1, also on a screen of scale 2. A web view enlarges its pages by it/96.
double DesktopFontResolution();

}  // namespace ui
