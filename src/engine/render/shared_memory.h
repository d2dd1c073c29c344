#pragma once
// SharedArrayBuffer in the web process that the browser process launched for
// a cross-origin isolated page (the last member of the extension's start-up
// data), and only there. It is a JavaScriptCore option of the whole process,
// set before any script runs; a document of that process that is not
// isolated ends the process (see shared_memory.cc).
//
//   StartSharedMemory(init_data);         // at the extension's start
//   CheckIsolated(frame);                 // each new document's page world

#include <glib.h>
#include <webkit2/webkit-web-extension.h>

namespace engine::render {

// True when this process was launched with shared memory on.
bool StartSharedMemory(GVariant* init_data);
// For each new document's page world: ends a process with shared memory
// whose document is not isolated.
void CheckIsolated(WebKitFrame* frame);

}  // namespace engine::render
