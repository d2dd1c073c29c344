#include "engine/webkit/flash_runtime.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <regex>
#include <set>
#include <vector>

#include "base/string_util.h"

namespace engine::webkit {

namespace {

constexpr char kLoaderName[] = "ruffle.js";
constexpr char kPublicPath[] = "morvane-flash://runtime/";

// The stub in every frame, before the page's own scripts. Settings for a game
// client: the movie starts at once, with no splash, no unmute overlay and no
// context menu of the runtime's own over the game; the movie's own background
// and scale mode are kept. The movie is drawn with the runtime's 2D canvas
// renderer first: on machines without a GPU its WebGL and wgpu renderers run
// on a software GL that takes seconds to set up (and make the runtime offer a
// "hardware acceleration" notice over the game), while the canvas renderer
// starts in a fraction of that; the others stay as fall-backs. The plug-in
// entry is there from the page's first script, in the form the runtime's own
// plug-in entry takes (it finds it and keeps it), with the version the
// switches give, as pages that parse
// "Shockwave Flash 29.0 r171" expect. The loader is added to the frame when an
// <embed> or <object> with Flash content shows up, parsed or added by script;
// a player whose element gave no size takes the movie's own.
constexpr char kStub[] = R"JS((function () {
  "use strict";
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
    logLevel: "error",
    preferredRenderer: "canvas"
  } };
  var types = ["application/x-shockwave-flash", "application/futuresplash",
               "application/x-shockwave-flash2-preview", "application/vnd.adobe.flash.movie"];

  // An array-like list of plug-ins or MIME types that more entries can be installed into.
  function List(tag, key, entries) {
    var list = [], named = Object.create(null), self = {};
    Object.defineProperty(self, "install", { value: function (entry) {
      if (!entry || named[entry[key]]) return;
      Object.defineProperty(self, list.length, { value: entry, enumerable: true, configurable: true });
      Object.defineProperty(self, entry[key], { value: entry, configurable: true });
      list.push(entry);
      named[entry[key]] = entry;
    } });
    Object.defineProperty(self, "item", { value: function (i) { return list[i >>> 0] || null; } });
    Object.defineProperty(self, "namedItem", { value: function (name) { return named[name] || null; } });
    Object.defineProperty(self, "refresh", { value: function () {} });
    Object.defineProperty(self, "length", { get: function () { return list.length; } });
    Object.defineProperty(self, Symbol.iterator, { value: function () { return list[Symbol.iterator](); } });
    Object.defineProperty(self, Symbol.toStringTag, { value: tag });
    for (var i = 0; entries && i < entries.length; i++) self.install(entries[i]);
    return self;
  }
  try {
    if (!navigator.plugins.namedItem("Shockwave Flash")) {
      var plugin = List("Plugin", "type");
      Object.defineProperty(plugin, "name", { value: "Shockwave Flash", enumerable: true });
      Object.defineProperty(plugin, "description", { value: %DESCRIPTION% || "Shockwave Flash 32.0 r0", enumerable: true });
      Object.defineProperty(plugin, "filename", { value: "ruffle.js", enumerable: true });
      types.forEach(function (type) {
        plugin.install({ type: type, description: "Shockwave Flash",
                         suffixes: type === "application/futuresplash" ? "spl" : "swf", enabledPlugin: plugin });
      });
      var plugins = List("PluginArray", "name", navigator.plugins);
      plugins.install(plugin);
      var mimeTypes = List("MimeTypeArray", "type", navigator.mimeTypes);
      for (var i = 0; i < plugin.length; i++) mimeTypes.install(plugin[i]);
      Object.defineProperty(navigator, "plugins", { value: plugins, configurable: true });
      Object.defineProperty(navigator, "mimeTypes", { value: mimeTypes, configurable: true });
    }
  } catch (e) {}

  function isSwfUrl(url) {
    if (!url) return false;
    try { return /\.(swf|spl)$/i.test(new URL(url, location.href).pathname); } catch (e) { return false; }
  }
  function isFlash(element) {
    var type = (element.getAttribute("type") || "").split(";")[0].trim().toLowerCase();
    if (types.indexOf(type) >= 0) return true;
    if (element.localName === "embed") return isSwfUrl(element.getAttribute("src"));
    if ((element.getAttribute("classid") || "").toLowerCase() === "clsid:d27cdb6e-ae6d-11cf-96b8-444553540000" ||
        isSwfUrl(element.getAttribute("data")))
      return true;
    var params = element.getElementsByTagName("param");
    for (var i = 0; i < params.length; i++) {
      if (/^(movie|src)$/i.test(params[i].getAttribute("name") || "") && isSwfUrl(params[i].getAttribute("value")))
        return true;
    }
    return false;
  }
  var embeds = document.getElementsByTagName("embed"), objects = document.getElementsByTagName("object");
  var observer = new MutationObserver(scan);
  function scan() {
    var found = false, i;
    for (i = 0; !found && i < embeds.length; i++) found = isFlash(embeds[i]);
    for (i = 0; !found && i < objects.length; i++) found = isFlash(objects[i]);
    if (!found) return;
    observer.disconnect();
    var script = document.createElement("script");
    script.src = %LOADER_URL%;
    script.onload = script.onerror = function () { script.remove(); };
    (document.head || document.documentElement).appendChild(script);
  }
  observer.observe(document, { childList: true, subtree: true, attributes: true,
                               attributeFilter: ["type", "src", "data", "classid", "name", "value"] });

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

