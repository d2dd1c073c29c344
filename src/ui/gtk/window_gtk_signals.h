#pragma once
// The GTK signal handlers of WindowImplBase: each turns a GDK event of the
// window into the kit's window message, as the message loop of a Win32
// window would deliver it. A friend of the window, so it reaches its state.

#include <gtk/gtk.h>

#include "ui/geometry.h"
#include "ui/window_message.h"

namespace ui {

class WindowImplBase;

// The hit-test code of a window's client area (WM_SETCURSOR's low word).
inline constexpr UINT HTCLIENT = 1;

struct WindowImplBaseGtk {
  static UiPoint ClientPoint(WindowImplBase* w, double x_root, double y_root);
  static gboolean Draw(GtkWidget*, cairo_t* cr, gpointer data);
  static gboolean ButtonPress(GtkWidget*, GdkEventButton* e, gpointer data);
  static gboolean ButtonRelease(GtkWidget*, GdkEventButton* e, gpointer data);
  static gboolean Motion(GtkWidget*, GdkEventMotion* e, gpointer data);
  static gboolean Leave(GtkWidget*, GdkEventCrossing* e, gpointer data);
  static gboolean Scroll(GtkWidget*, GdkEventScroll* e, gpointer data);
  static gboolean Key(GtkWidget*, GdkEventKey* e, gpointer data);
  static gboolean Focus(GtkWidget*, GdkEventFocus* e, gpointer data);
  static gboolean Configure(GtkWidget* widget, GdkEventConfigure* e, gpointer data);
  static gboolean WindowState(GtkWidget*, GdkEventWindowState* e, gpointer data);
  static gboolean Delete(GtkWidget*, GdkEvent*, gpointer data);
  static gboolean GrabBroken(GtkWidget*, GdkEvent*, gpointer data);
  static void Destroy(GtkWidget*, gpointer data);
  static void Commit(GtkIMContext*, const char* text, gpointer data);
};

}  // namespace ui
