#pragma once
// Memory settings of the web process for the bridge's traffic: the C heap
// keeps message-sized blocks, and WebKit's own allocator keeps free memory
// longer once a page talks to the browser process.

namespace engine::render {

// At the extension's start: blocks of up to 8 MiB come from the C heap, and
// its free top goes back to the system only beyond 8 MiB.
void KeepBridgeMessagesInHeap();

// At a page's first bridge message (later calls do nothing): WebKit's
// allocator looks for memory to give back every 10 s and keeps memory free
// for less than 10 s.
void KeepFreeEngineMemoryLonger();

}  // namespace engine::render