// A JavaScript name of hex digits, quoted, ending at text[end] (the closing quote).
bool QuotedHexBefore(const std::string& text, size_t end, std::string* name) {
  size_t begin = end;
  while (begin > 0 && std::isxdigit(static_cast<unsigned char>(text[begin - 1])))
    --begin;
  if (begin == end || begin == 0 || text[begin - 1] != '"')
    return false;
  *name = text.substr(begin, end - begin);
  return true;
}

// JavaScriptCore settings for the web processes, taken from the environment
// they inherit. The runtime's start runs much of its 14 MB module at once, and
// the engine's optimizing WebAssembly tier then compiles its hot functions on
// a helper thread while the player is being built; on a 2-core machine that
// thread takes the core the page needs, and the movie's first frame comes
// seconds later. The tier is asked for a hundred times later than by default
// (after the start, code that stays hot is still optimized; the baseline tier
// is unchanged). A value already in the environment wins.
constexpr struct {
  const char* name;
  const char* value;
} kEngineSettings[] = {
    {"JSC_thresholdForOMGOptimizeAfterWarmUp", "5000000"},
    {"JSC_thresholdForOMGOptimizeSoon", "50000"},
};

}  // namespace

// What the scheme handler and the loader check share; the check's result
// comes back to the UI thread, where everything else runs.
struct FlashRuntime::State {
  enum class Check { kNotStarted, kRunning, kPassed, kFailed };
  Folder folder;
  LogFunction log;
  Check check = Check::kNotStarted;
  std::vector<GObjectPtr<WebKitURISchemeRequest>> waiting;  // answered when the check ends
};

FlashRuntime::~FlashRuntime() {
  if (script_)
    webkit_user_script_unref(script_);
}

