#pragma once
// Start-up time and memory choices that WebKit leaves to the embedder: the
// process environment set before GTK starts, and every view's settings.
//
//   PrepareDisplayEnvironment();                      // before gtk_init
//   ApplyTuning(webkit_web_view_get_settings(view));  // every view

#include <webkit2/webkit2.h>

namespace engine::webkit {

// True when the machine has a GPU device node. Without one, GL is emulated in
// software and composited pages cost memory and time for nothing.
bool HasGpuDevice();

// The accessibility bus can only have listeners when a session bus exists or
// an accessibility bus was announced on the display. With neither, looking it
// up autolaunches a D-Bus daemon and the accessibility bus launcher in every
// process for nobody.
struct AccessibilityEnvironment {
  bool session_bus_address = false;  // DBUS_SESSION_BUS_ADDRESS is set
  bool session_bus_socket = false;   // $XDG_RUNTIME_DIR/bus exists
  bool bus_address_variable = false; // AT_SPI_BUS_ADDRESS is set
  bool root_window_bus = false;      // the X root window has an AT_SPI_BUS property
};
bool AccessibilityCanBeListenedTo(const AccessibilityEnvironment& env);

// Opens the display (GDK, before GTK) and sets the environment for this
// process and the engine's children: no GDK GL probe without a GPU, and no
// accessibility bridge or bus when nothing can listen. Variables the user set
// are kept. Returns false when the display cannot be opened.
bool PrepareDisplayEnvironment();

void ApplyTuning(WebKitSettings* settings);

}  // namespace engine::webkit
