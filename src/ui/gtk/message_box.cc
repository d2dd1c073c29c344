/*
 * Shows a message or asks for confirmation in a modal GTK dialog, and prints a line instead when
 * no one can answer. Both functions first check the environment switch and then whether GTK can
 * start. ConfirmBox treats everything but its OK button as a refusal.
 */
#include "ui/message_box.h"

#include <gtk/gtk.h>

#include <cstdlib>

#include "base/file_util.h"
#include "base/string_util.h"

namespace ui {

bool IsMessageBoxNonInteractive() {
  // Unset, empty and "0" mean interactive; other values, even "false", turn the dialogs off.
  const char* value = std::getenv("MORVANE_NONINTERACTIVE");
  return value && *value && std::string_view(value) != "0";
}

void MessageBox(void* parent_window, const std::u16string& text, const std::u16string& caption, unsigned) {
  // With the switch set, GTK is not even initialised. gtk_init_check returns false when no display
  // can be opened, where gtk_init would end the process.
  if (IsMessageBoxNonInteractive() || !gtk_init_check(nullptr, nullptr)) {
    base::PrintMessageLine(caption, text);
    return;
  }
  const std::string text8 = base::UTF16ToUTF8(text);
  const std::string caption8 = base::UTF16ToUTF8(caption);
  GtkWindow* parent = parent_window && GTK_IS_WINDOW(parent_window) ? GTK_WINDOW(parent_window) : nullptr;
  // The text is passed as a format argument so that '%' in it is shown as written.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s",
                                             text8.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption8.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  // This runs a nested main loop, so timers and other handlers may run before the call returns.
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

bool ConfirmBox(void* parent_window, const std::u16string& text, const std::u16string& caption,
                const std::u16string& ok_label) {
  if (IsMessageBoxNonInteractive() || !gtk_init_check(nullptr, nullptr)) {
    base::PrintMessageLine(caption, text + u" (no player to answer: not done)");
    // Without an answer the caller must not go on, so this counts as a refusal.
    return false;
  }
  const std::string text8 = base::UTF16ToUTF8(text);
  const std::string caption8 = base::UTF16ToUTF8(caption);
  const std::string ok8 = base::UTF16ToUTF8(ok_label);
  GtkWindow* parent = parent_window && GTK_IS_WINDOW(parent_window) ? GTK_WINDOW(parent_window) : nullptr;
  // No stock buttons: the two below carry their own labels and responses.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s",
                                             text8.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "取消", GTK_RESPONSE_CANCEL, ok8.c_str(), GTK_RESPONSE_OK, nullptr);
  // Enter alone does not lose data: the safe answer is the default.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  gtk_window_set_title(GTK_WINDOW(dialog), caption8.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // Closing the window gives GTK_RESPONSE_DELETE_EVENT, which counts as a refusal like Cancel.
  return response == GTK_RESPONSE_OK;
}

}  // namespace ui
