#pragma once
// The kit's message box: a modal dialog with an OK button. With the
// environment variable MORVANE_NONINTERACTIVE set (tests, headless runs) it
// writes "caption: text" to standard error and returns at once.

#include <string>

namespace ui {

// flags are kept for the callers' sake; only an OK button is offered.
void MessageBox(void* parent_window, const std::u16string& text, const std::u16string& caption,
                unsigned flags = 0);

// A modal question with the buttons ok_label and "取消"; true when the player
// chose ok_label. Non-interactive, it writes the question to standard error
// and answers false: nothing is done without a player to agree.
bool ConfirmBox(void* parent_window, const std::u16string& text, const std::u16string& caption,
                const std::u16string& ok_label);

bool IsMessageBoxNonInteractive();

// Routes the window kit's skin failures ("Failed to load xml file ...",
// caption "Skin") to MessageBox with no owner. The window host calls it once
// before it creates windows; without it they go to standard error.
void InstallSkinMessageBox();

}  // namespace ui
