/*
 * Stores one input and reports whether the combined mute answer flipped.
 */
#include "app/sound_state.h"

namespace app {

bool SoundState::Change(bool& field, bool value) {
  const bool before = IsMuted();
  field = value;
  return IsMuted() != before;
}

}  // namespace app
