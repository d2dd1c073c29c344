#pragma once
// The SWF runtime's folder as the engine checks it before pages get the
// runtime: which files may be served, the package's version, and whether
// the loader, its chunks and its WebAssembly modules are all there and
// whole. GLib only (no WebKit), so it is tested headless.
//
//   FlashFolder folder;
//   std::string error;
//   if (!ReadFlashFolder(path, &folder, &error)) Log(error);     // quick, at start
//   ...
//   if (!CheckFlashLoader(folder, &error)) Log(error);            // slow, on a worker

#include <map>
#include <string>

namespace engine::webkit {

// The runtime's loader, the file pages load first.
inline constexpr char kFlashLoaderName[] = "ruffle.js";

// What a usable runtime folder holds.
struct FlashFolder {
  std::string path;
  std::map<std::string, std::string> files;  // servable file name -> full path
  std::string version;                       // the package's version, "" when unknown
};

// The quick checks of a runtime folder: the loader present and not empty,
// every WebAssembly module complete (by its section table). False with a
// reason otherwise.
bool ReadFlashFolder(const std::string& path, FlashFolder* folder, std::string* error);

// The slow check: the loader is text and the chunks and modules it names
// are in the folder and whole. False with a reason otherwise. Safe on any
// thread.
bool CheckFlashLoader(const FlashFolder& folder, std::string* error);

// The content type a file of the folder is served with.
const char* FlashContentType(const std::string& name);

}  // namespace engine::webkit
