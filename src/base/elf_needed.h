#pragma once
// The libraries a shared object names as needed (its DT_NEEDED entries), read
// from the file without loading it: for choosing what to open before a
// library that will load them does.

#include <string>
#include <vector>

namespace base {

// In the order the object lists them. Empty when the file cannot be read or
// is not a 64-bit little-endian ELF object with a dynamic section; a file cut
// short or with entries pointing outside it gives what could be read safely.
std::vector<std::string> ElfNeededLibraries(const std::string& path);

}  // namespace base
