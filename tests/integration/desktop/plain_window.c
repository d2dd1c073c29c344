// A plain GTK window, the twin of a client window in the desktop tests: what
// the window manager does with an ordinary program's window under the same
// set-up is what players expect of the client's.
//
//   plain_window TITLE center     a 1000x640 window centred as GTK centres a new one
//   plain_window TITLE maximize   a 1280x800 window opened maximised; F11 toggles full screen
//   plain_window TITLE owned      a 1000x640 window and an owned 560x460 one at (415,135)
//                                 inside it (titled TITLE-owned)
#include <gtk/gtk.h>
#include <string.h>

static gboolean OnKey(GtkWidget* window, GdkEventKey* e, gpointer full_screen) {
  if (e->keyval != GDK_KEY_F11) return FALSE;
  gboolean* on = full_screen;
  *on = !*on;
  if (*on) gtk_window_fullscreen(GTK_WINDOW(window));
  else gtk_window_unfullscreen(GTK_WINDOW(window));
  return TRUE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 3) return 2;
  const char* title = argv[1];
  const char* mode = argv[2];
  static gboolean full_screen = FALSE;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  if (strcmp(mode, "center") == 0) {
    gtk_window_set_default_size(GTK_WINDOW(window), 1000, 640);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  } else if (strcmp(mode, "maximize") == 0) {
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    gtk_window_maximize(GTK_WINDOW(window));
    g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), &full_screen);
  } else if (strcmp(mode, "owned") == 0) {
    gtk_window_set_default_size(GTK_WINDOW(window), 1000, 640);
    gtk_window_move(GTK_WINDOW(window), 200, 200);
    GtkWidget* owned = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    char* owned_title = g_strconcat(title, "-owned", NULL);
    gtk_window_set_title(GTK_WINDOW(owned), owned_title);
    g_free(owned_title);
    gtk_window_set_decorated(GTK_WINDOW(owned), FALSE);
    gtk_window_set_transient_for(GTK_WINDOW(owned), GTK_WINDOW(window));
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(owned), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(owned), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(owned), GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_default_size(GTK_WINDOW(owned), 560, 460);
    gtk_window_move(GTK_WINDOW(owned), 200 + 415, 200 + 135);
    gtk_widget_show_all(window);
    gtk_widget_show_all(owned);
    gtk_main();
    return 0;
  } else {
    return 2;
  }
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
