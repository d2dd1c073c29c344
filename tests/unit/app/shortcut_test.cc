#include "app/shortcut.h"

#include <gtest/gtest.h>

#include "base/string_util.h"

namespace {

TEST(Shortcut, WrittenFormsBecomeTheGrabbersAcceleratorOrNothing) {
  struct Case {
    const char16_t* written;
    const char* accelerator;  // "" : refused
  } cases[] = {
      {u"Ctrl+Alt+Z", "<Control><Alt>z"},
      {u"alt + ctrl + z", "<Control><Alt>z"},  // any order, case and spacing
      {u"Control+Shift+1", "<Control><Shift>1"},
      {u"Win+B", "<Super>b"},
      {u"Meta+Alt+PageDown", "<Alt><Super>Page_Down"},
      {u"F12", "F12"},  // F-keys and Pause may stand alone
      {u"Shift+F24", "<Shift>F24"},
      {u"Pause", "Pause"},
      {u"Ctrl+Esc", "<Control>Escape"},
      {u"Ctrl+Space", "<Control>space"},
      {u"", ""},
      {u"Z", ""},            // a bare letter would take the key from every program
      {u"Shift+Z", ""},      // so would Shift with it
      {u"Ctrl+Alt", ""},     // no key
      {u"Ctrl+Ctrl+Z", ""},  // a modifier twice
      {u"Ctrl+Alt+ZZ", ""},
      {u"Ctrl+F0", ""},
      {u"Ctrl+F25", ""},
      {u"Ctrl+F01", ""},
      {u"Ctrl++", ""},
      {u"Hyper+Z", ""},
      {u"Ctrl+Alt+Ж", ""},
      {u"Ctrl+<Alt>z", ""},  // the grabber's own syntax is not passed through
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::ShortcutToAccelerator(c.written), c.accelerator) << base::UTF16ToUTF8(c.written);
    EXPECT_EQ(app::IsShortcutSetting(c.written), *c.accelerator != '\0') << base::UTF16ToUTF8(c.written);
  }
}

}  // namespace
