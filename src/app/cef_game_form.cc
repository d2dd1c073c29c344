/*
 * Shows the game page in a window of its own and gives the player sound, zoom, screenshot and
 * full-screen controls. InitWindow connects the browser control's callbacks and then loads the
 * game. Keys, the Ctrl wheel and the caption buttons are turned into a GameCommand, which
 * RunCommand carries out. The sound object gathers the reasons for silence and ApplySound passes
 * the result to the browser, while the player's mute and the zoom for each host are kept in the
 * remembered-choices file. Closing tells the launcher to bring the login page back.
 */
#include "app/cef_game_form.h"

#include <ctime>
#include <utility>

#include "app/app_messages.h"
#include "app/cef_form.h"
#include "app/game_title.h"
#include "app/login_rules.h"
#include "app/screenshot_name.h"
#include "app/settings.h"
#include "app/user_folders.h"
#include "app/window_names.h"
#include "base/file_util.h"
#include "base/string_util.h"
#include "browser/runtime/cef_manager.h"
#include "engine/paint_frame.h"
#include "ui/gtk/default_browser.h"
#include "ui/gtk/screenshot_file.h"
#include "ui/gtk/toast.h"

namespace app {
namespace {

constexpr int kToastMs = 3000;

// Answers the page with the engine's own mute of its view: {"muted":true}.
comp::NativeFunction MakeIsAudioMuted(ui::WindowImplBase* window, comp::CefControlBase* control) {
  // The state is read when the page asks, so it reports what ApplySound last set on the view and
  // not merely the player's own choice.
  return window->ToWeakCallback([control](const std::string&, comp::ReplyCallback reply) {
    if (reply)
      reply(false, control->IsAudioMuted() ? R"({"muted":true})" : R"({"muted":false})");
  });
}

}  // namespace

CefGameForm::CefGameForm(const std::u16string& game_url) : game_url(game_url) {}

std::u16string CefGameForm::GetWindowClassName() const { return kGameWindowName; }

ui::Control* CefGameForm::CreateControl(const std::u16string& name) { return comp::CreateCefControl(name); }

void CefGameForm::InitWindow() {
  if (ui::Control* root = GetRoot())
    root->AttachBubbledEvent(ui::kEventClick, ToWeakCallback([this](const ui::EventArgs& args) { return OnClicked(args); }));
  cef_control = dynamic_cast<comp::CefControlBase*>(FindControl(u"cef_control"));
  label_title = dynamic_cast<ui::Label*>(FindControl(u"label_title"));

  // Loaded before the browser's callbacks are set, so ApplySound and ShowMuteButtons start from
  // the remembered choice.
  sound.SetPlayerMuted(LoadRememberedChoices(RememberedChoicesPath()).muted);
  if (cef_control) {
    // Registers the native functions again at each load end, not just once for the window.
    cef_control->SetLoadEndCallback(ToWeakCallback([this](int) {
      if (!cef_control)
        return;
      cef_control->RegisterNativeFunction(u"ShowMessageBox", MakeShowMessageBox(this), false);
      cef_control->RegisterNativeFunction(u"IsAudioMuted", MakeIsAudioMuted(this, cef_control), false);
    }));
    // The engine keeps neither mute nor zoom for a browser still to come.
    cef_control->SetAfterCreatedCallback(ToWeakCallback([this](engine::RefPtr<engine::Browser>) {
      ApplySound();
      ApplyRememberedZoom(game_url);
    }));
    // The game may move on to another host, which can have a different remembered zoom.
    cef_control->SetUrlChangeCallback(ToWeakCallback([this](const std::u16string& url) { ApplyRememberedZoom(url); }));
    cef_control->SetBeforeNavigateCallback(
        [](engine::RefPtr<engine::Browser>, engine::RefPtr<engine::Frame>, engine::RefPtr<engine::Request>, bool) {
          return false;  // the game page goes wherever it likes
        });
    cef_control->SetPopupUrlCallback(ToWeakCallback([](const std::u16string& url) {
      if (IsWebUrl(url))
        ui::OpenInDefaultBrowser(url);
      return false;  // never loaded in the game window
    }));
    // The returned value answers the page's request: false refuses full screen.
    cef_control->SetFullscreenModeChangeCallback(
        ToWeakCallback([this](bool full_screen) { return OnPageFullScreen(full_screen); }));
    page_recovery.Attach(cef_control, GetHWND());
    // Loading comes after the callbacks are set, so the very first navigation already passes
    // through them.
    cef_control->LoadURL(game_url);
  } else {
    base::PrintMessageLine(u"Morvane", u"cef/game.xml has no browser control named \"cef_control\"; the game cannot be shown.");
  }

  // Restored, it is centred on the monitor of the launcher the player started it from.
  CenterWindowOnMonitorOf(launcher_window);
  ui::Control* max = FindControl(u"maxbtn");
  ui::Control* restore = FindControl(u"restorebtn");
  if (max && restore) {
    // The window starts maximised.
    max->SetVisible(false);
    restore->SetVisible(true);
  }
  // A control the skin lacks leaves its pointer null, so the code using these fields checks them
  // first.
  size_left = FindControl(u"size_left");
  size_right = FindControl(u"size_right");
  size_bottom = FindControl(u"size_bottom");
  max_button = FindControl(u"maxbtn");
  restore_button = FindControl(u"restorebtn");
  caption = FindControl(u"caption");
  mute_button = FindControl(u"btn_mute");
  unmute_button = FindControl(u"btn_unmute");
  ShowMuteButtons();
  ApplyTitle();
}

void CefGameForm::ApplyTitle() {
  const std::string code_page = base::UTF16ToUTF8(CurrentSettings().title_code_page);
  const std::optional<std::u16string> title = GameTitleFromUrl(game_url, code_page.c_str());
  const std::u16string& profile = CurrentUserFolders().profile;
  // Without a title in the URL, the window gets the general game title and the caption label keeps
  // the text from the skin.
  if (!title) {
    SetWindowText(WithProfileName(kGameTitle, profile));
    return;
  }
  if (label_title)
    label_title->SetText(WithProfileName(*title, profile));
  SetWindowText(WithProfileName(*title, profile));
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
      // Reached for any size message other than maximised, minimising included.
      if (max_button && restore_button) {
        max_button->SetVisible(true);
        restore_button->SetVisible(false);
      }
      SetEdgeSize(2);
    }
  } else if (msg == ui::WM_MOUSEWHEEL && (wparam & ui::MK_CONTROL)) {
    // Ctrl with the wheel zooms the page, over the page or the caption.
    const GameCommand command = GameCommandForWheel(ui::GetWheelDelta(wparam), true);
    if (command != GameCommand::kNone)
      RunCommand(command);
    // The message ends here even when the wheel gave no command, so a Ctrl wheel turn does not
    // reach the base handler.
    return 0;
  } else if (msg == ui::WM_ACTIVATE && cef_control) {
    const bool active = ui::LowWord(wparam) != static_cast<int>(ui::WA_INACTIVE);
    if (active)
      cef_control->SetFocus();
    // Losing activation is recorded as well as gaining it, and ApplySound then works out the mute
    // afresh from all the reasons together.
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
  // Kept here as well as in sound, because OnPageFullScreen must refuse a page while the window is
  // hidden this way.
  hidden_by_boss_key = hidden;
  sound.SetHiddenByBossKey(hidden);
  ApplySound();
}

