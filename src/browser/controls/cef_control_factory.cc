#include "browser/controls/cef_control.h"
#include "browser/controls/cef_control_base.h"
#include "browser/controls/cef_native_control.h"
#include "browser/runtime/cef_manager.h"

namespace comp {

ui::Control* CreateCefControl(const std::u16string& element_name) {
  if (element_name != u"CefControl")
    return nullptr;
  // The runtime's choice for the whole run: windowless browsers painted by
  // the control, or browser views inside the host window.
  if (CefManager::Instance()->IsOffscreenRendering())
    return new CefControl();
  return new CefNativeControl();
}

}  // namespace comp
