#pragma once
// comp::Toast: a short text shown over a parent window for a number of
// milliseconds, built from toast/toast.xml (the "content" rich edit shows the
// text, the "close_btn" button closes it early). It is centred on its parent,
// shown without taking the focus, and deletes itself once closed.
//
//   comp::Toast::ShowToast(u"保存成功", 3000, form->GetHWND());

#include <string>

#include "ui/gtk/window_impl_base.h"

namespace comp {

class Toast : public ui::WindowImplBase {
 public:
  // Returns the toast, or nullptr when toast.xml cannot be read. duration_ms
  // of 0 or less keeps it until it is closed.
  static Toast* ShowToast(const std::u16string& content, int duration_ms, ui::WindowHandle parent);

  std::u16string GetWindowClassName() const override { return u"Toast"; }
  std::u16string GetSkinFolder() override { return u"toast"; }
  std::u16string GetSkinFile() override { return u"toast.xml"; }
  void InitWindow() override;

  void SetContent(const std::u16string& content);
  void SetDuration(int duration_ms);
};

}  // namespace comp
