/*
 * Checks which game command a key press or a wheel turn gives. The key table passes a virtual key,
 * the modifiers and the full-screen state to GameCommandForKey, and the wheel test passes a
 * distance and the Ctrl state to GameCommandForWheel. Many rows expect kNone, which stands for
 * input that is no shortcut.
 */
#include "app/game_keys.h"

#include <gtest/gtest.h>

#include "ui/window_message.h"

namespace {

using app::GameCommand;

// An extra modifier cancels a shortcut: Ctrl+Shift+M gives nothing. Plus is the exception, since
// many keyboards need Shift to type it. Full screen matters for Esc, while F11 gives the same
// command in both states.
TEST(GameKeys, TableOfShortcuts) {
  struct Case {
    // Letters and digits use their character code, letters in capitals.
    unsigned vk;
    bool ctrl, shift, alt, full_screen;
    GameCommand command;
  } cases[] = {
      {'M', true, false, false, false, GameCommand::kToggleMute},
      {'M', false, false, false, false, GameCommand::kNone},  // typing "m" in the game
      {'M', true, true, false, false, GameCommand::kNone},
      {'M', true, false, true, false, GameCommand::kNone},    // AltGr and Ctrl+Alt are not Ctrl
      {ui::VK_F12, false, false, false, false, GameCommand::kScreenshot},
      {ui::VK_F12, true, false, false, false, GameCommand::kNone},
      {ui::VK_F11, false, false, false, false, GameCommand::kToggleFullScreen},
      {ui::VK_F11, false, false, false, true, GameCommand::kToggleFullScreen},
      {ui::VK_ESCAPE, false, false, false, true, GameCommand::kLeaveFullScreen},
      {ui::VK_ESCAPE, false, false, false, false, GameCommand::kNone},  // the page's own Esc
      {ui::VK_OEM_PLUS, true, false, false, false, GameCommand::kZoomIn},
      {ui::VK_OEM_PLUS, true, true, false, false, GameCommand::kZoomIn},  // Ctrl++
      {ui::VK_ADD, true, false, false, false, GameCommand::kZoomIn},
      {ui::VK_OEM_MINUS, true, false, false, false, GameCommand::kZoomOut},
      {ui::VK_SUBTRACT, true, false, false, false, GameCommand::kZoomOut},
      {ui::VK_OEM_MINUS, false, false, false, false, GameCommand::kNone},
      {'0', true, false, false, false, GameCommand::kZoomReset},
      {ui::VK_NUMPAD0, true, false, false, false, GameCommand::kZoomReset},
      {'0', false, false, false, false, GameCommand::kNone},
      {'A', true, false, false, false, GameCommand::kNone},  // the page's Ctrl+A
  };
  for (const Case& c : cases) {
    // The key is printed in hexadecimal, so 'M' shows as 4d.
    EXPECT_EQ(app::GameCommandForKey(c.vk, c.ctrl, c.shift, c.alt, c.full_screen), c.command)
        << std::hex << c.vk << " ctrl " << c.ctrl << " shift " << c.shift << " alt " << c.alt;
  }
}

// The sign gives the direction, so a distance of 0 gives no command even with Ctrl.
TEST(GameKeys, CtrlWheelZooms) {
  EXPECT_EQ(app::GameCommandForWheel(120, true), GameCommand::kZoomIn);
  EXPECT_EQ(app::GameCommandForWheel(-120, true), GameCommand::kZoomOut);
  EXPECT_EQ(app::GameCommandForWheel(120, false), GameCommand::kNone);
  EXPECT_EQ(app::GameCommandForWheel(0, true), GameCommand::kNone);
}

}  // namespace
