#pragma once
// The session-bus address the client gives itself and its engine processes
// when the desktop has no session bus, so that no library starts a private
// one on demand. A path below /dev/null can never exist, so every connection
// fails at once. Programs started for the player (the desktop's browser) get
// the user's environment back, without it.

namespace base {

inline constexpr char kNoSessionBusAddress[] = "unix:path=/dev/null/no-session-bus";

}  // namespace base
