#pragma once
// Start-up time and memory choices that WebKit leaves to the embedder,
// applied to every view's settings.
//
//   ApplyTuning(webkit_web_view_get_settings(view));

#include <webkit2/webkit2.h>

namespace engine::webkit {

// True when the machine has a GPU device node. Without one, GL is emulated in
// software and composited pages cost memory and time for nothing.
bool HasGpuDevice();

void ApplyTuning(WebKitSettings* settings);

}  // namespace engine::webkit
