#pragma once
// The boss key: one global shortcut ([client] boss_key, Ctrl+Alt+Z by
// default) hides every window of the client and mutes it; the same shortcut
// brings the windows back as they were and the sound as it was. Pages keep
// running while hidden. Where the display cannot grab keys (Wayland) or the
// setting is empty, there is no boss key.
//
//   BossKey boss;
//   boss.Start(CurrentSettings().boss_key, [](bool hidden) { MuteEverything(hidden); });
//   boss.Toggle();   // what the shortcut does

#include <functional>
#include <string>

#include "ui/gtk/global_shortcut.h"
#include "ui/gtk/window_hider.h"

namespace app {

class BossKey {
 public:
  // on_hidden_changed(true) after the windows went, (false) after they came back.
  using HiddenChanged = std::function<void(bool hidden)>;

  // shortcut as written in config.ini; empty turns the boss key off. False,
  // with a line on standard error, when the shortcut cannot be grabbed.
  bool Start(const std::u16string& shortcut, HiddenChanged on_hidden_changed);
  void Toggle();
  // Brings hidden windows back (a second start of the client asks for its window).
  void Reveal();
  bool IsHidden() const { return hider_.IsHidden(); }

 private:
  ui::GlobalShortcut shortcut_;
  ui::WindowHider hider_;
  HiddenChanged on_hidden_changed_;
};

}  // namespace app
