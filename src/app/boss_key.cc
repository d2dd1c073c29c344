#include "app/boss_key.h"

#include "app/shortcut.h"
#include "base/file_util.h"
#include "base/string_util.h"

namespace app {

bool BossKey::Start(const std::u16string& shortcut, HiddenChanged on_hidden_changed) {
  on_hidden_changed_ = std::move(on_hidden_changed);
  if (shortcut.empty())
    return true;  // turned off
  const std::string accelerator = ShortcutToAccelerator(shortcut);
  std::string why;
  if (!shortcut_.Bind(accelerator, [this] { Toggle(); }, &why)) {
    base::PrintMessageLine(u"Morvane boss key", u"no boss key " + shortcut + u": " + base::UTF8ToUTF16(why) + u".");
    return false;
  }
  return true;
}

void BossKey::Toggle() {
  if (hider_.IsHidden()) {
    Reveal();
    return;
  }
  // Muted first, so no sound slips out between the windows going and the mute.
  if (on_hidden_changed_)
    on_hidden_changed_(true);
  hider_.HideAll();
}

void BossKey::Reveal() {
  if (!hider_.RestoreAll())
    return;
  if (on_hidden_changed_)
    on_hidden_changed_(false);
}

}  // namespace app
