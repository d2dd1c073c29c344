#pragma once
// The launcher: the first window and the hub of the run. It reads the player's
// identifiers, creates the login window and keeps it glued at (415, 135) inside
// its frame, opens the game window for MSG_OPEN_GAME (hiding itself and the
// login window), brings the login page back for MSG_RETURN_TO_LOGIN, and ends
// the program when it is closed. Its caption menu clears the engine's cache
// or all page data and writes the diagnostics archive; it owns the boss key
// and brings the front window forward when the player starts the client again.

#include <memory>
#include <string>

#include "app/boss_key.h"
#include "engine/runtime.h"
#include "ui/event.h"
#include "ui/gtk/window_impl_base.h"

namespace app {

class CefForm;
class CefGameForm;

class BasicForm : public ui::WindowImplBase {
 public:
  // The login window's top-left corner, from the launcher's top-left corner.
  static constexpr int kLoginOffsetX = 415;
  static constexpr int kLoginOffsetY = 135;

  BasicForm() = default;
  ~BasicForm() override = default;

  std::u16string GetWindowClassName() const override;
  ui::LRESULT HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) override;
  void InitWindow() override;
  ui::LRESULT OnClose(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;
  std::u16string GetSkinFolder() override { return u"cef"; }
  std::u16string GetSkinFile() override { return u"basic.xml"; }

  // The login window and the newest game window while they exist, else null.
  CefForm* GetLoginForm() const;
  CefGameForm* GetGameForm() const;

 private:
  bool OnClicked(const ui::EventArgs& args);
  void PlaceLoginWindow(ui::UINT flags, ui::WindowHandle insert_after);
  void OpenGame(std::unique_ptr<std::u16string> url);
  void ReturnToLogin();
  // The front window (the game while it runs, else the launcher) comes forward.
  void BringForward();
  // The launcher was activated (taskbar, Alt+Tab, a click, a second start):
  // the login window comes above it and its page takes the keyboard.
  void FocusLoginPage();
  void ShowMenu(bool show);
  void ClearWebsiteData(engine::WebsiteData what);
  void WriteDiagnostics();
  void OnBossKeyHidden(bool hidden);

  CefForm* login_form = nullptr;
  CefGameForm* game_form = nullptr;
  std::u16string uid;
  std::u16string filename;
  std::u16string portal_url;
  // The kit deletes the windows on its own; these tell when it has.
  std::weak_ptr<base::WeakFlag> login_form_alive;
  std::weak_ptr<base::WeakFlag> game_form_alive;
  ui::Control* launcher_menu = nullptr;
  BossKey boss_key;
};

}  // namespace app
