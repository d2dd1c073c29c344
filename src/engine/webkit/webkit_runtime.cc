#include "engine/webkit/webkit_runtime.h"

#include <glib/gstdio.h>

#include <cstdlib>
#include <ctime>
#include <future>
#include <mutex>
#include <string>

#include "base/file_util.h"
#include "base/string_util.h"
#include "engine/page_language.h"
#include "engine/webkit/engine_log.h"
#include "engine/webkit/engine_messages.h"
#include "engine/webkit/flash_folder.h"
#include "engine/webkit/isolated_pages.h"
#include "engine/webkit/webkit_browser.h"
#include "engine/webkit/webkit_tuning.h"

namespace engine::webkit {

using base::U16;
using base::U8;

namespace {

// Hours of play in one page: the web process frees its caches early as it
// nears the limit and is ended (then reloaded by the client) once past it,
// instead of growing until the system runs out. Null: the engine's defaults.
WebKitMemoryPressureSettings* MemoryPressureSettings(int limit_mb, int check_seconds) {
  if (limit_mb <= 0)
    return nullptr;
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(memory, static_cast<guint>(limit_mb));
  // Each threshold must stay below the next: strict first, then conservative.
  webkit_memory_pressure_settings_set_strict_threshold(memory, 0.75);
  webkit_memory_pressure_settings_set_conservative_threshold(memory, 0.5);
  webkit_memory_pressure_settings_set_kill_threshold(memory, 1.0);
  if (check_seconds > 0)
    webkit_memory_pressure_settings_set_poll_interval(memory, check_seconds);
  return memory;
}

// The cookie database in the page data folder.
constexpr char kCookieFile[] = "cookies.sqlite";

constexpr char kPluginsPreference[] = "profile.default_content_setting_values.plugins";

// WebKit starts its web processes through these two, at these paths.
constexpr char kBubblewrap[] = "/usr/bin/bwrap";
constexpr char kDBusProxy[] = "/usr/bin/xdg-dbus-proxy";

// True when WebKit's web-process sandbox can start here: both helpers are
// installed and bubblewrap can make the namespaces WebKit asks of it (a
// process without user namespaces cannot). WebKit itself would abort the
// client when it cannot; why tells the log what is missing.
bool SandboxCanStart(std::string* why) {
  for (const char* helper : {kBubblewrap, kDBusProxy}) {
    if (!g_file_test(helper, G_FILE_TEST_IS_EXECUTABLE)) {
      *why = std::string(helper) + " is not installed";
      return false;
    }
  }
  const gchar* argv[] = {kBubblewrap,     "--ro-bind",     "/",             "/",
                         "--proc",        "/proc",         "--dev",         "/dev",
                         "--unshare-pid", "--unshare-net", "--unshare-uts", "--unshare-ipc",
                         "--die-with-parent", "/bin/true", nullptr};
  gchar* error_text = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr,
                                nullptr, nullptr, &error_text, &status, &error);
  if (ran && g_spawn_check_wait_status(status, nullptr)) {
    g_free(error_text);
    return true;
  }
  std::string text = error ? error->message : (error_text ? error_text : "");
  if (error)
    g_error_free(error);
  g_free(error_text);
  text = text.substr(0, text.find('\n'));
  *why = "bubblewrap cannot create the sandbox's namespaces" + (text.empty() ? std::string() : " (" + text + ")");
  return false;
}

struct SandboxCheck {
  bool can_start = false;
  std::string why;  // when it cannot
};

SandboxCheck CheckSandbox() {
  SandboxCheck check;
  check.can_start = SandboxCanStart(&check.why);
  return check;
}

class GlobalRequestContext : public RequestContext {
 public:
  bool IsGlobal() const override { return true; }
  bool HasPreference(const String& name) const override { return U8(name) == kPluginsPreference; }
  bool CanSetPreference(const String& name) const override { return HasPreference(name); }
  bool SetPreference(const String& name, RefPtr<Value> value, String* error) override {
    if (!HasPreference(name)) {
      if (error)
        *error = u"Trying to modify an unregistered preference";
      return false;
    }
    if (!value || value->GetType() != ValueType::kInt) {
      if (error)
        *error = u"Wrong type for preference";
      return false;
    }
    // Content-setting values: 1 allows, 2 blocks.
    WebKitRuntime::Get()->set_plugins_enabled(value->GetInt() == 1);
    return true;
  }
  RefPtr<Value> GetPreference(const String& name) const override {
    if (!HasPreference(name))
      return nullptr;
    auto value = Value::Create();
    value->SetInt(WebKitRuntime::Get()->plugins_enabled() ? 1 : 2);
    return value;
  }
};

// WebKit keeps cookies for http and https itself; the list is kept for callers.
class SchemeCookieManager : public CookieManager {
 public:
  void SetSupportedSchemes(const std::vector<String>& schemes, bool include_defaults) override {
    schemes_ = schemes;
    if (include_defaults) {
      for (const char16_t* scheme : {u"http", u"https", u"ws", u"wss"}) {
        if (std::find(schemes_.begin(), schemes_.end(), scheme) == schemes_.end())
          schemes_.push_back(scheme);
      }
    }
  }
  std::vector<String> GetSupportedSchemes() const override { return schemes_; }

