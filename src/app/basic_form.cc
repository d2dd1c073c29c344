#include "app/basic_form.h"

#include "app/app_messages.h"
#include "app/cef_form.h"
#include "app/cef_game_form.h"
#include "app/game_title.h"
#include "app/login_rules.h"
#include "app/settings.h"
#include "app/window_names.h"
#include "base/message_loop.h"
#include "browser/runtime/cef_manager.h"

namespace app {

std::u16string BasicForm::GetWindowClassName() const { return kLauncherWindowName; }

CefForm* BasicForm::GetLoginForm() const { return login_form_alive.expired() ? nullptr : login_form; }
CefGameForm* BasicForm::GetGameForm() const { return game_form_alive.expired() ? nullptr : game_form; }

void BasicForm::InitWindow() {
  SetWindowText(kGameTitle);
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
  login_form_alive = login_form->GetWeakFlag();
  login_form->SetLauncherWindow(GetHWND());
  login_form->Create(GetHWND(), kLoginWindowName,
                     ui::WS_VISIBLE | ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME | ui::WS_MINIMIZEBOX |
                         ui::WS_MAXIMIZEBOX,
                     0, comp::CefManager::Instance()->IsOffscreenRendering());
  if (IsWindowVisible())
    PlaceLoginWindow(ui::SWP_HIDEWINDOW | ui::SWP_NOACTIVATE, GetHWND());
  if (CefForm* login = GetLoginForm())
    login->ShowWindow(false, false);
}

void BasicForm::PlaceLoginWindow(ui::UINT flags, ui::WindowHandle insert_after) {
  CefForm* login = GetLoginForm();
  if (!login)
    return;
  const ui::UiRect launcher = GetWindowRect();
  const ui::UiRect current = login->GetWindowRect();
  const int left = launcher.left + kLoginOffsetX;
  const int top = launcher.top + kLoginOffsetY;
  login->SetPos(ui::UiRect{left, top, left + current.Width(), top + current.Height()}, false, flags,
                insert_after, false);
}

ui::LRESULT BasicForm::HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) {
  switch (msg) {
    case ui::WM_MOVE:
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
    default:
      break;
  }
  return WindowImplBase::HandleMessage(msg, wparam, lparam);
}

void BasicForm::OpenGame(std::unique_ptr<std::u16string> url) {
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
    login->SetPlaying(true);
    login->ShowWindow(false, true);
  }
  ShowWindow(false, true);
}

void BasicForm::ReturnToLogin() {
  if (CefForm* login = GetLoginForm()) {
    login->SetPlaying(false);
    login->ReloadLoginPage();
  }
  ShowWindow(true, true);
}

bool BasicForm::OnClicked(const ui::EventArgs& args) {
  if (args.sender && args.sender->GetName() == u"btn_close") {
    if (CefForm* login = GetLoginForm()) {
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