bool FlashRuntime::ReadFolder(const std::string& path, Folder* folder, std::string* error) {
  *folder = Folder();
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
  GStatBuf info;
  if (g_stat(loader->second.c_str(), &info) != 0 || info.st_size == 0) {
    *error = std::string(kLoaderName) + " empty or not text";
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
  if (ReadFile(path + "/package.json", &package) && std::regex_search(package, version, kVersion))
    folder->version = version[1].str();
  return true;
}

bool FlashRuntime::CheckLoader(const Folder& folder, std::string* error) {
  std::string source;
  auto loader = folder.files.find(kLoaderName);
  if (loader == folder.files.end() || !ReadFile(loader->second, &source) || source.empty() ||
      !g_utf8_validate(source.data(), static_cast<gssize>(source.size()), nullptr)) {
    *error = std::string(kLoaderName) + " empty or not text";
    return false;
  }
  // The chunk names are built from a table in the loader:
  // "core.ruffle."+{482:"f000...",...}[e]+".js"; the modules are named in full, "72a2....wasm".
  std::set<std::string> needed;
  static const std::string kTable = "\"core.ruffle.\"+{";
  const size_t table = source.find(kTable);
  if (table != std::string::npos) {
    const size_t table_end = source.find('}', table);
    for (size_t at = source.find(":\"", table); at != std::string::npos && at < table_end;
         at = source.find(":\"", at + 2)) {
      const size_t close = source.find('"', at + 2);
      std::string hash;
      if (close != std::string::npos && close < table_end && QuotedHexBefore(source, close, &hash) &&
          close - hash.size() == at + 2)
        needed.insert("core.ruffle." + hash + ".js");
    }
  }
  std::set<std::string> modules;
  for (size_t at = source.find(".wasm\""); at != std::string::npos; at = source.find(".wasm\"", at + 6)) {
    std::string hash;
    if (QuotedHexBefore(source, at, &hash))
      modules.insert(hash + ".wasm");
  }
  if (needed.empty() || modules.empty()) {
    *error = std::string(kLoaderName) + " names no runtime chunks or WebAssembly modules";
    return false;
  }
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

std::string FlashRuntime::BuildUserScript(const std::string& flash_version) {
  std::string stub = kStub;
  ReplaceAll(&stub, "%PUBLIC_PATH%", JsString(kPublicPath));
  ReplaceAll(&stub, "%LOADER_URL%", JsString(std::string(kPublicPath) + kLoaderName));
  ReplaceAll(&stub, "%DESCRIPTION%", JsString(PluginDescription(flash_version)));
  return stub;
}

void FlashRuntime::Setup(WebKitWebContext* context, const EngineOptions& options, LogFunction log) {
  if (script_) {
    webkit_user_script_unref(script_);
    script_ = nullptr;
  }
  state_.reset();
  context_ = GObjectPtr<WebKitWebContext>::Ref(context);
  if (!options.plugins_allowed)
    return;
  const std::string path = base::UTF16ToUTF8(options.flash_path);
  auto state = std::make_shared<State>();
  state->log = std::move(log);
  std::string error;
  if (path.empty() || !ReadFolder(path, &state->folder, &error)) {
    if (path.empty())
      error = "no plug-in path given";
    state->log("WARNING", "Flash runtime unusable (" + path + "): " + error + "; pages run without Flash");
    return;
  }
  state_ = state;
  // Before the first web process starts; they inherit the environment.
  std::string settings;
  for (const auto& setting : kEngineSettings) {
    g_setenv(setting.name, setting.value, FALSE);
    settings += std::string(settings.empty() ? "" : ", ") + setting.name + "=" + g_getenv(setting.name);
  }
  const std::string source = BuildUserScript(base::UTF16ToUTF8(options.flash_version));
  script_ = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(context, kScheme, OnSchemeRequest, this, nullptr);
  // Secure so https pages may load it; CORS-enabled so the loader may fetch the modules.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  const Folder& folder = state->folder;
  state->log("INFO", "Flash runtime " + (folder.version.empty() ? std::string("(unknown version)") : folder.version) +
                         " from " + path + ", plug-in version " + base::UTF16ToUTF8(options.flash_version) +
                         "; engine " + settings);
}

bool FlashRuntime::IsAvailable() const {
  return script_ && state_ && state_->check != State::Check::kFailed;
}

void FlashRuntime::ApplyToView(WebKitWebView* view, bool allowed) {
  static const char kAdded[] = "engine-flash-script";
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  const bool added = g_object_get_data(G_OBJECT(view), kAdded) != nullptr;
  const bool available = IsAvailable();
  if (allowed && available && !added) {
    webkit_user_content_manager_add_script(content, script_);
    g_object_set_data(G_OBJECT(view), kAdded, script_);
  } else if ((!allowed || !available) && added) {
    webkit_user_content_manager_remove_script(content, static_cast<WebKitUserScript*>(g_object_get_data(
                                                           G_OBJECT(view), kAdded)));
    g_object_set_data(G_OBJECT(view), kAdded, nullptr);
  }
}

void FlashRuntime::OnSchemeRequest(WebKitURISchemeRequest* request, gpointer self) {
  auto* runtime = static_cast<FlashRuntime*>(self);
  if (!runtime->state_) {
    Answer(*std::make_shared<State>(), request);  // not found
    return;
  }
  State& state = *runtime->state_;
  if (state.check == State::Check::kPassed || state.check == State::Check::kFailed) {
    Answer(state, request);
    return;
  }
  state.waiting.push_back(GObjectPtr<WebKitURISchemeRequest>::Ref(request));
  if (state.check == State::Check::kNotStarted)
    StartCheck(runtime->state_);
}

// The loader check on a worker thread, its result back on this thread's main
// context; the state is shared, so the answer is safe even once the runtime
// has been set up anew.
void FlashRuntime::StartCheck(const std::shared_ptr<State>& state) {
  state->check = State::Check::kRunning;
  struct Job {
    std::shared_ptr<State> state;
    Folder folder;  // the worker's own copy
    bool passed = false;
    std::string error;
  };
  auto* job = new Job{state, state->folder, false, {}};
  GTask* task = g_task_new(nullptr, nullptr,
                           [](GObject*, GAsyncResult* result, gpointer) {
                             auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
                             State& state = *job->state;
                             state.check = job->passed ? State::Check::kPassed : State::Check::kFailed;
                             if (!job->passed)
                               state.log("WARNING", "Flash runtime unusable (" + state.folder.path + "): " +
                                                        job->error + "; pages run without Flash");
                             auto waiting = std::move(state.waiting);
                             for (auto& request : waiting)
                               Answer(state, request.get());
                           },
                           nullptr);
  g_task_set_task_data(task, job, [](gpointer data) { delete static_cast<Job*>(data); });
  g_task_run_in_thread(task, [](GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<Job*>(data);
    job->passed = CheckLoader(job->folder, &job->error);
    g_task_return_boolean(task, TRUE);
  });
  g_object_unref(task);
}

void FlashRuntime::Answer(State& state, WebKitURISchemeRequest* request) {
  // Only views that may show plug-in content get the runtime's files, once the loader has passed its check.
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const bool allowed = view && g_object_get_data(G_OBJECT(view), "engine-plugins-allowed") &&
                       state.check == State::Check::kPassed;
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::string name = path ? path : "";
  if (!name.empty() && name[0] == '/')
    name.erase(0, 1);
  auto file = state.folder.files.find(name);
  GMappedFile* mapped = nullptr;
  if (allowed && file != state.folder.files.end())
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