 private:
  std::vector<String> schemes_;
};

class NoSchemeRegistrar : public SchemeRegistrar {
 public:
  bool AddCustomScheme(const String&, int) override { return false; }
};

const char* CursorName(CursorType type) {
  switch (type) {
    case CursorType::kCross:
      return "crosshair";
    case CursorType::kHand:
      return "pointer";
    case CursorType::kIBeam:
      return "text";
    case CursorType::kWait:
      return "wait";
    case CursorType::kHelp:
      return "help";
    case CursorType::kMove:
      return "move";
    case CursorType::kNotAllowed:
      return "not-allowed";
    default:
      return "default";
  }
}

gboolean RunTask(gpointer data) {
  (*static_cast<Closure*>(data))();
  return G_SOURCE_REMOVE;
}

void DeleteTask(gpointer data) { delete static_cast<Closure*>(data); }

}  // namespace

GtkWidget* AsWidget(WindowHandle window) {
  return window && GTK_IS_WIDGET(window) ? static_cast<GtkWidget*>(window) : nullptr;
}

WebKitRuntime* WebKitRuntime::Get() {
  static WebKitRuntime* runtime = new WebKitRuntime();
  return runtime;
}

int WebKitRuntime::ExecuteProcess(const MainArgs& args, RefPtr<App> app) {
  std::vector<const char*> argv;
  for (const std::string& arg : args.argv)
    argv.push_back(arg.c_str());
  CommandLine command_line(static_cast<int>(argv.size()), argv.data());
  const String type = command_line.GetSwitchValue(u"type");
  if (type.empty())
    return -1;
  // WebKit runs its helpers from its own executables; a start of ours with a
  // process type has nothing left to do.
  if (app)
    app->OnBeforeCommandLineProcessing(type, &command_line);
  return 0;
}

