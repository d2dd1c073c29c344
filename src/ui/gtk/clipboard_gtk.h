#pragma once
// The desktop's clipboard (GTK's CLIPBOARD selection) behind ui::GetClipboard.

namespace ui {

// Makes ui::GetClipboard() the desktop's clipboard; called at kit start-up.
void InstallGtkClipboard();

}  // namespace ui
