/*
 * Forwards the engine's free functions and static factories to one process-wide Runtime. The
 * runtime is either set explicitly through SetRuntime or created by CreateDefaultRuntime on first
 * use, and it is held in an atomic pointer so that threads agree on one. With no runtime, the
 * calls fall back to false, null, -1 or an empty description. Plain requests, the log line for an
 * ended web process and the reading of the command line are handled here without a runtime.
 */
#include "engine/runtime.h"

#include <atomic>

#include "base/file_util.h"

namespace engine {

namespace {
std::atomic<Runtime*> g_runtime{nullptr};

// Only carries a URL and a method; the referrer is always empty.
class PlainRequest : public Request {
 public:
  PlainRequest(String url, String method) : url_(std::move(url)), method_(std::move(method)) {}
  String GetURL() const override { return url_; }
  String GetMethod() const override { return method_; }
  String GetReferrerURL() const override { return String(); }

 private:
  String url_;
  String method_;
};
}  // namespace

Runtime* GetRuntime() {
  Runtime* runtime = g_runtime.load();
  if (!runtime) {
    Runtime* created = CreateDefaultRuntime();
    // If another thread stored a runtime meanwhile, the exchange fails and loads that one into
    // runtime, so both callers return the same object. A null default leaves the pointer null, and
    // the next call tries again.
    if (!g_runtime.compare_exchange_strong(runtime, created))
      return runtime;
    runtime = created;
  }
  return runtime;
}

// Replaces the pointer without deleting the earlier runtime; call it before first use to keep the
// default from being created.
void SetRuntime(Runtime* runtime) { g_runtime.store(runtime); }

int ExecuteProcess(const MainArgs& args, RefPtr<App> app) {
  Runtime* runtime = GetRuntime();
  return runtime ? runtime->ExecuteProcess(args, std::move(app)) : -1;
}

bool Initialize(const MainArgs& args, const Settings& settings, RefPtr<App> app) {
  Runtime* runtime = GetRuntime();
  return runtime && runtime->Initialize(args, settings, std::move(app));
}

void Shutdown() {
  if (Runtime* runtime = GetRuntime())
    runtime->Shutdown();
}

bool PostTask(ThreadId thread, Closure task) {
  Runtime* runtime = GetRuntime();
  return runtime && runtime->PostTask(thread, std::move(task));
}

bool PostDelayedTask(ThreadId thread, Closure task, int64_t delay_ms) {
  Runtime* runtime = GetRuntime();
  return runtime && runtime->PostDelayedTask(thread, std::move(task), delay_ms);
}

bool CurrentlyOn(ThreadId thread) {
  Runtime* runtime = GetRuntime();
  return runtime && runtime->CurrentlyOn(thread);
}

// This and the window functions below filter out null windows and null output pointers, so a
// runtime is not asked about them.
bool IsWindow(WindowHandle window) {
  Runtime* runtime = GetRuntime();
  return window && runtime && runtime->IsWindow(window);
}

bool GetRootWindowRect(WindowHandle window, Rect* rect) {
  Runtime* runtime = GetRuntime();
  return window && rect && runtime && runtime->GetRootWindowRect(window, rect);
}

bool GetClientRect(WindowHandle window, Rect* rect) {
  Runtime* runtime = GetRuntime();
  return window && rect && runtime && runtime->GetClientRect(window, rect);
}

bool ClientToScreen(WindowHandle window, Point* point) {
  Runtime* runtime = GetRuntime();
  return window && point && runtime && runtime->ClientToScreen(window, point);
}

void SetWindowCursor(WindowHandle window, CursorHandle cursor, CursorType type) {
  Runtime* runtime = GetRuntime();
  if (window && runtime)
    runtime->SetWindowCursor(window, cursor, type);
}

bool MoveWindow(WindowHandle window, const Rect& rect) {
  Runtime* runtime = GetRuntime();
  return window && runtime && runtime->MoveWindow(window, rect);
}

bool ResizeWindow(WindowHandle window, int width, int height) {
  Runtime* runtime = GetRuntime();
  return window && runtime && runtime->ResizeWindow(window, width, height);
}

bool ShowWindow(WindowHandle window, bool show) {
  Runtime* runtime = GetRuntime();
  return window && runtime && runtime->ShowWindow(window, show);
}

bool SetParent(WindowHandle window, WindowHandle parent) {
  Runtime* runtime = GetRuntime();
  return window && runtime && runtime->SetParent(window, parent);
}

EngineDescription DescribeEngine(const CommandLine& browser_switches) {
  Runtime* runtime = GetRuntime();
  return runtime ? runtime->Describe(browser_switches) : EngineDescription{};
}

// When there is no runtime, this returns false and done is not called.
bool ClearWebsiteData(WebsiteData what, std::function<void(bool ok)> done) {
  Runtime* runtime = GetRuntime();
  return runtime && runtime->ClearWebsiteData(what, std::move(done));
}

// The reason starts as the abnormal one, which kAbnormal keeps. For page 7 and kCrashed the line
// is the marker followed by "crashed (page 7)".
std::string WebProcessEndedLogLine(uint64_t page_id, TerminationStatus status) {
  const char* reason = "ended abnormally";
  switch (status) {
    case TerminationStatus::kCrashed:
      reason = "crashed";
      break;
    case TerminationStatus::kOutOfMemory:
      reason = "exceeded its memory limit";
      break;
    case TerminationStatus::kKilled:
      reason = "ended by the client";
      break;
    case TerminationStatus::kAbnormal:
      break;
  }
  return std::string(kWebProcessEndedMarker) + reason + " (page " + std::to_string(page_id) + ")";
}

bool BrowserHost::CreateBrowser(const WindowInfo& window_info, RefPtr<Client> client, const String& url,
                                const BrowserSettings& settings, RefPtr<RequestContext> request_context) {
  Runtime* runtime = GetRuntime();
  return runtime && runtime->CreateBrowser(window_info, std::move(client), url, settings, std::move(request_context));
}

RefPtr<RequestContext> RequestContext::GetGlobalContext() {
  Runtime* runtime = GetRuntime();
  return runtime ? runtime->GetGlobalRequestContext() : nullptr;
}

RefPtr<CookieManager> CookieManager::GetGlobalManager() {
  Runtime* runtime = GetRuntime();
  return runtime ? runtime->GetGlobalCookieManager() : nullptr;
}

RefPtr<Request> Request::Create(const String& url, const String& method) {
  return std::make_shared<PlainRequest>(url, method);
}

// Splits the NUL-separated arguments. The eight bytes of "app", NUL, "--x", NUL give "app" from 0
// to 3 and "--x" from 4 to 7; start is then 8 and the loop ends, so the final NUL adds no empty
// argument. Two NULs in a row do keep an empty one, and an unreadable file gives no arguments.
MainArgs MainArgs::FromCurrentProcess() {
  MainArgs args;
  const std::string all = base::ReadFileToString(std::string_view("/proc/self/cmdline")).value_or(std::string());
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos)
      end = all.size();
    args.argv.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

}  // namespace engine