bool WebKitRuntime::Initialize(const MainArgs& args, const Settings& settings, RefPtr<App> app) {
  if (context_)
    return false;
  std::vector<const char*> argv;
  for (const std::string& arg : args.argv)
    argv.push_back(arg.c_str());
  CommandLine command_line(static_cast<int>(argv.size()), argv.data());
  if (app) {
    app->OnBeforeCommandLineProcessing(String(), &command_line);
    NoSchemeRegistrar registrar;
    app->OnRegisterCustomSchemes(&registrar);
  }
  const String exe_dir = base::GetExecutableDirectory();
  options_ = OptionsFromCommandLine(command_line, exe_dir);
  // The sandbox check starts a process: it runs while the display opens.
  std::future<SandboxCheck> sandbox_check;
  if (!settings.no_sandbox)
    sandbox_check = std::async(std::launch::async, CheckSandbox);
  if (!PrepareDisplayEnvironment() || !gtk_init_check(nullptr, nullptr)) {
    // Nothing can be shown; say why instead of ending without a word.
    const char* display = g_getenv("DISPLAY");
    g_printerr("morvane: cannot open the display %s\n", display && *display ? display : "(DISPLAY is not set)");
    return false;
  }
  ui_thread_ = std::this_thread::get_id();
  settings_ = settings;

  // The engine's messages go to the log file from now on.
  if (!settings.log_file.empty()) {
    const std::string log_path = U8(settings.log_file);
    OpenEngineLog(log_path);
    WriteEngineLog("INFO", "engine", ("WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
                                std::to_string(webkit_get_minor_version()) + " starting")
                                   .c_str());
    if (settings.memory_limit_mb > 0) {
      WriteEngineLog("INFO", "engine",
               ("memory limit of each web process: " + std::to_string(settings.memory_limit_mb) + " MiB").c_str());
    }
  }

  std::string cache = U8(settings.cache_path);
  if (!cache.empty()) {
    const std::string data = settings.data_path.empty() ? cache : U8(settings.data_path);
    g_mkdir_with_parents(cache.c_str(), 0700);
    g_mkdir_with_parents(data.c_str(), 0700);
    data_manager_ = GObjectPtr<WebKitWebsiteDataManager>::Adopt(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    // Logins outlive the client: cookies with an expiry are kept in the page
    // data folder (the engine otherwise keeps every cookie in memory only);
    // session cookies still end with the client.
    gchar* cookies = g_build_filename(data.c_str(), kCookieFile, nullptr);
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data_manager_.get()),
                                                 cookies, WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_free(cookies);
  }
  // Construct-only properties, each given only when set.
  std::vector<const char*> names;
  std::vector<GValue> values;
  auto add = [&](const char* name, GType type) -> GValue* {
    names.push_back(name);
    values.push_back(G_VALUE_INIT);
    g_value_init(&values.back(), type);
    return &values.back();
  };
  values.reserve(2);
  if (data_manager_)
    g_value_set_object(add("website-data-manager", WEBKIT_TYPE_WEBSITE_DATA_MANAGER), data_manager_.get());
  if (WebKitMemoryPressureSettings* memory = MemoryPressureSettings(settings.memory_limit_mb,
                                                                    settings.memory_check_seconds))
    g_value_take_boxed(add("memory-pressure-settings", WEBKIT_TYPE_MEMORY_PRESSURE_SETTINGS), memory);
  context_ = GObjectPtr<WebKitWebContext>::Adopt(WEBKIT_WEB_CONTEXT(
      g_object_new_with_properties(WEBKIT_TYPE_WEB_CONTEXT, static_cast<guint>(names.size()), names.data(),
                                   values.data())));
  for (GValue& value : values)
    g_value_unset(&value);
  String runtime_dir = settings.resources_dir_path.empty() ? exe_dir + u"cef/" : settings.resources_dir_path;
  extension_dir_ = U8(runtime_dir);
  // Web processes run in WebKit's sandbox unless the caller turned it off or
  // it cannot start here; then they run without, and the log says why.
  bool sandbox = !settings.no_sandbox;
  if (sandbox) {
    const SandboxCheck check = sandbox_check.get();
    if (!check.can_start) {
      sandbox = false;
      WriteEngineLog("WARNING", "engine", ("web-process sandbox off: " + check.why).c_str());
    }
  }
  webkit_web_context_set_sandbox_enabled(context_.get(), sandbox ? TRUE : FALSE);
  if (sandbox) {
    // The sandboxed web processes load our extension module from its folder,
    // as the client names it and where a link leads.
    std::string dir = extension_dir_;
    while (dir.size() > 1 && dir.back() == '/')
      dir.pop_back();
    webkit_web_context_add_path_to_sandbox(context_.get(), dir.c_str(), TRUE);
    if (char* real = realpath(dir.c_str(), nullptr)) {
      if (dir != real)
        webkit_web_context_add_path_to_sandbox(context_.get(), real, TRUE);
      std::free(real);
    }
  }
  // A game client, not a general browser: each window shows one portal page at
  // a time and the player moves forward (login, then game), so the big
  // in-memory resource and back/forward caches of the browser model would only
  // hold decoded pages and images through hours of play. The disk cache stays.
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  g_signal_connect(context_.get(), "initialize-web-extensions", G_CALLBACK(OnInitializeWebExtensions), this);
  g_signal_connect(context_.get(), "download-started", G_CALLBACK(OnDownloadStarted), this);
  // Pages get a valid language tag even under the "C" locale.
  const std::vector<std::string> languages = PageLanguagesOfProcess();
  std::vector<const gchar*> language_list;
  for (const std::string& language : languages)
    language_list.push_back(language.c_str());
  language_list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context_.get(), language_list.data());
  flash_.Setup(context_.get(), options_,
               [](const char* level, const std::string& text) { WriteEngineLog(level, "flash", text.c_str()); });
  // Last: the process inherits the environment set above.
  first_process_.Start(context_.get());
  app_ = app;
  request_context_ = std::make_shared<GlobalRequestContext>();
  cookie_manager_ = std::make_shared<SchemeCookieManager>();

  if (app_) {
    PostTask(ThreadId::kUI, [app = app_] {
      if (auto* handler = app->GetBrowserProcessHandler())
        handler->OnContextInitialized();
    });
  }
  return true;
}

