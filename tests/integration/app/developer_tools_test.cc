// The pages' developer tools are the player's choice: the login page's
// context menu offers "Inspect Element" only with developer=1 in [client].
// Seen from outside as the menu's window: one entry (and its separator)
// taller with the setting than without.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "client_harness.h"

namespace {

using test::ClientHarness;
using test::XWindow;

// The height of the context menu a right click on the login page opens, or
// nullopt when none opens.
std::optional<int> ContextMenuHeight(bool developer) {
  ClientHarness client;
  client.SetConfig(std::string("[mrvn]\nuid=10001\nfilename=demo\n[client]\nportal_host={portal}\npay_host={pay}\n"
                               "game_host={game}\n") +
                   (developer ? "developer=1\n" : ""));
  if (!client.Start())
    return std::nullopt;
  auto login = client.WaitForWindow("登录");
  EXPECT_TRUE(client.WaitUntil([&] { return !client.Requests("login-load-end").empty(); }, 20000))
      << "the login page never loaded";
  if (!login)
    return std::nullopt;
  client.Pump(500);
  // The page's heading area: no link, image or text field under the pointer.
  client.Click(login->x + 300, login->y + 60, 3);
  std::optional<int> height;
  client.WaitUntil(
      [&] {
        // The menu is the client's one window named after the program.
        for (const XWindow& w : client.FindWindows("^morvane$")) {
          if (w.width > 50 && w.height > 50)
            height = w.height;
        }
        return height.has_value();
      },
      5000);
  return height;
}

TEST(DeveloperTools, TheContextMenuOffersTheInspectorOnlyWithDeveloperOne) {
  if (!std::getenv("DISPLAY"))
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const std::optional<int> player = ContextMenuHeight(false);
  const std::optional<int> developer = ContextMenuHeight(true);
  ASSERT_TRUE(player) << "no context menu without the setting";
  ASSERT_TRUE(developer) << "no context menu with developer=1";
  // "Inspect Element" and the separator above it: more than one entry's height.
  EXPECT_GT(*developer - *player, 20) << "menu heights " << *player << " and " << *developer;
}

}  // namespace
