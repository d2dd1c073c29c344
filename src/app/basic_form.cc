/*
 * Runs the launcher window and moves the player between the login page and the game. InitWindow
 * builds the login window and starts the boss key; after that, work arrives as clicks in OnClicked
 * or as messages in HandleMessage, which pass it to the private methods. The other two windows are
 * reached through GetLoginForm and GetGameForm, since either may be gone by the time a message or
 * callback runs. Opening a game marks the login window as playing and hides it with the launcher;
 * returning clears the mark, reloads the page and shows the launcher.
 */
#include "app/basic_form.h"

#include "app/app_messages.h"
#include "app/cef_form.h"
#include "app/cef_game_form.h"
#include "app/diagnostics_report.h"
#include "app/game_title.h"
#include "app/login_rules.h"
#include "app/settings.h"
#include "app/user_folders.h"
#include "app/window_names.h"
#include "base/message_loop.h"
#include "base/file_util.h"
#include "base/string_util.h"
#include "browser/runtime/cef_manager.h"
#include "ui/gtk/toast.h"
#include "ui/message_box.h"

namespace app {

std::u16string BasicForm::GetWindowClassName() const { return kLauncherWindowName; }

// The raw pointer is not cleared when the window dies, so the weak flag decides: once it has
// expired the pointer dangles, and callers get null. Ask again after anything that may close the
// window.
CefForm* BasicForm::GetLoginForm() const { return login_form_alive.expired() ? nullptr : login_form; }
CefGameForm* BasicForm::GetGameForm() const { return game_form_alive.expired() ? nullptr : game_form; }

namespace {
constexpr int kToastMs = 3000;
}  // namespace

void BasicForm::InitWindow() {
  const std::u16string& profile = CurrentUserFolders().profile;
  SetWindowText(WithProfileName(kGameTitle, profile));
  if (auto* title = dynamic_cast<ui::Label*>(FindControl(u"launcher_title")); title && !profile.empty())
    title->SetText(WithProfileName(title->GetText(), profile));
  launcher_menu = FindControl(u"launcher_menu");
  if (ui::Control* root = GetRoot())
    root->AttachBubbledEvent(ui::kEventClick, ToWeakCallback([this](const ui::EventArgs& args) { return OnClicked(args); }));

  // config.ini beside the executable; the identifiers follow the profile rules.
  const ClientSettings& settings = CurrentSettings();
  uid = settings.uid;
  filename = settings.filename;
  portal_url = MakePortalUrl(settings.portal_host);

  if (GetLoginForm())
    return;
  login_form = new CefForm(uid, filename, portal_url);
  // Taken before Create, so the GetLoginForm checks below notice a window deleted during its
  // creation.
  login_form_alive = login_form->GetWeakFlag();
  login_form->SetLauncherWindow(GetHWND());
  login_form->Create(GetHWND(), kLoginWindowName,
                     ui::WS_VISIBLE | ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME | ui::WS_MINIMIZEBOX |
                         ui::WS_MAXIMIZEBOX,
                     0, comp::CefManager::Instance()->IsOffscreenRendering());
  if (CefForm* login = GetLoginForm(); login && !profile.empty())
    login->SetWindowText(WithProfileName(login->GetTitle(), profile));
  // The window is placed while still hidden, so it is already in position when the end of its
  // first page load shows it.
  if (IsWindowVisible())
    PlaceLoginWindow(ui::SWP_HIDEWINDOW | ui::SWP_NOACTIVATE, GetHWND());
  if (CefForm* login = GetLoginForm())
    login->ShowWindow(false, false);

  boss_key.Start(settings.boss_key, [this](bool hidden) { OnBossKeyHidden(hidden); });
}

void BasicForm::BringForward() {
  // Does nothing when no windows are hidden; otherwise it also lifts the mute, through
  // OnBossKeyHidden(false).
  boss_key.Reveal();
  if (CefGameForm* game = GetGameForm(); game && !game->HasReturnedToLogin()) {
    game->ShowWindow(true, true);
    return;
  }
  ShowWindow(true, true);
  FocusLoginPage();
}

void BasicForm::FocusLoginPage() {
  CefForm* login = GetLoginForm();
  // The login window stays hidden until a page has loaded, and during a game; activating the
  // launcher must not show it in either case.
  if (!login || login->IsPlaying() || !login->IsWindowVisible() || !IsWindowVisible() || IsMinimized())
    return;
  // Above the launcher even where no window manager keeps it there, and active.
  login->ShowWindow(true, true);
}

// BossKey calls this with true before it hides the windows and with false after they are back. The
// login page is muted directly, while the game window keeps the boss key apart from the player's
// own mute.
void BasicForm::OnBossKeyHidden(bool hidden) {
  if (CefForm* login = GetLoginForm(); login && login->GetCefControl())
    login->GetCefControl()->SetAudioMuted(hidden);
  if (CefGameForm* game = GetGameForm())
    game->SetHiddenByBossKey(hidden);
}

void BasicForm::ShowMenu(bool show) {
  if (launcher_menu)
    launcher_menu->SetVisible(show);
}

void BasicForm::ClearWebsiteData(engine::WebsiteData what) {
  const bool everything = what == engine::WebsiteData::kEverything;
  if (everything &&
      !ui::ConfirmBox(GetGtkWindow(),
                      u"清除全部数据会删除所有登录信息（Cookie）、本地存储和游戏存档，之后需要重新登录。此操作无法撤销。\n"
                      u"确定要清除吗？",
                      u"清除全部数据", u"清除(_C)")) {
    return;
  }
  // The callback captures "everything" by value and looks the login window up again, because the
  // window may have closed before the result arrives.
  const bool started = engine::ClearWebsiteData(what, ToWeakCallback([this, everything](bool ok) {
    if (!ok) {
      comp::Toast::ShowToast(u"清除失败，请稍后重试", kToastMs, GetHWND());
      return;
    }
    comp::Toast::ShowToast(everything ? u"全部数据已清除，请重新登录" : u"缓存已清除", kToastMs, GetHWND());
    // Logged out now: the login page shows it at once.
    if (CefForm* login = GetLoginForm(); login && everything)
      login->ReloadLoginPage();
  }));
  if (!started)
    comp::Toast::ShowToast(u"清除失败：浏览器引擎未启动", kToastMs, GetHWND());
}

void BasicForm::WriteDiagnostics() {
  std::string error;
  const std::u16string path = WriteDiagnosticsReport(&error);
  // An empty path is the sign of failure, and error then holds the reason. Either outcome goes to
  // the console and to a toast of 3000 * 2 = 6000 ms.
  if (path.empty()) {
    base::PrintMessageLine(u"Morvane diagnostics", u"no archive: " + base::UTF8ToUTF16(error));
    comp::Toast::ShowToast(u"诊断信息导出失败：" + base::UTF8ToUTF16(error), kToastMs * 2, GetHWND());
    return;
  }
  base::PrintMessageLine(u"Morvane diagnostics", path);
  comp::Toast::ShowToast(u"诊断信息已保存到 " + path, kToastMs * 2, GetHWND());
}

void BasicForm::PlaceLoginWindow(ui::UINT flags, ui::WindowHandle insert_after) {
  CefForm* login = GetLoginForm();
  if (!login)
    return;
  const ui::UiRect launcher = GetWindowRect();
  const ui::UiRect current = login->GetWindowRect();
  // With the launcher at (100, 50) and a login window of 800 by 500, left is 515 and top is 185,
  // so the rectangle ends at (1315, 685): the size is kept.
  const int left = launcher.left + kLoginOffsetX;
  const int top = launcher.top + kLoginOffsetY;
  login->SetPos(ui::UiRect{left, top, left + current.Width(), top + current.Height()}, false, flags,
                insert_after, false);
}

ui::LRESULT BasicForm::HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) {
  switch (msg) {
    case ui::WM_MOVE:
      // A hidden launcher must not bring the login window up through SWP_SHOWWINDOW. The game
      // window posts a WM_MOVE after MSG_RETURN_TO_LOGIN, so that the login window reappears here
      // once the launcher is visible.
      if (GetLoginForm() && IsWindowVisible())
        PlaceLoginWindow(ui::SWP_SHOWWINDOW | ui::SWP_NOACTIVATE, nullptr);
      break;
    case MSG_OPEN_GAME:
      // The message owns the URL; a message without one is ignored.
      if (lparam != 0)
        OpenGame(std::unique_ptr<std::u16string>(reinterpret_cast<std::u16string*>(lparam)));
      break;
    case MSG_RETURN_TO_LOGIN:
      ReturnToLogin();
      break;
    case MSG_BRING_FORWARD:
      BringForward();
      break;
    case ui::WM_ACTIVATE:
      if (ui::LowWord(wparam) != static_cast<int>(ui::WA_INACTIVE))
        FocusLoginPage();
      break;
    default:
      break;
  }
  return WindowImplBase::HandleMessage(msg, wparam, lparam);
}