void WebKitRuntime::Shutdown() {
  // Browsers still open are closed first, as the engine does at shutdown.
  for (auto& browser : browsers_.All())
    browser->CloseBrowser(true);
  browsers_.Clear();
  first_process_.Release();
  if (context_)
    g_signal_handlers_disconnect_by_data(context_.get(), this);
  context_.reset();
  data_manager_.reset();
  app_.reset();
  CloseEngineLog();
}

void WebKitRuntime::OnInitializeWebExtensions(WebKitWebContext* context, gpointer data) {
  auto* self = static_cast<WebKitRuntime*>(data);
  webkit_web_context_set_web_extensions_directory(context, self->extension_dir_.c_str());
  // Each new page process learns the held texts of the browsers that exist.
  GVariantBuilder held;
  g_variant_builder_init(&held, G_VARIANT_TYPE("a(ts)"));
  for (const auto& browser : self->browsers_.All()) {
    if (browser && !browser->held_text().empty())
      g_variant_builder_add(&held, "(ts)", static_cast<guint64>(browser->page_id()), browser->held_text().c_str());
  }
  // Shared memory only in the process launched for an isolated page.
  const bool isolated = IsolatedLaunch();
  if (isolated)
    WriteEngineLog("INFO", "engine", "a web process for a cross-origin isolated page starts, with shared memory");
  // Without a GPU, pages paint through Mesa's software rasterizer.
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new(kExtensionStartData, self->options_.plugins_allowed ? TRUE : FALSE, &held, isolated ? TRUE : FALSE,
                             HasGpuDevice() ? FALSE : TRUE));
}

void WebKitRuntime::OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<WebKitRuntime*>(data);
  WebKitWebView* view = webkit_download_get_web_view(download);
  RefPtr<WebKitBrowser> browser = view ? self->browsers_.Find(webkit_web_view_get_page_id(view)) : nullptr;
  if (browser) {
    browser->HandleDownload(download);
    return;
  }
  // Downloads of no browser of ours never start.
  webkit_download_cancel(download);
}

bool WebKitRuntime::PostTask(ThreadId thread, Closure task) {
  if (thread != ThreadId::kUI || !task)
    return false;
  g_idle_add_full(G_PRIORITY_DEFAULT, RunTask, new Closure(std::move(task)), DeleteTask);
  return true;
}

bool WebKitRuntime::PostDelayedTask(ThreadId thread, Closure task, int64_t delay_ms) {
  if (thread != ThreadId::kUI || !task)
    return false;
  if (delay_ms <= 0)
    return PostTask(thread, std::move(task));
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay_ms), RunTask, new Closure(std::move(task)),
                     DeleteTask);
  return true;
}

bool WebKitRuntime::CurrentlyOn(ThreadId thread) {
  return thread == ThreadId::kUI && std::this_thread::get_id() == ui_thread_;
}

bool WebKitRuntime::CreateBrowser(const WindowInfo& window_info, RefPtr<Client> client, const String& url,
                                  const BrowserSettings&, RefPtr<RequestContext>) {
  if (!context_ || !client || !CurrentlyOn(ThreadId::kUI))
    return false;
  if (!window_info.windowless_rendering_enabled && window_info.parent_window && !AsWidget(window_info.parent_window))
    return false;
  WebKitWebView* view = first_process_.TakeView();
  if (!view)
    view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context_.get()));
  BrowserEnvironment environment{&options_, &flash_, &browsers_, request_context_, plugins_enabled_,
                                 settings_.developer_tools_enabled != 0};
  auto browser = std::make_shared<WebKitBrowser>(view, std::move(client), window_info, std::move(environment));
  browser->Start(url);
  return true;
}

RefPtr<RequestContext> WebKitRuntime::GetGlobalRequestContext() { return request_context_; }

