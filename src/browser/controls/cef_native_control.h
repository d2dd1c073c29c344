#pragma once
// comp::CefNativeControl, the browser control whose browser is a child
// window of the host window: the engine paints it, the control keeps it on
// its laid-out rectangle, shrinks it to nothing when hidden (it keeps its
// place), passes focus on, moves it with the control into another window and
// closes it, without asking the page, when the control goes.

#include "browser/controls/cef_control_base.h"

namespace comp {

class CefNativeControl : public CefControlBase {
 public:
  // The developer tools' window.
  static constexpr int kDevToolsWidth = 900;
  static constexpr int kDevToolsHeight = 700;
  static constexpr char16_t kDevToolsTitle[] = u"cef_devtools";

  CefNativeControl() = default;
  ~CefNativeControl() override;

  void SetWindow(ui::Window* window) override;
  void SetPos(const ui::UiRect& rc) override;
  void SetVisible(bool visible) override;
  void SetInternVisible(bool visible) override;
  void HandleMessage(const ui::EventArgs& msg) override;

  bool AttachDevTools(ui::Control* view) override;
  void RequestBrowser() override;

 protected:
  void DoInit() override;

 private:
  // Shows the browser window, or shrinks it to 0 x 0 at its place.
  void ApplyVisibility(bool shown);
};

}  // namespace comp
