#include "app/cef_form.h"

#include "app/app_messages.h"
#include "app/login_rules.h"
#include "app/settings.h"
#include "app/window_names.h"
#include "base/file_util.h"
#include "base/string_util.h"
#include "browser/runtime/cef_manager.h"
#include "engine/values.h"
#include "ui/controls/rich_edit.h"
#include "ui/gtk/default_browser.h"
#include "ui/gtk/display_backend.h"
#include "ui/gtk/toast.h"

namespace app {
namespace {

constexpr int kToastMs = 3000;

}  // namespace

comp::NativeFunction MakeShowMessageBox(ui::WindowImplBase* window) {
  return window->ToWeakCallback([window](const std::string& params, comp::ReplyCallback reply) {
    // Text that is not valid UTF-8 shows as an empty toast.
    const std::u16string text = base::UTF8ToUTF16(params, base::InvalidUtf8::kEmpty);
    comp::Toast::ShowToast(text, kToastMs, window->GetHWND());
    if (reply)
      reply(false, kShowMessageBoxAnswer);
  });
}

CefForm::CefForm(const std::u16string& uid, const std::u16string& filename, const std::u16string& portal_url)
    : uid(uid), filename(filename), portal_url(portal_url) {}

std::u16string CefForm::GetWindowClassName() const { return kLoginWindowName; }

ui::Control* CefForm::CreateControl(const std::u16string& name) { return comp::CreateCefControl(name); }

ui::LRESULT CefForm::HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) {
  // Activated however it was (a click, the launcher passing it on), the page
  // has the keyboard, as in the game window.
  if (msg == ui::WM_ACTIVATE && cef_control && ui::LowWord(wparam) != static_cast<int>(ui::WA_INACTIVE))
    cef_control->SetFocus();
  return ShadowWndBase::HandleMessage(msg, wparam, lparam);
}

std::u16string CefForm::GetLoginUrl() const { return MakeLoginUrl(portal_url, uid, filename); }

void CefForm::InitWindow() {
  ShowWindow(false, true);
  if (ui::Control* root = GetRoot())
    root->AttachBubbledEvent(ui::kEventClick, ToWeakCallback([this](const ui::EventArgs& args) { return OnClicked(args); }));

  // The developer tools only for a player who turned them on.
  if (ui::Control* dev_tool = FindControl(u"btn_dev_tool"); dev_tool && !CurrentSettings().developer)
    dev_tool->SetVisible(false);

  cef_control = dynamic_cast<comp::CefControlBase*>(FindControl(u"cef_control"));
  if (!cef_control) {
    base::PrintMessageLine(u"Morvane", u"cef/cef.xml has no browser control named \"cef_control\"; the login page cannot be shown.");
    return;
  }
  cef_control->SetLoadEndCallback(ToWeakCallback([this](int status) { OnLoadEnd(status); }));
  cef_control->SetBeforeNavigateCallback(
      ToWeakCallback([this](engine::RefPtr<engine::Browser> browser, engine::RefPtr<engine::Frame> frame,
                            engine::RefPtr<engine::Request> request, bool) { return OnBeforeNavigate(browser, frame, request); }));
  cef_control->SetPopupUrlCallback(ToWeakCallback([this](const std::u16string& url) { return OnPopup(url); }));
  // No full-screen callback: the login window is a fixed part of the
  // launcher, so the page's requestFullscreen fails and nothing moves.
  // Which frame asks for the game is known only once its request is held back.
  cef_control->SetHeldNavigationText(kOpenGameMarker);
  page_recovery.Attach(cef_control, GetHWND());
  KeepPageZoomAtOne();
  cef_control->LoadURL(GetLoginUrl());
}

bool CefForm::OnBeforeNavigate(engine::RefPtr<engine::Browser> browser, engine::RefPtr<engine::Frame> frame,
                               engine::RefPtr<engine::Request> request) {
  if (!plugins_allowed && browser) {
    auto value = engine::Value::Create();
    value->SetInt(1);  // allow
    if (auto host = browser->GetHost()) {
      engine::String error;
      if (auto context = host->GetRequestContext())
        plugins_allowed = context->SetPreference(u"profile.default_content_setting_values.plugins", value, &error);
    }
  }
  if (!request)
    return false;
  const std::u16string url = request->GetURL();
  const ClientSettings& settings = CurrentSettings();
  const bool main_frame = !frame || frame->IsMain();
  switch (ScreenLoginNavigation(url, {settings.portal_host, settings.pay_host, settings.game_host}, main_frame)) {
    case LoginNavigation::kOpenGame:
      PostOpenGame(launcher_window, url);
      return true;
    case LoginNavigation::kRefuse:
      return true;
    case LoginNavigation::kAllow:
      break;
  }
  return false;
}

bool CefForm::OnPopup(const std::u16string& url) {
  // Only web pages go to the desktop's browser; anything else (file:,
  // javascript:, other programs' schemes) is neither opened nor loaded here.
  if (!IsWebUrl(url))
    return false;
  ui::OpenInDefaultBrowser(url);
  // Also load it here, where the navigation rules screen it.
  return true;
}

void CefForm::OnLoadEnd(int) {
  if (cef_control)
    cef_control->RegisterNativeFunction(u"ShowMessageBox", MakeShowMessageBox(this), false);
  KeepPageZoomAtOne();  // again: a browser made anew after a crash starts at its default
  // While the game runs the page stays out of sight, whatever it loads.
  if (!playing)
    ShowWindow(true, true);
}

void CefForm::KeepPageZoomAtOne() {
  // The login page has a fixed size in CSS pixels, the window's: a web view
  // enlarges pages by the desktop's text scale, which would push the page out
  // of its window, so its zoom is kept at 1 whatever that scale.
  if (cef_control)
    cef_control->SetZoomFactor(96.0 / ui::DesktopFontResolution());
}

void CefForm::ReloadLoginPage() {
  if (cef_control)
    cef_control->Refresh();
}

bool CefForm::OnClicked(const ui::EventArgs& args) {
  if (!args.sender || !cef_control)
    return true;
  const std::u16string& name = args.sender->GetName();
  // "btn_navigate" does nothing: this window has no address field to read.
  if (name == u"btn_dev_tool") {
    if (!CurrentSettings().developer)
      return true;
    // With no host control, the tools open in a window of their own.
    if (cef_control->IsDevToolsAttached())
      cef_control->DetachDevTools();
    else
      cef_control->AttachDevTools(nullptr);
  } else if (name == u"btn_back") {
    cef_control->GoBack();
  } else if (name == u"btn_forward") {
    cef_control->GoForward();
  } else if (name == u"btn_refresh") {
    cef_control->Refresh();
  }
  return true;
}

ui::LRESULT CefForm::OnClose(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) {
  if (cef_control)
    cef_control->SetVisible(false);
  comp::CefManager::Instance()->QuitWhenBrowsersClosed(0);
  return ShadowWndBase::OnClose(msg, wparam, lparam, handled);
}

}  // namespace app
