#include "engine/webkit/flash_runtime.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <set>

#include "base/string_util.h"

namespace engine::webkit {

namespace {

constexpr char kLoaderName[] = "ruffle.js";
constexpr char kPublicPath[] = "morvane-flash://runtime/";

// Settings for a game client, set before the loader runs: the movie starts at
// once, with no splash, no unmute overlay and no context menu of the runtime's
// own over the game; the movie's own background and scale mode are kept.
constexpr char kPrelude[] = R"JS((function () {
  if (window.RufflePlayer) return;
  window.RufflePlayer = { config: {
    publicPath: %PUBLIC_PATH%,
    polyfills: true,
    favorFlash: false,
    autoplay: "on",
    unmuteOverlay: "hidden",
    splashScreen: false,
    contextMenu: "off",
    showSwfDownload: false,
    warnOnUnsupportedContent: false,
    letterbox: "off",
    logLevel: "error"
  } };
})();
)JS";

// After the loader: the plug-in entry reports the version the switches give,
// as pages that parse "Shockwave Flash 29.0 r171" expect, and a player whose
// element gave no size takes the movie's own.
constexpr char kEpilogue[] = R"JS(
;(function () {
  var description = %DESCRIPTION%;
  try {
    var plugin = navigator.plugins.namedItem("Shockwave Flash");
    if (plugin && description)
      Object.defineProperty(plugin, "description", { value: description, enumerable: true });
  } catch (e) {}
  document.addEventListener("loadedmetadata", function (event) {
    var player = event.target, metadata = player && player.metadata;
    if (!metadata || !(metadata.width > 0) || !(metadata.height > 0)) return;
    if (!player.hasAttribute("width") && !player.style.width) player.style.width = metadata.width + "px";
    if (!player.hasAttribute("height") && !player.style.height) player.style.height = metadata.height + "px";
  }, true);
})();
)JS";

// A JavaScript string literal holding text.
std::string JsString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\x%02x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

// "99.0.0.999" -> "Shockwave Flash 99.0 r999", the plug-in's own format.
std::string PluginDescription(const std::string& version) {
  std::smatch parts;
  static const std::regex kFourParts(R"(^(\d+)\.(\d+)\.(\d+)\.(\d+)$)");
  if (std::regex_match(version, parts, kFourParts))
    return "Shockwave Flash " + parts[1].str() + "." + parts[2].str() + " r" + parts[4].str();
  return version.empty() ? std::string() : "Shockwave Flash " + version;
}

