#pragma once
// Without a GPU the engine paints and runs WebGL through Mesa's software
// rasterizer, whose compiler library this process can load ahead of it, and
// faster.

#include <string>

namespace engine::render {

// The compiler library Mesa's software rasterizer in `driver_dirs` (a
// colon-separated list, as LIBGL_DRIVERS_PATH) needs: the first "libLLVM"
// name among its needed libraries, or empty.
std::string RasterizerCompilerLibrary(const std::string& driver_dirs);

// At the extension's start, when the browser process found no GPU: opens that
// library before the engine's first EGL display does. Does nothing when the
// environment preloads libraries (a replacement allocator must keep serving
// every library) or the rasterizer is not found.
void PreloadRasterizerCompiler();

}  // namespace engine::render