bool CefGameForm::OnAcceleratorKey(unsigned vk, int64_t modifiers) {
  const GameCommand command =
      GameCommandForKey(vk, modifiers & ui::kModifierControl, modifiers & ui::kModifierShift,
                        modifiers & ui::kModifierAlt, IsFullScreen());
  // Keys that stand for no command are reported as not handled.
  if (command == GameCommand::kNone)
    return false;
  RunCommand(command);
  return true;
}

void CefGameForm::RunCommand(GameCommand command) {
  switch (command) {
    case GameCommand::kToggleMute: ToggleMute(); break;
    case GameCommand::kScreenshot: TakeScreenshot(); break;
    case GameCommand::kZoomIn: Zoom(1); break;
    case GameCommand::kZoomOut: Zoom(-1); break;
    case GameCommand::kZoomReset: Zoom(0); break;
    case GameCommand::kToggleFullScreen: SetFullScreen(!IsFullScreen()); break;
    case GameCommand::kLeaveFullScreen: SetFullScreen(false); break;
    case GameCommand::kNone: break;
  }
}

void CefGameForm::Toast(const std::u16string& text) { comp::Toast::ShowToast(text, kToastMs, GetHWND()); }

// The buttons follow the player's choice, not the combined mute, so silence from the boss key does
// not swap them.
void CefGameForm::ShowMuteButtons() {
  if (mute_button && unmute_button) {
    mute_button->SetVisible(!sound.IsPlayerMuted());
    unmute_button->SetVisible(sound.IsPlayerMuted());
  }
}

void CefGameForm::ToggleMute() {
  sound.SetPlayerMuted(!sound.IsPlayerMuted());
  ApplySound();
  ShowMuteButtons();
  Toast(sound.IsPlayerMuted() ? u"已静音" : u"已取消静音");
  // Read again first: another game window may have changed the file since.
  const std::u16string path = RememberedChoicesPath();
  RememberedChoices choices = LoadRememberedChoices(path);
  choices.muted = sound.IsPlayerMuted();
  // A failed write only loses the memory of the choice; the mute itself is already in effect. Zoom
  // treats its own failed write the same way.
  if (!SaveRememberedChoices(path, choices))
    base::PrintMessageLine(u"Morvane", u"cannot write " + path + u"; the mute is not remembered.");
}

