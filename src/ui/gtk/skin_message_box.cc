/*
 * Sends skin failures, given as a text and a caption, to an error message box without owner.
 */
#include "ui/message_box.h"
#include "ui/window.h"

namespace ui {

void InstallSkinMessageBox() {
  constexpr unsigned kOkErrorIcon = 0x10;  // MB_OK | MB_ICONERROR
  SetSkinMessageHandler([](const std::u16string& text, const std::u16string& caption) {
    MessageBox(nullptr, text, caption, kOkErrorIcon);
  });
}

}  // namespace ui
