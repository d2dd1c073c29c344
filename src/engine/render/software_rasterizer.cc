#include "engine/render/software_rasterizer.h"

#include <dlfcn.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "base/elf_needed.h"

namespace engine::render {

namespace {

constexpr char kRasterizer[] = "swrast_dri.so";

// The compiler library Mesa's software rasterizer in `driver_dirs` (a
// colon-separated list, as LIBGL_DRIVERS_PATH) needs: the first "libLLVM"
// name among its needed libraries, or empty.
std::string RasterizerCompilerLibrary(const std::string& driver_dirs) {
  std::stringstream dirs(driver_dirs);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty())
      continue;
    for (const std::string& name : base::ElfNeededLibraries(dir + "/" + kRasterizer)) {
      if (name.rfind("libLLVM", 0) == 0)
        return name;
    }
  }
  return {};
}

}  // namespace

// The engine's first EGL display, made before the first page, loads Mesa's
// software rasterizer and with it LLVM, whose relocations are many references
// to its own symbols. Loaded by Mesa, each of those searches the process's
// ~170 libraries, the engine's, before reaching LLVM itself: about 17 ms of the
// process's start, before it asks for its first page. Opened here with its own
// symbols searched first (RTLD_DEEPBIND), the same relocations take about
// 10 ms, and Mesa finds it loaded. LLVM's other references reach the libraries
// it names, which are the process's own (the C and C++ libraries among them),
// so they bind as before; where another library exports a copy of a C++
// template function LLVM carries too, LLVM now calls its own, the same code.
// A replacement allocator preloaded into the process would be passed over by
// LLVM's calls, so nothing is done then. Opened once, never closed (Mesa keeps
// it loaded too).
void PreloadRasterizerCompiler() {
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload && *preload)
    return;
  const char* drivers = std::getenv("LIBGL_DRIVERS_PATH");
  const std::string library =
      RasterizerCompilerLibrary(drivers && *drivers ? std::string(drivers) : std::string(MORVANE_DRI_DRIVER_DIR));
  if (!library.empty())
    dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
}

}  // namespace engine::render