void CefGameForm::TakeScreenshot() {
  if (!cef_control)
    return;
  // The picture arrives through the callback, and a null or invalid frame means that the capture
  // failed.
  cef_control->CaptureVisibleArea(ToWeakCallback([this](std::shared_ptr<engine::PaintFrame> frame) {
    if (!frame || !frame->IsValid()) {
      Toast(u"截图失败：无法取得页面画面。");
      return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::u16string dir = ui::GetUserPicturesDirectory() + u"Morvane/";
    const std::u16string path = ScreenshotPath(dir, local, [](const std::u16string& p) { return base::PathExists(p); });
    if (!ui::WritePngFile(path, frame->data(), frame->width(), frame->height(), frame->stride())) {
      Toast(u"截图失败：无法写入 " + dir);
      return;
    }
    // Shows only the file name: a path ending in "Morvane/a.png" gives "a.png".
    Toast(u"截图已保存：" + path.substr(path.rfind(u'/') + 1));
  }));
}

void CefGameForm::Zoom(int direction) {
  if (!cef_control)
    return;
  // A direction of 1 steps up, -1 steps down and 0 resets.
  const double factor = NextZoomStep(cef_control->GetZoomFactor(), direction);
  cef_control->SetZoomFactor(factor);
  // Adding 0.5 rounds to the nearest percent: a factor of 1.15 times 100 can come out just below
  // 115, and a bare cast would then show 114.
  Toast(u"缩放 " + base::UTF8ToUTF16(std::to_string(static_cast<int>(factor * 100 + 0.5))) + u"%");
  // Before the browser has a current URL, the address the window was opened with supplies the
  // host. With no host at all, the zoom still applies but is not saved.
  const std::u16string host = ZoomHostOfUrl(cef_control->GetCurrentUrl().empty() ? game_url
                                                                                   : cef_control->GetCurrentUrl());
  if (host.empty())
    return;
  // Marks this host's zoom as already applied, so a later URL change on the same host does not set
  // it again from the file.
  zoom_host = host;
  const std::u16string path = RememberedChoicesPath();
  RememberedChoices choices = LoadRememberedChoices(path);
  // 1.0 is what ApplyRememberedZoom uses for a host without an entry, so the entry is removed
  // instead of stored.
  if (factor == 1.0)
    choices.zoom_by_host.erase(host);
  else
    choices.zoom_by_host[host] = factor;
  if (!SaveRememberedChoices(path, choices))
    base::PrintMessageLine(u"Morvane", u"cannot write " + path + u"; the zoom is not remembered.");
}

void CefGameForm::ApplyRememberedZoom(const std::u16string& url) {
  const std::u16string host = ZoomHostOfUrl(url);
  // Moving between pages of one host keeps the current zoom without reading the file. A URL
  // without a host changes nothing, so zoom_host still names the last real one.
  if (!cef_control || host.empty() || host == zoom_host)
    return;
  zoom_host = host;
  const RememberedChoices choices = LoadRememberedChoices(RememberedChoicesPath());
  const auto it = choices.zoom_by_host.find(host);
  cef_control->SetZoomFactor(it == choices.zoom_by_host.end() ? 1.0 : it->second);
}

void CefGameForm::SetFullScreen(bool full_screen) {
  if (!full_screen && page_full_screen) {
    // The player left (F11, Esc): the page's element goes back as well.
    page_full_screen = false;
    // The flag is cleared first, so when the page reports that it has left, OnPageFullScreen finds
    // it false and does not call SetFullScreen again.
    if (cef_control)
      cef_control->ExitFullscreen();
  }
  if (full_screen == IsFullScreen())
    return;
  // The page alone fills the screen: no caption, no edge strips.
  for (ui::Control* control : {caption, size_left, size_right, size_bottom}) {
    if (control)
      control->SetVisible(!full_screen);
  }
  // The base class must be named here: an unqualified call would come back to this method.
  ShadowWndBase::SetFullScreen(full_screen);
}

bool CefGameForm::OnPageFullScreen(bool full_screen) {
  if (!full_screen) {
    // Left by the page itself (exitFullscreen, a navigation): the window
    // goes back where it was.
    if (std::exchange(page_full_screen, false))
      SetFullScreen(false);
    return true;
  }
  // A window the player cannot see (minimised, hidden by the boss key) is
  // not brought back by the page.
  if (hidden_by_boss_key || !IsWindowVisible() || IsMinimized())
    return false;
  // Records that the page asked for full screen, so that SetFullScreen(false) knows to make the
  // page's element leave too.
  page_full_screen = true;
  SetFullScreen(true);
  return true;
}

void CefGameForm::PostReturnToLogin() {
  // Set so that OnClose does not post the return a second time. Of the two messages, the first
  // makes the launcher visible and the WM_MOVE then makes it place and show the login window,
  // which it does only while visible itself; hence their order.
  returned_to_login = true;
  ui::PostMessage(launcher_window, MSG_RETURN_TO_LOGIN, 0, 0);
  ui::PostMessage(launcher_window, ui::WM_MOVE, 0, 0);
}

bool CefGameForm::OnClicked(const ui::EventArgs& args) {
  const std::u16string name = args.sender ? args.sender->GetName() : std::u16string();
  if (name == u"btn_close") {
    // Hidden first, so the window is out of sight however long closing takes.
    ShowWindow(false, true);
    Close(1);
    PostReturnToLogin();
  } else if (name == u"btn_mute" || name == u"btn_unmute") {
    RunCommand(GameCommand::kToggleMute);
  } else if (name == u"btn_screenshot") {
    RunCommand(GameCommand::kScreenshot);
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
