#pragma once
// ui::IUIMessageFilter: sees a window's messages before the kit handles them
// (the off-screen browser control forwards its input this way). handled = true
// keeps the kit from handling the message, which then returns the filter's
// result. Windows keep filters by plain pointer: a filter removes itself
// before it goes.
//
//   window->AddMessageFilter(this);      // in the control's initialisation
//   window->RemoveMessageFilter(this);   // before the control goes

#include "ui/window_message.h"

namespace ui {

class IUIMessageFilter {
 public:
  virtual ~IUIMessageFilter() = default;
  virtual LRESULT MessageHandler(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) = 0;
};

}  // namespace ui
