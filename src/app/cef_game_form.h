#pragma once
// The game window: runs the game page maximised, with its title taken from the
// game URL. Every navigation is allowed; new-window requests go to the
// desktop's browser; the game is muted while the window is inactive.
// "btn_close" hands the player back to the launcher and the login page; any
// other close does the same, so the program never runs on with no window.
//
// The player's comforts (game_keys.h has the keys): mute ("btn_mute" and
// "btn_unmute", remembered across starts), a screenshot of the page into the
// pictures folder ("btn_screenshot"), the page's zoom (remembered per game
// host) and full screen without the caption, by F11 or asked by the page
// (its element fills the screen; the page leaving, F11 or Esc bring the window
// back).

#include <string>

#include "app/game_keys.h"
#include "app/page_recovery.h"
#include "app/remembered_choices.h"
#include "app/sound_state.h"
#include "browser/controls/cef_control_base.h"
#include "ui/controls/label.h"
#include "ui/gtk/shadow_wnd_base.h"

namespace app {

class CefGameForm : public comp::ShadowWndBase {
 public:
  explicit CefGameForm(const std::u16string& game_url);
  ~CefGameForm() override = default;

  std::u16string GetWindowClassName() const override;
  ui::LRESULT HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) override;
  void InitWindow() override;
  ui::Control* CreateControl(const std::u16string& name) override;
  ui::LRESULT OnClose(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;
  bool OnAcceleratorKey(unsigned vk, int64_t modifiers) override;
  std::u16string GetSkinFolder() override { return u"cef"; }
  std::u16string GetSkinFile() override { return u"game.xml"; }

  // True once the window has handed the player back to the launcher (it is closing).
  bool HasReturnedToLogin() const { return returned_to_login; }
  void SetLauncherWindow(ui::WindowHandle launcher) { launcher_window = launcher; }
  const std::u16string& GetGameUrl() const { return game_url; }
  comp::CefControlBase* GetCefControl() const { return cef_control; }
  // The boss key hid (true) or brought back (false) the window: the game is
  // silent while hidden and then sounds as before.
  void SetHiddenByBossKey(bool hidden);
  const SoundState& GetSoundState() const { return sound; }
  // What the shortcuts and caption buttons ask for.
  void RunCommand(GameCommand command);

 private:
  bool OnClicked(const ui::EventArgs& args);
  void ApplyTitle();
  void SetEdgeSize(int size);
  void PostReturnToLogin();
  // Tells the engine what the sound state decides.
  void ApplySound();
  void ShowMuteButtons();
  void ToggleMute();
  void TakeScreenshot();
  // direction > 0 in, < 0 out, 0 back to 100 %.
  void Zoom(int direction);
  // The remembered zoom of the page's host, once per host.
  void ApplyRememberedZoom(const std::u16string& url);
  // Leaving also ends the page's full screen when the page had it.
  void SetFullScreen(bool full_screen);
  // The page asks for full screen (true; the answer says whether it has it)
  // or has left it (false).
  bool OnPageFullScreen(bool full_screen);
  void Toast(const std::u16string& text);

  comp::CefControlBase* cef_control = nullptr;
  std::u16string game_url;
  ui::WindowHandle launcher_window = nullptr;
  ui::Label* label_title = nullptr;
  ui::Control* size_left = nullptr;
  ui::Control* size_right = nullptr;
  ui::Control* size_bottom = nullptr;
  ui::Control* max_button = nullptr;
  ui::Control* restore_button = nullptr;
  // The launcher has been told to bring the login page back.
  bool returned_to_login = false;
  PageRecovery page_recovery;
  SoundState sound;
  ui::Control* caption = nullptr;
  ui::Control* mute_button = nullptr;
  ui::Control* unmute_button = nullptr;
  // The host whose zoom the page has now.
  std::u16string zoom_host;
  // The page's element fills the full-screen window.
  bool page_full_screen = false;
  bool hidden_by_boss_key = false;
};

}  // namespace app
