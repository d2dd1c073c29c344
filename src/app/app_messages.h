#pragma once
// The messages the login and game windows post to the launcher.
//
//   MSG_OPEN_GAME        lParam: a heap std::u16string with the game URL; the
//                        launcher deletes it (PostOpenGame frees it when the
//                        message cannot be delivered).
//   MSG_RETURN_TO_LOGIN  no arguments.
//   MSG_BRING_FORWARD    no arguments: the player started the client again;
//                        its front window comes forward (windows hidden by
//                        the boss key come back first).

#include <string>

#include "ui/window_message.h"

namespace app {

inline constexpr ui::UINT MSG_OPEN_GAME = ui::WM_USER + 100;        // 1124
inline constexpr ui::UINT MSG_RETURN_TO_LOGIN = ui::WM_USER + 101;  // 1125
inline constexpr ui::UINT MSG_BRING_FORWARD = ui::WM_USER + 102;    // 1126

// Posts MSG_OPEN_GAME with a heap copy of url (any thread).
inline bool PostOpenGame(ui::WindowHandle launcher, const std::u16string& url) {
  return ui::PostMessage(launcher, MSG_OPEN_GAME, 0, reinterpret_cast<ui::LPARAM>(new std::u16string(url)),
                         [](ui::LPARAM p) { delete reinterpret_cast<std::u16string*>(p); });
}

}  // namespace app