// Owns the string, so it is freed on the early returns as well.
void BasicForm::OpenGame(std::unique_ptr<std::u16string> url) {
  // Hidden by the boss key: a page does not bring a window onto the screen.
  if (boss_key.IsHidden())
    return;
  ShowMenu(false);
  // One game window at a time: asked again, the open one comes to the front.
  if (CefGameForm* open = GetGameForm(); open && !open->HasReturnedToLogin()) {
    open->ShowWindow(true, true);
    return;
  }
  game_form = new CefGameForm(*url);
  game_form_alive = game_form->GetWeakFlag();
  game_form->SetLauncherWindow(GetHWND());
  url.reset();
  game_form->Create(nullptr, kGameWindowName,
                    ui::WS_VISIBLE | ui::WS_MAXIMIZE | ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME |
                        ui::WS_MINIMIZEBOX | ui::WS_MAXIMIZEBOX,
                    0, comp::CefManager::Instance()->IsOffscreenRendering());
  if (CefForm* login = GetLoginForm()) {
    // Set before hiding: a login page that finishes loading during the game would otherwise show
    // its window again.
    login->SetPlaying(true);
    login->ShowWindow(false, true);
  }
  ShowWindow(false, true);
}

void BasicForm::ReturnToLogin() {
  if (CefForm* login = GetLoginForm()) {
    // Cleared before the reload, because the login window shows itself at the end of a load only
    // when it is not playing.
    login->SetPlaying(false);
    login->ReloadLoginPage();
  }
  ShowWindow(true, true);
}

