#pragma once
// Watches which element of a frame has the focus, from an isolated script
// world, so page script can neither see nor call the native function that
// reports it.
//
//   g_signal_connect(FocusWorld(), "window-object-cleared", ...);
//   // there, for the focus world: InstallFocusWatcher(frame, page_id, Report);

#include <webkit2/webkit-web-extension.h>

#include <cstdint>

#include "engine/app.h"

namespace engine::render {

// The script world the watcher runs in.
WebKitScriptWorld* FocusWorld();

// A focus change in a frame of a page; node is the focused element, null
// when the focus left the document's elements.
using FocusChanged = void (*)(uint64_t page_id, int64_t frame_id, RefPtr<DOMNode> node);

// Installs the watcher in frame's current document of FocusWorld().
void InstallFocusWatcher(WebKitFrame* frame, uint64_t page_id, FocusChanged on_change);

}  // namespace engine::render
