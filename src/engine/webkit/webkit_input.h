#pragma once
// Input for a view: key events as the client's handlers see them, and the
// BrowserHost's Send*Event functions (webkit_input.cc) that hand the
// forwarded input of an off-screen view to it as GDK events.

#include <gtk/gtk.h>

#include "engine/client.h"

namespace engine::webkit {

// A GDK key event as the client's KeyboardHandler sees it.
KeyEvent ToKeyEvent(const GdkEventKey* event);

}  // namespace engine::webkit
