#pragma once
// comp::Toast: a short text shown over a parent window for a number of
// milliseconds, built from toast/toast.xml (the "content" rich edit shows the
// text, the "close_btn" button closes it early). It is centred on its parent,
// shown without taking the focus, and deletes itself once closed. A parent has
// at most one toast: a new text replaces the one shown and starts its time
// again, so no page can pile windows up. Texts are cut to kMaxToastChars.
// The wheel turned over a toast goes to its parent, whose page lies under it.
//
//   comp::Toast::ShowToast(u"保存成功", 3000, form->GetHWND());

#include <string>

#include "ui/gtk/window_impl_base.h"

namespace comp {

// Characters a toast shows at most; a longer text ends in "…".
inline constexpr size_t kMaxToastChars = 1000;

class Toast : public ui::WindowImplBase {
 public:
  // Returns the toast, or nullptr when toast.xml cannot be read or the boss
  // key holds the client's windows hidden. duration_ms of 0 or less keeps it
  // until it is closed.
  static Toast* ShowToast(const std::u16string& content, int duration_ms, ui::WindowHandle parent);

  std::u16string GetWindowClassName() const override { return u"Toast"; }
  std::u16string GetSkinFolder() override { return u"toast"; }
  std::u16string GetSkinFile() override { return u"toast.xml"; }
  void InitWindow() override;
  ui::LRESULT HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) override;

  void SetContent(const std::u16string& content);
  void SetDuration(int duration_ms);

  // content cut to kMaxToastChars characters (a surrogate pair is never split).
  static std::u16string CutText(const std::u16string& content);

 private:
  // Timers of an earlier text do not close the toast shown for a later one.
  unsigned timer_generation_ = 0;
  ui::WindowHandle parent_ = nullptr;
};

}  // namespace comp
