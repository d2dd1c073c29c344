#include "browser/controls/cef_control_base.h"
#include "browser/controls/cef_native_control.h"
#include "browser/runtime/cef_manager.h"

namespace comp {

ui::Control* CreateCefControl(const std::u16string& element_name) {
  if (element_name != u"CefControl")
    return nullptr;
  // The off-screen variant is not part of this build yet: every browser is a
  // child window of its host.
  return new CefNativeControl();
}

}  // namespace comp
