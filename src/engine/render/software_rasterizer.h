#pragma once
// Without a GPU the engine paints and runs WebGL through Mesa's software
// rasterizer, whose compiler library this process can load ahead of it, and
// faster.

namespace engine::render {

// At the extension's start, when the browser process found no GPU: opens the
// compiler library the rasterizer names (its libLLVM) before the engine's
// first EGL display does. Does nothing when the environment preloads
// libraries (a replacement allocator must keep serving every library) or the
// rasterizer is not found.
void PreloadRasterizerCompiler();

}  // namespace engine::render
