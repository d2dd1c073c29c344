#include "engine/webkit/flash_runtime.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <vector>

#include "base/string_util.h"
#include "engine/webkit/flash_folder.h"
#include "engine/webkit/flash_stub.h"

namespace engine::webkit {

namespace {

constexpr char kPublicPath[] = "morvane-flash://runtime/";

// The stub in every frame (flash_stub.js, built in as kFlashStub), before the
// page's own scripts. Settings for a game client: the movie starts at once,
// with no splash, no unmute overlay and no context menu of the runtime's own
// over the game; the movie's own background and scale mode are kept. The
// movie is drawn with the runtime's 2D canvas renderer first: on machines
// without a GPU its WebGL and wgpu renderers run on a software GL that takes
// seconds to set up (and make the runtime offer a "hardware acceleration"
// notice over the game), while the canvas renderer starts in a fraction of
// that; the others stay as fall-backs. The plug-in entry is there from the
// page's first script, in the form the runtime's own plug-in entry takes (it
// finds it and keeps it), with the version the switches give, as pages that
// parse "Shockwave Flash 29.0 r171" expect. The loader is added to the frame
// when an <embed> or <object> with Flash content shows up, parsed or added by
// script; a player whose element gave no size takes the movie's own.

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

// "99.0.0.999" -> "Shockwave Flash 99.0 r999", the plug-in's own format.
std::string PluginDescription(const std::string& version) {
  std::smatch parts;
  static const std::regex kFourParts(R"(^(\d+)\.(\d+)\.(\d+)\.(\d+)$)");
  if (std::regex_match(version, parts, kFourParts))
    return "Shockwave Flash " + parts[1].str() + "." + parts[2].str() + " r" + parts[4].str();
  return version.empty() ? std::string() : "Shockwave Flash " + version;
}

struct EngineSetting {
  const char* name;
  const char* value;
};

// The cores this process may run on: its affinity mask, which a container's
// CPU set or taskset narrows below the machine's online cores, or the online
// cores when the mask cannot be read.
long UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
    return CPU_COUNT(&set);
  return sysconf(_SC_NPROCESSORS_ONLN);
}

// JavaScriptCore settings for the web processes, taken from the environment
// they inherit. The runtime's start runs much of its 14 MB module at once,
// and the engine compiles its hot functions on helper threads (one fewer than
// the cores) while the player is being built. With many cores, that many
// threads at once slow the start (they share memory and locks with the page's
// thread): three finish it sooner, and every page's hot code still reaches
// the optimizing tier at the engine's own thresholds. With fewer than four
// cores the engine starts one helper, and optimizing compiles of the start's
// hot functions would hold it while the baseline compiles the start waits for
// queue behind them: the optimizing tier is asked for ten times later than by
// default. That starts the runtime as quickly as a hundred times later did,
// and a page's WebAssembly physics loop measures as in MiniBrowser again,
// where a hundred times later cost it 5-10 % over its first 500 steps
// (bench/README.md, "Page compute"; a second helper started the runtime a
// little sooner but cost the physics loop 1-3 %). A value already in the
// environment wins.
std::vector<EngineSetting> EngineSettings() {
  if (UsableCores() >= 4)
    return {{"JSC_numberOfWasmCompilerThreads", "3"}};
  return {{"JSC_thresholdForOMGOptimizeAfterWarmUp", "500000"}, {"JSC_thresholdForOMGOptimizeSoon", "5000"}};
}

}  // namespace

// What the scheme handler and the loader check share; the check's result
// comes back to the UI thread, where everything else runs.
struct FlashRuntime::State {
  enum class Check { kNotStarted, kRunning, kPassed, kFailed };
  FlashFolder folder;
  LogFunction log;
  Check check = Check::kNotStarted;
  std::vector<GObjectPtr<WebKitURISchemeRequest>> waiting;  // answered when the check ends
};

FlashRuntime::~FlashRuntime() {
  if (script_)
    webkit_user_script_unref(script_);
}

std::string FlashRuntime::BuildUserScript(const std::string& flash_version) {
  std::string stub = kFlashStub;
  base::ReplaceAll(&stub, "%PUBLIC_PATH%", JsString(kPublicPath));
  base::ReplaceAll(&stub, "%LOADER_URL%", JsString(std::string(kPublicPath) + kFlashLoaderName));
  base::ReplaceAll(&stub, "%DESCRIPTION%", JsString(PluginDescription(flash_version)));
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
  if (path.empty() || !ReadFlashFolder(path, &state->folder, &error)) {
    if (path.empty())
      error = "no plug-in path given";
    state->log("WARNING", "Flash runtime unusable (" + path + "): " + error + "; pages run without Flash");
    return;
  }
  state_ = state;
  // Before the first web process starts; they inherit the environment.
  std::string settings;
  for (const EngineSetting& setting : EngineSettings()) {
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
  const FlashFolder& folder = state->folder;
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
    FlashFolder folder;  // the worker's own copy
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
    job->passed = CheckFlashLoader(job->folder, &job->error);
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
  webkit_uri_scheme_response_set_content_type(response, FlashContentType(name));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The headers replace the response's own, so they carry the type too: the
  // loader re-wraps the response and streaming compilation checks its type.
  soup_message_headers_append(headers, "Content-Type", FlashContentType(name));
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace engine::webkit