bool BasicForm::OnClicked(const ui::EventArgs& args) {
  const std::u16string name = args.sender ? args.sender->GetName() : std::u16string();
  // The menu closes on any click; its button opens it again.
  const bool menu_was_open = launcher_menu && launcher_menu->IsVisible();
  // The old state had to be read before this: afterwards the menu is hidden, and its button could
  // open it but not close it.
  ShowMenu(false);
  if (name == u"btn_menu") {
    ShowMenu(!menu_was_open);
  } else if (name == u"menu_clear_cache") {
    ClearWebsiteData(engine::WebsiteData::kCache);
  } else if (name == u"menu_clear_all") {
    ClearWebsiteData(engine::WebsiteData::kEverything);
  } else if (name == u"menu_diagnostics") {
    WriteDiagnostics();
  }
  if (name == u"btn_close") {
    if (CefForm* login = GetLoginForm()) {
      // The login window is hidden and closed first, ahead of the launcher it was created under.
      login->SetPos(ui::UiRect{0, 0, 0, 0}, false, ui::SWP_HIDEWINDOW | ui::SWP_NOACTIVATE, GetHWND());
      login->Close(1);
    }
    Close(1);
  }
  return true;
}

ui::LRESULT BasicForm::OnClose(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) {
  base::PostQuitMessage(0);
  return WindowImplBase::OnClose(msg, wparam, lparam, handled);
}

}  // namespace app
