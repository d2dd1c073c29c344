#include "ui/gtk/clipboard_gtk.h"

#include <gtk/gtk.h>

#include <memory>

#include "base/string_util.h"
#include "ui/clipboard.h"

namespace ui {
namespace {

class GtkTextClipboard : public Clipboard {
 public:
  void SetText(const std::u16string& text) override {
    std::string utf8 = base::UTF16ToUTF8(text);
    gtk_clipboard_set_text(Get(), utf8.c_str(), static_cast<gint>(utf8.size()));
    // Another program may paste after this one has gone.
    gtk_clipboard_set_can_store(Get(), nullptr, 0);
  }

  std::u16string GetText() override {
    // Waits (running the loop) for the owner's answer; our own text comes at once.
    gchar* text = gtk_clipboard_wait_for_text(Get());
    if (!text) return {};
    std::u16string result = base::UTF8ToUTF16(text);
    g_free(text);
    return result;
  }

 private:
  static GtkClipboard* Get() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }
};

}  // namespace

void InstallGtkClipboard() { SetClipboard(std::make_unique<GtkTextClipboard>()); }

}  // namespace ui
