#pragma once
// Start-up time and memory choices that WebKit leaves to the embedder: the
// process environment set before GTK starts, and every view's settings.
//
//   PrepareDisplayEnvironment();                      // before gtk_init
//   ApplyTuning(webkit_web_view_get_settings(view));  // every view

#include <webkit2/webkit2.h>

#include <string>

namespace engine::webkit {

// True when the machine has a GPU device node. Without one, GL is emulated in
// software and composited pages cost memory and time for nothing.
bool HasGpuDevice();

// Opens the display (GDK, before GTK) and sets the environment for this
// process and the engine's children: no GDK GL probe and no EGL vendor in
// this process without a GPU, and no accessibility bridge or bus when nothing
// can listen. Variables the user set
// are kept. Returns false when the display cannot be opened.
bool PrepareDisplayEnvironment();

void ApplyTuning(WebKitSettings* settings);

// How pages are drawn, as ApplyTuning and the environment decide it: "GPU
// (...)" with the device, or "software (...)" with the reason.
std::string DescribeRenderer();

}  // namespace engine::webkit
