#pragma once
// The login window: the portal's login page inside the launcher's frame. It
// screens every navigation of the page (the game opens in the game window,
// customer-service, payment and some game-site pages are refused), hands
// new-window requests to the desktop's browser, and offers the page
// "ShowMessageBox".

#include <string>

#include "app/page_recovery.h"
#include "browser/controls/cef_control_base.h"
#include "ui/gtk/shadow_wnd_base.h"

namespace app {

class CefForm : public comp::ShadowWndBase {
 public:
  CefForm(const std::u16string& uid, const std::u16string& filename, const std::u16string& portal_url);
  ~CefForm() override = default;

  std::u16string GetWindowClassName() const override;
  void InitWindow() override;
  ui::Control* CreateControl(const std::u16string& name) override;
  ui::LRESULT HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) override;
  ui::LRESULT OnClose(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;
  std::u16string GetSkinFolder() override { return u"cef"; }
  std::u16string GetSkinFile() override { return u"cef.xml"; }

  void SetLauncherWindow(ui::WindowHandle launcher) { launcher_window = launcher; }
  // Loads the current page again (back from the game).
  void ReloadLoginPage();
  // True while the game window runs: the page's loads do not show this window.
  void SetPlaying(bool is_playing) { playing = is_playing; }
  bool IsPlaying() const { return playing; }

  // The URL the window loads first: the portal URL with the identifiers.
  std::u16string GetLoginUrl() const;
  comp::CefControlBase* GetCefControl() const { return cef_control; }

 private:
  bool OnClicked(const ui::EventArgs& args);
  // Engine UI thread.
  bool OnBeforeNavigate(engine::RefPtr<engine::Browser> browser, engine::RefPtr<engine::Frame> frame,
                        engine::RefPtr<engine::Request> request);
  bool OnPopup(const std::u16string& url);
  void OnLoadEnd(int http_status_code);
  void KeepPageZoomAtOne();

  comp::CefControlBase* cef_control = nullptr;
  ui::WindowHandle launcher_window = nullptr;
  std::u16string uid;
  std::u16string filename;
  std::u16string portal_url;
  bool plugins_allowed = false;
  bool playing = false;
  PageRecovery page_recovery;
};

// "ShowMessageBox" for a window: shows the page's text as a toast over it for
// 3 s and answers the page.
comp::NativeFunction MakeShowMessageBox(ui::WindowImplBase* window);
// The answer the page gets.
inline constexpr char kShowMessageBoxAnswer[] = "{ \"message\": \"Success.\" }";

}  // namespace app
