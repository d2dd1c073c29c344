#pragma once
// Whether a game window's sound plays: the one place that decides it. The
// player's own choice (Ctrl+M, the caption's mute button), the window being
// inactive and the window being hidden by the boss key each silence the game;
// the sound plays only when none does. Each input is kept apart, so undoing
// one (the window comes back) gives the sound as it was before.
//
//   SoundState sound;
//   sound.SetPlayerMuted(remembered);
//   if (sound.SetWindowActive(false)) control->SetAudioMuted(sound.IsMuted());

namespace app {

// The rule itself: muted when any of the three says so.
constexpr bool IsSoundMuted(bool player_muted, bool window_active, bool hidden_by_boss_key) {
  return player_muted || !window_active || hidden_by_boss_key;
}

class SoundState {
 public:
  // Each setter returns true when the resulting IsMuted() changed.
  bool SetPlayerMuted(bool muted) { return Change(player_muted_, muted); }
  bool SetWindowActive(bool active) { return Change(window_active_, active); }
  bool SetHiddenByBossKey(bool hidden) { return Change(hidden_by_boss_key_, hidden); }

  bool IsPlayerMuted() const { return player_muted_; }
  bool IsWindowActive() const { return window_active_; }
  bool IsHiddenByBossKey() const { return hidden_by_boss_key_; }
  // What the engine is told.
  bool IsMuted() const { return IsSoundMuted(player_muted_, window_active_, hidden_by_boss_key_); }

 private:
  bool Change(bool& field, bool value);

  bool player_muted_ = false;
  // A game window opens active (it is shown with the focus).
  bool window_active_ = true;
  bool hidden_by_boss_key_ = false;
};

}  // namespace app
