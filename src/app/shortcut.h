#pragma once
// Global shortcuts as a player writes them in config.ini ("Ctrl+Alt+Z") and
// as the key grabber takes them ("<Control><Alt>z").
//
//   ShortcutToAccelerator(u"Ctrl+Alt+Z")   // "<Control><Alt>z"
//   ShortcutToAccelerator(u"Z")            // "": a bare letter would take the key from every program
//
// Modifiers: Ctrl (Control), Alt, Shift, Super (Win, Meta), in any order and
// case, each once, joined by '+'. The key comes last: a letter, a digit,
// F1 to F24, Space, Tab, Escape, Pause, Insert, Delete, Home, End, PageUp or
// PageDown. A letter, digit or other key needs Ctrl, Alt or Super; F-keys and
// Pause may stand alone.

#include <string>

namespace app {

// The grabber's accelerator, or "" when the text is not a shortcut.
std::string ShortcutToAccelerator(const std::u16string& shortcut);
bool IsShortcutSetting(const std::u16string& shortcut);

}  // namespace app
