/*
 * Checks that sound is muted when the player's mute is on, the window is inactive or the boss key
 * hides it. Each input combination goes through app::IsSoundMuted and through a SoundState fed by
 * its three setters, and both must agree. The setters are expected to return true only when the
 * combined result flips.
 */
#include "app/sound_state.h"

#include <gtest/gtest.h>

namespace {

TEST(SoundState, MutedWhenAnyInputSaysSo) {
  struct Case {
    bool player_muted, active, hidden, muted;
  } cases[] = {
      {false, true, false, false}, {true, true, false, true},  {false, false, false, true},
      {false, true, true, true},   {true, false, true, true},  {true, false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::IsSoundMuted(c.player_muted, c.active, c.hidden), c.muted)
        << c.player_muted << c.active << c.hidden;
    app::SoundState s;
    s.SetPlayerMuted(c.player_muted);
    s.SetWindowActive(c.active);
    s.SetHiddenByBossKey(c.hidden);
    EXPECT_EQ(s.IsMuted(), c.muted);
  }
}

TEST(SoundState, SettersSayWhetherTheOutcomeChanged) {
  app::SoundState s;
  EXPECT_FALSE(s.IsMuted());
  EXPECT_TRUE(s.SetWindowActive(false));  // now muted
  EXPECT_FALSE(s.SetPlayerMuted(true));   // still muted
  EXPECT_FALSE(s.SetWindowActive(true));  // the player's mute holds
  EXPECT_TRUE(s.SetPlayerMuted(false));
  // Repeating a value flips nothing, so the setter returns false.
  EXPECT_FALSE(s.SetPlayerMuted(false));
}

TEST(SoundState, TheBossKeyGivesBackTheSoundAsItWas) {
  for (bool player_muted : {false, true}) {
    app::SoundState s;
    s.SetPlayerMuted(player_muted);
    s.SetHiddenByBossKey(true);
    s.SetWindowActive(false);  // hiding takes the focus away
    EXPECT_TRUE(s.IsMuted());
    s.SetHiddenByBossKey(false);
    s.SetWindowActive(true);
    // Hiding must not overwrite the player's own choice: with player_muted true the sound stays
    // off here.
    EXPECT_EQ(s.IsMuted(), player_muted);
    EXPECT_EQ(s.IsPlayerMuted(), player_muted);
  }
}

}  // namespace