EngineDescription WebKitRuntime::Describe(const CommandLine& browser_switches) {
  EngineDescription description;
  description.engine = "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
                       std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version());
  const EngineOptions options = OptionsFromCommandLine(browser_switches, base::GetExecutableDirectory());
  FlashFolder folder;
  std::string error;
  if (!options.plugins_allowed) {
    description.swf_runtime = "none (plug-in content is not allowed)";
  } else if (ReadFlashFolder(U8(options.flash_path), &folder, &error)) {
    description.swf_runtime = "Ruffle " + (folder.version.empty() ? std::string("(unknown version)") : folder.version) +
                              " in " + folder.path;
  } else {
    description.swf_runtime = "none: " + error;
  }
  description.renderer = DescribeRenderer();
  return description;
}

bool WebKitRuntime::ClearWebsiteData(WebsiteData what, std::function<void(bool ok)> done) {
  WebKitWebsiteDataManager* manager =
      context_ ? webkit_web_context_get_website_data_manager(context_.get()) : nullptr;
  if (!manager)
    return false;
  // The HTTP caches only, or every kind of data the engine keeps.
  const auto types = what == WebsiteData::kCache
                         ? static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_MEMORY_CACHE |
                                                               WEBKIT_WEBSITE_DATA_DISK_CACHE)
                         : WEBKIT_WEBSITE_DATA_ALL;
  WriteEngineLog("INFO", "engine", what == WebsiteData::kCache ? "clearing the HTTP cache" : "clearing all website data");
  auto* callback = new std::function<void(bool)>(std::move(done));
  webkit_website_data_manager_clear(
      manager, types, 0, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(data));
        GError* error = nullptr;
        const bool ok = webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
        WriteEngineLog(ok ? "INFO" : "WARNING", "engine",
                                       ok ? "website data cleared"
                                          : (std::string("website data not cleared: ") +
                                             (error ? error->message : "unknown error"))
                                                .c_str());
        if (error)
          g_error_free(error);
        if (*done)
          (*done)(ok);
      },
      callback);
  return true;
}
RefPtr<CookieManager> WebKitRuntime::GetGlobalCookieManager() { return cookie_manager_; }

void WebKitRuntime::set_plugins_enabled(bool enabled) {
  plugins_enabled_ = enabled;
  for (auto& browser : browsers_.All())
    browser->ApplyPreferences(enabled);
}

bool WebKitRuntime::IsWindow(WindowHandle window) { return AsWidget(window) != nullptr; }

bool WebKitRuntime::GetRootWindowRect(WindowHandle window, Rect* rect) {
  GtkWidget* widget = AsWidget(window);
  GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
  GdkWindow* gdk_window = top ? gtk_widget_get_window(top) : nullptr;
  if (!gdk_window)
    return false;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk_window, &frame);
  *rect = Rect{frame.x, frame.y, frame.width, frame.height};
  return true;
}

bool WebKitRuntime::GetClientRect(WindowHandle window, Rect* rect) {
  GtkWidget* widget = AsWidget(window);
  if (!widget)
    return false;
  *rect = Rect{0, 0, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)};
  return true;
}

bool WebKitRuntime::ClientToScreen(WindowHandle window, Point* point) {
  GtkWidget* widget = AsWidget(window);
  GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
  GdkWindow* gdk_window = top ? gtk_widget_get_window(top) : nullptr;
  if (!gdk_window)
    return false;
  int x = point->x, y = point->y;
  if (widget != top && !gtk_widget_translate_coordinates(widget, top, point->x, point->y, &x, &y))
    return false;
  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(gdk_window, &origin_x, &origin_y);
  *point = Point{origin_x + x, origin_y + y};
  return true;
}

void WebKitRuntime::SetWindowCursor(WindowHandle window, CursorHandle native, CursorType type) {
  GtkWidget* widget = AsWidget(window);
  GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
  GdkWindow* gdk_window = top ? gtk_widget_get_window(top) : nullptr;
  if (!gdk_window)
    return;
  // A native cursor (the page's own, from an off-screen view) is shown as it is.
  if (native && GDK_IS_CURSOR(native)) {
    gdk_window_set_cursor(gdk_window, GDK_CURSOR(native));
    return;
  }
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(gdk_window), CursorName(type));
  gdk_window_set_cursor(gdk_window, cursor);
  if (cursor)
    g_object_unref(cursor);
}

}  // namespace engine::webkit

namespace engine {

Runtime* CreateDefaultRuntime() { return webkit::WebKitRuntime::Get(); }

}  // namespace engine