bool ReadFile(const std::string& path, std::string* contents) {
  gchar* data = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &data, &length, nullptr))
    return false;
  contents->assign(data, length);
  g_free(data);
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
    if (size >= 8 && std::fread(header, 1, 8, file) == 8 && std::equal(header, header + 8, kHeader)) {
      long at = 8;
      ok = true;
      while (ok && at < size) {
        // Section id, then its length as unsigned LEB128 (at most 5 bytes).
        ok = std::fgetc(file) != EOF;
        unsigned long length = 0;
        int shift = 0, byte = 0, read = 1;
        do {
          byte = std::fgetc(file);
          ++read;
          ok = ok && byte != EOF && shift < 35;
          length |= static_cast<unsigned long>(byte & 0x7F) << shift;
          shift += 7;
        } while (ok && (byte & 0x80));
        at += read + static_cast<long>(length);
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

const char* ContentType(const std::string& name) {
  if (EndsWith(name, ".wasm"))
    return "application/wasm";
  if (EndsWith(name, ".js"))
    return "text/javascript";
  return "application/octet-stream";
}

}  // namespace

FlashRuntime::~FlashRuntime() {
  if (script_)
    webkit_user_script_unref(script_);
}

bool FlashRuntime::ReadFolder(const std::string& path, Folder* folder, std::string* error) {
  *folder = Folder();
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
    const std::string file = name;
    const std::string full = path + "/" + file;
    if ((EndsWith(file, ".js") || EndsWith(file, ".wasm")) && g_file_test(full.c_str(), G_FILE_TEST_IS_REGULAR))
      folder->files[file] = full;
  }
  g_dir_close(dir);

  auto loader = folder->files.find(kLoaderName);
  if (loader == folder->files.end()) {
    *error = std::string(kLoaderName) + " missing";
    return false;
  }
  if (!ReadFile(loader->second, &folder->loader_source) || folder->loader_source.empty() ||
      !g_utf8_validate(folder->loader_source.data(), static_cast<gssize>(folder->loader_source.size()), nullptr)) {
    *error = std::string(kLoaderName) + " empty or not text";
    return false;
  }
  // The chunk names are built from a table in the loader: "core.ruffle."+{482:"f000...",...}[e]+".js".
  static const std::regex kChunkTable(R"re("core\.ruffle\."\+\{([^}]*)\})re");
  static const std::regex kChunkHash(R"re(:"([0-9a-f]+)")re");
  static const std::regex kWasmName(R"re("([0-9a-f]+\.wasm)")re");
  std::set<std::string> needed;
  std::smatch table;
  if (std::regex_search(folder->loader_source, table, kChunkTable)) {
    const std::string entries = table[1].str();
    for (std::sregex_iterator it(entries.begin(), entries.end(), kChunkHash), end; it != end; ++it)
      needed.insert("core.ruffle." + (*it)[1].str() + ".js");
  }
  std::set<std::string> modules;
  for (std::sregex_iterator it(folder->loader_source.begin(), folder->loader_source.end(), kWasmName), end;
       it != end; ++it)
    modules.insert((*it)[1].str());
  if (needed.empty() || modules.empty()) {
    *error = std::string(kLoaderName) + " names no runtime chunks or WebAssembly modules";
    return false;
  }
  for (const std::string& name : needed) {
    std::string chunk;
    auto it = folder->files.find(name);
    if (it == folder->files.end() || !ReadFile(it->second, &chunk) || chunk.empty()) {
      *error = name + " missing or empty";
      return false;
    }
  }
  for (const std::string& name : modules) {
    auto it = folder->files.find(name);
    if (it == folder->files.end() || !IsCompleteWasm(it->second)) {
      *error = name + " missing or not a complete WebAssembly module";
      return false;
    }
  }

  std::string package;
  static const std::regex kVersion(R"re("version"\s*:\s*"([^"]+)")re");
  std::smatch version;
  if (ReadFile(path + "/package.json", &package) && std::regex_search(package, version, kVersion))
    folder->version = version[1].str();
  return true;
}

std::string FlashRuntime::BuildUserScript(const Folder& folder, const std::string& flash_version) {
  std::string prelude = kPrelude;
  ReplaceAll(&prelude, "%PUBLIC_PATH%", JsString(kPublicPath));
  std::string epilogue = kEpilogue;
  ReplaceAll(&epilogue, "%DESCRIPTION%", JsString(PluginDescription(flash_version)));
  return prelude + folder.loader_source + epilogue;
}

void FlashRuntime::Setup(WebKitWebContext* context, const EngineOptions& options, LogFunction log) {
  if (script_) {
    webkit_user_script_unref(script_);
    script_ = nullptr;
  }
  folder_ = Folder();
  context_ = GObjectPtr<WebKitWebContext>::Ref(context);
  if (!options.plugins_allowed)
    return;
  const std::string path = base::UTF16ToUTF8(options.flash_path);
  std::string error;
  if (path.empty() || !ReadFolder(path, &folder_, &error)) {
    if (path.empty())
      error = "no plug-in path given";
    log("WARNING", "Flash runtime unusable (" + path + "): " + error + "; pages run without Flash");
    return;
  }
  const std::string source = BuildUserScript(folder_, base::UTF16ToUTF8(options.flash_version));
  script_ = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(context, kScheme, OnSchemeRequest, this, nullptr);
  // Secure so https pages may load it; CORS-enabled so the loader may fetch the modules.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  log("INFO", "Flash runtime " + (folder_.version.empty() ? std::string("(unknown version)") : folder_.version) +
                  " from " + path + ", plug-in version " + base::UTF16ToUTF8(options.flash_version));
}

void FlashRuntime::ApplyToView(WebKitWebView* view, bool allowed) {
  static const char kAdded[] = "engine-flash-script";
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  const bool added = g_object_get_data(G_OBJECT(view), kAdded) != nullptr;
  if (allowed && script_ && !added) {
    webkit_user_content_manager_add_script(content, script_);
    g_object_set_data(G_OBJECT(view), kAdded, script_);
  } else if ((!allowed || !script_) && added) {
    webkit_user_content_manager_remove_script(content, static_cast<WebKitUserScript*>(g_object_get_data(
                                                           G_OBJECT(view), kAdded)));
    g_object_set_data(G_OBJECT(view), kAdded, nullptr);
  }
}

void FlashRuntime::OnSchemeRequest(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<FlashRuntime*>(self)->Serve(request);
}

void FlashRuntime::Serve(WebKitURISchemeRequest* request) {
  // Only views that may show plug-in content get the runtime's files.
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const bool allowed = view && g_object_get_data(G_OBJECT(view), "engine-plugins-allowed");
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::string name = path ? path : "";
  if (!name.empty() && name[0] == '/')
    name.erase(0, 1);
  auto file = folder_.files.find(name);
  GMappedFile* mapped = nullptr;
  if (allowed && file != folder_.files.end())
    mapped = g_mapped_file_new(file->second.c_str(), FALSE, nullptr);
  if (!mapped) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", name.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GBytes* bytes = g_mapped_file_get_bytes(mapped);
  g_mapped_file_unref(mapped);
  const gsize size = g_bytes_get_size(bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_content_type(response, ContentType(name));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The headers replace the response's own, so they carry the type too: the
  // loader re-wraps the response and streaming compilation checks its type.
  soup_message_headers_append(headers, "Content-Type", ContentType(name));
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace engine::webkit
