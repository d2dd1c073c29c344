/*
 * Decides whether a folder holds a usable SWF runtime: a loader script, its script chunks and its
 * WebAssembly modules. ReadFlashFolder comes first; it lists the files and makes the cheap checks,
 * on sizes and section tables. CheckFlashLoader then works from that list, reading the loader's
 * source to find which chunks and modules it names and testing each one. Both return false with a
 * message in *error at the first problem.
 */
#include "engine/webkit/flash_folder.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>
#include <set>

#include "base/file_util.h"

namespace engine::webkit {

namespace {

bool ReadFile(const std::string& path, std::string* contents) {
  std::optional<std::string> read = base::ReadFileToString(std::string_view(path));
  if (!read)
    return false;
  *contents = std::move(*read);
  return true;
}

// The module's header and section table, each section's length within the
// file and the last one ending at its end: a cut-short or replaced file fails
// here instead of in the page, without reading the module's body.
bool IsCompleteWasm(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
    return false;
  bool ok = false;
  unsigned char header[8] = {};
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    std::rewind(file);
    static const unsigned char kHeader[8] = {0, 'a', 's', 'm', 1, 0, 0, 0};
    // A file of just these eight bytes passes, as there are no sections to walk.
    if (size >= 8 && std::fread(header, 1, 8, file) == 8 && std::equal(header, header + 8, kHeader)) {
      long at = 8;
      ok = true;
      while (ok && at < size) {
        // Section id, then its length as unsigned LEB128 (at most 5 bytes).
        ok = std::fgetc(file) != EOF;
        unsigned long length = 0;
        // read counts the bytes before the section's body and starts at 1 for the id just
        // consumed.
        int shift = 0, byte = 0, read = 1;
        do {
          byte = std::fgetc(file);
          ++read;
          // Shifts 0, 7, 14, 21 and 28 are accepted, so a sixth length byte fails at shift 35.
          ok = ok && byte != EOF && shift < 35;
          length |= static_cast<unsigned long>(byte & 0x7F) << shift;
          shift += 7;
        } while (ok && (byte & 0x80));
        // With at = 8 and length bytes 0x80 0x01, length is 0 + (1 << 7) = 128 and read is 3, so
        // the next section starts at 8 + 3 + 128 = 139.
        at += read + static_cast<long>(length);
        // The size comparison is needed because fseek can succeed beyond the end of a file. The
        // loop ends well only when at lands exactly on size.
        ok = ok && at <= size && std::fseek(file, at, SEEK_SET) == 0;
      }
    }
  }
  std::fclose(file);
  return ok;
}

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// A JavaScript name of hex digits, quoted, ending at text[end] (the closing quote).
bool QuotedHexBefore(const std::string& text, size_t end, std::string* name) {
  // Walks back over the hex digits and requires an opening quote before them. text[end] itself is
  // not looked at, which lets a caller pass the dot of a name such as "72a2.wasm" and get 72a2.
  size_t begin = end;
  while (begin > 0 && std::isxdigit(static_cast<unsigned char>(text[begin - 1])))
    --begin;
  if (begin == end || begin == 0 || text[begin - 1] != '"')
    return false;
  *name = text.substr(begin, end - begin);
  return true;
}

}  // namespace

// Browsers compile WebAssembly while it streams in only when it is served as application/wasm.
// Suffixes are matched case-sensitively.
const char* FlashContentType(const std::string& name) {
  if (EndsWith(name, ".wasm"))
    return "application/wasm";
  if (EndsWith(name, ".js"))
    return "text/javascript";
  return "application/octet-stream";
}


