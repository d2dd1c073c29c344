#include "app/cef_game_form.h"

#include "app/app_messages.h"
#include "app/cef_form.h"
#include "app/game_title.h"
#include "app/login_rules.h"
#include "app/settings.h"
#include "app/window_names.h"
#include "base/file_util.h"
#include "base/string_util.h"
#include "browser/runtime/cef_manager.h"
#include "ui/gtk/default_browser.h"

namespace app {

CefGameForm::CefGameForm(const std::u16string& game_url) : game_url(game_url) {}

std::u16string CefGameForm::GetWindowClassName() const { return kGameWindowName; }

ui::Control* CefGameForm::CreateControl(const std::u16string& name) { return comp::CreateCefControl(name); }

void CefGameForm::InitWindow() {
  if (ui::Control* root = GetRoot())
    root->AttachBubbledEvent(ui::kEventClick, ToWeakCallback([this](const ui::EventArgs& args) { return OnClicked(args); }));
  cef_control = dynamic_cast<comp::CefControlBase*>(FindControl(u"cef_control"));
  label_title = dynamic_cast<ui::Label*>(FindControl(u"label_title"));

  if (cef_control) {
    cef_control->SetLoadEndCallback(ToWeakCallback([this](int) {
      if (cef_control)
        cef_control->RegisterNativeFunction(u"ShowMessageBox", MakeShowMessageBox(this), false);
    }));
    cef_control->SetBeforeNavigateCallback(
        [](engine::RefPtr<engine::Browser>, engine::RefPtr<engine::Frame>, engine::RefPtr<engine::Request>, bool) {
          return false;  // the game page goes wherever it likes
        });
    cef_control->SetPopupUrlCallback(ToWeakCallback([](const std::u16string& url) {
      if (IsWebUrl(url))
        ui::OpenInDefaultBrowser(url);
      return false;  // never loaded in the game window
    }));
    page_recovery.Attach(cef_control, GetHWND());
    cef_control->LoadURL(game_url);
  } else {
    base::PrintMessageLine(u"Morvane", u"cef/game.xml has no browser control named \"cef_control\"; the game cannot be shown.");
  }

  CenterWindow();
  ui::Control* max = FindControl(u"maxbtn");
  ui::Control* restore = FindControl(u"restorebtn");
  if (max && restore) {
    // The window starts maximised.
    max->SetVisible(false);
    restore->SetVisible(true);
  }
  size_left = FindControl(u"size_left");
  size_right = FindControl(u"size_right");
  size_bottom = FindControl(u"size_bottom");
  max_button = FindControl(u"maxbtn");
  restore_button = FindControl(u"restorebtn");
  ApplyTitle();
}

void CefGameForm::ApplyTitle() {
  const std::string code_page = base::UTF16ToUTF8(CurrentSettings().title_code_page);
  const std::optional<std::u16string> title = GameTitleFromUrl(game_url, code_page.c_str());
  if (!title) {
    SetWindowText(kGameTitle);
    return;
  }
  if (label_title)
    label_title->SetText(*title);
  SetWindowText(*title);
}

void CefGameForm::SetEdgeSize(int size) {
  if (size_left)
    size_left->SetFixedWidth(size);
  if (size_right)
    size_right->SetFixedWidth(size);
  if (size_bottom)
    size_bottom->SetFixedHeight(size);
}

ui::LRESULT CefGameForm::HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) {
  if (msg == ui::WM_SIZE) {
    if (wparam == ui::SIZE_MAXIMIZED) {
      SetEdgeSize(1);
    } else {
      if (max_button && restore_button) {
        max_button->SetVisible(true);
        restore_button->SetVisible(false);
      }
      SetEdgeSize(2);
    }
  } else if (msg == ui::WM_ACTIVATE && cef_control) {
    const bool active = ui::LowWord(wparam) != static_cast<int>(ui::WA_INACTIVE);
    if (active)
      cef_control->SetFocus();
    sound.SetWindowActive(active);
    ApplySound();
  }
  return ShadowWndBase::HandleMessage(msg, wparam, lparam);
}

void CefGameForm::ApplySound() {
  if (cef_control)
    cef_control->SetAudioMuted(sound.IsMuted());
}

void CefGameForm::SetHiddenByBossKey(bool hidden) {
  sound.SetHiddenByBossKey(hidden);
  ApplySound();
}

void CefGameForm::PostReturnToLogin() {
  returned_to_login = true;
  ui::PostMessage(launcher_window, MSG_RETURN_TO_LOGIN, 0, 0);
  ui::PostMessage(launcher_window, ui::WM_MOVE, 0, 0);
}

bool CefGameForm::OnClicked(const ui::EventArgs& args) {
  if (args.sender && args.sender->GetName() == u"btn_close") {
    ShowWindow(false, true);
    Close(1);
    PostReturnToLogin();
  }
  return true;
}

ui::LRESULT CefGameForm::OnClose(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) {
  // Closed some other way (the kit's close button, the window manager): the
  // launcher and the login page come back as for "btn_close", so the program
  // never runs on with every window hidden.
  if (!returned_to_login)
    PostReturnToLogin();
  comp::CefManager::Instance()->QuitWhenBrowsersClosed(0);
  return ShadowWndBase::OnClose(msg, wparam, lparam, handled);
}

}  // namespace app