bool ReadFlashFolder(const std::string& path, FlashFolder* folder, std::string* error) {
  *folder = FlashFolder();
  // Set before the checks, so the path is filled in even when the result is false.
  folder->path = path;
  if (!g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    *error = "folder not found";
    return false;
  }
  GDir* dir = g_dir_open(path.c_str(), 0, nullptr);
  if (!dir) {
    *error = "folder cannot be read";
    return false;
  }
  // Only the loader's own kinds of file are served, by plain names.
  for (const char* name = g_dir_read_name(dir); name; name = g_dir_read_name(dir)) {
    // Copied because GLib owns the name and may reuse it on the next read.
    const std::string file = name;
    const std::string full = path + "/" + file;
    if ((EndsWith(file, ".js") || EndsWith(file, ".wasm")) && g_file_test(full.c_str(), G_FILE_TEST_IS_REGULAR))
      folder->files[file] = full;
  }
  g_dir_close(dir);

  auto loader = folder->files.find(kFlashLoaderName);
  if (loader == folder->files.end()) {
    *error = std::string(kFlashLoaderName) + " missing";
    return false;
  }
  GStatBuf info;
  // Only the size is tested here; whether the loader is text is left to CheckFlashLoader, which
  // reads it whole.
  if (g_stat(loader->second.c_str(), &info) != 0 || info.st_size == 0) {
    *error = std::string(kFlashLoaderName) + " empty or not text";
    return false;
  }
  // Every module, whichever the loader picks: a section table walk each.
  bool any_module = false;
  for (const auto& [name, full] : folder->files) {
    if (!EndsWith(name, ".wasm"))
      continue;
    any_module = true;
    if (!IsCompleteWasm(full)) {
      *error = name + " missing or not a complete WebAssembly module";
      return false;
    }
  }
  if (!any_module) {
    *error = "no WebAssembly module";
    return false;
  }

  std::string package;
  static const std::regex kVersion(R"re("version"\s*:\s*"([^"]+)")re");
  std::smatch version;
  // The version is optional: without a readable package.json or a match it stays empty and the
  // folder still passes.
  if (ReadFile(path + "/package.json", &package) && std::regex_search(package, version, kVersion))
    folder->version = version[1].str();
  return true;
}

bool CheckFlashLoader(const FlashFolder& folder, std::string* error) {
  std::string source;
  auto loader = folder.files.find(kFlashLoaderName);
  // Given an explicit length, g_utf8_validate also rejects NUL bytes, so a binary file under the
  // loader's name fails.
  if (loader == folder.files.end() || !ReadFile(loader->second, &source) || source.empty() ||
      !g_utf8_validate(source.data(), static_cast<gssize>(source.size()), nullptr)) {
    *error = std::string(kFlashLoaderName) + " empty or not text";
    return false;
  }
  // The chunk names are built from a table in the loader:
  // "core.ruffle."+{482:"f000...",...}[e]+".js"; the modules are named in full, "72a2....wasm".
  std::set<std::string> needed;
  static const std::string kTable = "\"core.ruffle.\"+{";
  const size_t table = source.find(kTable);
  if (table != std::string::npos) {
    // Bounds the search to the table, so that similar key and value pairs later in the source are
    // not taken for chunks.
    const size_t table_end = source.find('}', table);
    for (size_t at = source.find(":\"", table); at != std::string::npos && at < table_end;
         at = source.find(":\"", at + 2)) {
      // at is the colon, so the value starts at at + 2. For :"f000" with at = 10, the digits fill
      // 12 to 15 and close is 16.
      const size_t close = source.find('"', at + 2);
      std::string hash;
      if (close != std::string::npos && close < table_end && QuotedHexBefore(source, close, &hash) &&
          close - hash.size() == at + 2)
        needed.insert("core.ruffle." + hash + ".js");
    }
  }
  // A set tests a module named several times only once, and makes the first one reported follow
  // name order.
  std::set<std::string> modules;
  for (size_t at = source.find(".wasm\""); at != std::string::npos; at = source.find(".wasm\"", at + 6)) {
    std::string hash;
    if (QuotedHexBefore(source, at, &hash))
      modules.insert(hash + ".wasm");
  }
  // A loader in which either kind of name is not found is refused, since the checks below would
  // otherwise pass with nothing to test.
  if (needed.empty() || modules.empty()) {
    *error = std::string(kFlashLoaderName) + " names no runtime chunks or WebAssembly modules";
    return false;
  }
  // Chunks are read in full but only have to be non-empty; modules get the section walk again.
  for (const std::string& name : needed) {
    std::string chunk;
    auto it = folder.files.find(name);
    if (it == folder.files.end() || !ReadFile(it->second, &chunk) || chunk.empty()) {
      *error = name + " missing or empty";
      return false;
    }
  }
  for (const std::string& name : modules) {
    auto it = folder.files.find(name);
    if (it == folder.files.end() || !IsCompleteWasm(it->second)) {
      *error = name + " missing or not a complete WebAssembly module";
      return false;
    }
  }
  return true;
}

}  // namespace engine::webkit
