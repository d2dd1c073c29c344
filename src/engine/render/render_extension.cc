// The web-process extension module: the render side of the engine API in
// every WebKit web process. It gives the application's App (the same process
// application as in the browser process) the render-process callbacks: the
// extension's start, pages as browsers, script contexts, focus changes and
// the browser process's messages.
//
// Focus is watched from an isolated script world (focus_watcher.cc), and so
// are the main frame's own navigations (navigation_watcher.cc); the
// allocator settings for bridge traffic are in allocator_tuning.cc.

#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include <map>
#include <memory>
#include <string>
#include <thread>

#include "base/string_util.h"
#include "engine/render/jsc_script.h"
#include "engine/null_browser.h"
#include "engine/render/allocator_tuning.h"
#include "engine/render/echo_probe.h"
#include "engine/render/focus_watcher.h"
#include "engine/render/held_requests.h"
#include "engine/render/navigation_watcher.h"
#include "engine/render/popup_watcher.h"
#include "engine/render/shared_memory.h"
#include "engine/render/software_rasterizer.h"
#include "engine/runtime.h"
#include "engine/webkit/engine_messages.h"
#include "engine/webkit/gobject_ptr.h"
#include "engine/webkit/message_variant.h"

namespace engine::render {

using base::U16;
using base::U8;

namespace {

using webkit::GObjectPtr;

// WebKitGTK 2.48 deprecated the page's main-frame accessor without a
// replacement in this API generation; it is used only through here.
WebKitFrame* MainFrameOf(WebKitWebPage* page) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  return webkit_web_page_get_main_frame(page);
#pragma GCC diagnostic pop
}

// The JavaScriptCore C API context of a frame's page world (the script
// values live on the C API). WebKitGTK keeps this accessor deprecated, without
// a replacement that bridges to the C API; it is used only through here.
JSGlobalContextRef GlobalContextOf(WebKitFrame* frame) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  return webkit_frame_get_javascript_global_context(frame);
#pragma GCC diagnostic pop
}

class RenderBrowser;

// Pages by identifier while they live.
std::map<uint64_t, std::shared_ptr<RenderBrowser>>& Browsers() {
  // Allocated once and never destroyed, so the map stays usable for callbacks that arrive while
  // the process exits.
  static auto* browsers = new std::map<uint64_t, std::shared_ptr<RenderBrowser>>();
  return *browsers;
}

RenderProcessHandler* Handler();

// A frame as the application sees it. It stores its page's identifier instead of a pointer to the
// browser and looks the browser up on each call. The browser owns its frames, so a strong pointer
// back would form a cycle that keeps both alive.
class RenderFrame : public Frame {
 public:
  // Watches frame without holding it: a removed frame's WebKit object goes
  // when WebKit drops it, and FrameGone then lets go of all that was kept for it.
  RenderFrame(WebKitFrame* frame, uint64_t page_id)
      : frame_(frame), page_id_(page_id), id_(static_cast<int64_t>(webkit_frame_get_id(frame))),
        is_main_(webkit_frame_is_main_frame(frame)) {
    // The weak reference carries a raw this, so the destructor has to remove it; otherwise
    // WebKit's frame would later notify a deleted object.
    g_object_weak_ref(G_OBJECT(frame_), &RenderFrame::OnFrameGone, this);
  }
  ~RenderFrame() override {
    // A null frame_ means the notification has already fired, and there is no registration left to
    // remove.
    if (frame_)
      g_object_weak_unref(G_OBJECT(frame_), &RenderFrame::OnFrameGone, this);
  }
  RenderFrame(const RenderFrame&) = delete;
  RenderFrame& operator=(const RenderFrame&) = delete;
  bool IsValid() const override;
  bool IsMain() const override { return is_main_; }
  int64_t GetIdentifier() const override { return id_; }
  String GetName() const override { return String(); }
  String GetURL() const override { return frame_ ? U16(webkit_frame_get_uri(frame_)) : String(); }
  RefPtr<Browser> GetBrowser() const override;
  void LoadURL(const String& url) override {
    if (!frame_)
      return;
    // Navigates through script in the frame's own world.
    JSCContext* context = webkit_frame_get_js_context(frame_);
    // The URL is set as a property value and is not pasted into the script text, so quotes or
    // backslashes in it cannot change what is evaluated.
    JSCValue* location = jsc_context_evaluate(context, "window.location", -1);
    JSCValue* value = jsc_value_new_string(context, U8(url).c_str());
    jsc_value_object_set_property(location, "href", value);
    g_object_unref(value);
    g_object_unref(location);
    g_object_unref(context);
  }
  void SendProcessMessage(ProcessId target, RefPtr<ProcessMessage> message) override;
  RefPtr<V8Context> GetV8Context() override;
  WebKitFrame* frame() const { return frame_; }

 private:
  static void OnFrameGone(gpointer data, GObject*);

  WebKitFrame* frame_;  // null once WebKit has destroyed the frame
  uint64_t page_id_;
  int64_t id_;
  bool is_main_;
};

// A page of this process; its host and history are the browser process's.
class RenderBrowser : public NullBrowser {
 public:
  // The page pointer is borrowed, without a reference; PageGone clears it when WebKit destroys the
  // page.
  explicit RenderBrowser(WebKitWebPage* page) : page_(page), page_id_(webkit_web_page_get_id(page)) {}
  RefPtr<BrowserHost> GetHost() override { return nullptr; }
  int GetIdentifier() const override { return static_cast<int>(page_id_); }
  RefPtr<Frame> GetMainFrame() override {
    if (!page_)
      return nullptr;
    return FrameFor(MainFrameOf(page_));
  }
  // Only looks up: an identifier that FrameFor has not yet recorded, or that FrameGone has erased,
  // gives null.
  RefPtr<Frame> GetFrame(int64_t identifier) override {
    auto it = frames_.find(identifier);
    return it == frames_.end() ? nullptr : it->second;
  }
  std::vector<int64_t> GetFrameIdentifiers() override {
    std::vector<int64_t> ids;
    for (auto& [id, frame] : frames_)
      ids.push_back(id);
    return ids;
  }
  // Returns the one record for a WebKit frame and creates it on first sight. The index operator
  // inserts an empty slot for a new identifier, which is filled before returning, so GetFrame does
  // not find an empty entry.
  RefPtr<RenderFrame> FrameFor(WebKitFrame* frame) {
    if (!frame)
      return nullptr;
    const int64_t id = static_cast<int64_t>(webkit_frame_get_id(frame));
    auto& slot = frames_[id];
    if (!slot)
      slot = std::make_shared<RenderFrame>(frame, page_id_);
    return slot;
  }
  WebKitWebPage* page() const { return page_; }
  // From here on the frames of this page report themselves invalid and their outgoing messages are
  // dropped, even while the browser is still in the map.
  void PageGone() { page_ = nullptr; }
  // The frame was removed: its script context is released and its record forgotten.
  void FrameGone(int64_t id);
  uint64_t page_id() const { return page_id_; }
  // The script context each frame has now, by frame identifier.
  std::map<int64_t, RefPtr<V8Context>> contexts;

 private:
  WebKitWebPage* page_;
  uint64_t page_id_;
  std::map<int64_t, RefPtr<RenderFrame>> frames_;
};

// Hands out a shared pointer, so a caller's browser survives even if its map entry is erased
// during a callback.
std::shared_ptr<RenderBrowser> FindBrowser(uint64_t page_id) {
  auto it = Browsers().find(page_id);
  return it == Browsers().end() ? nullptr : it->second;
}

// The frame can go before its page, and the page before its map entry, so all three are checked.
bool RenderFrame::IsValid() const {
  auto browser = FindBrowser(page_id_);
  return frame_ && browser && browser->page();
}

// Runs while WebKit's frame object is being destroyed. frame_ is cleared first so that the
// destructor does not try to remove a weak reference that has gone. FrameGone may drop the last
// pointer to this RenderFrame, so self must not be touched after that call.
void RenderFrame::OnFrameGone(gpointer data, GObject*) {
  auto* self = static_cast<RenderFrame*>(data);
  self->frame_ = nullptr;
  if (auto browser = FindBrowser(self->page_id_))
    browser->FrameGone(self->id_);
}

RefPtr<Browser> RenderFrame::GetBrowser() const { return FindBrowser(page_id_); }

// A script context of one document in a frame. It retains the JavaScriptCore context, so the
// pointer stays usable for comparison and for Exit after the document has gone; released_ tells
// whether the context may still be used for new work.
class RenderContext : public V8Context {
 public:
  RenderContext(JSGlobalContextRef context, uint64_t page_id, RefPtr<RenderFrame> frame)
      : context_(JSGlobalContextRetain(context)), page_id_(page_id), frame_(std::move(frame)) {}
  ~RenderContext() override { JSGlobalContextRelease(context_); }
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;
  bool IsValid() const override { return !released_ && FindBrowser(page_id_) != nullptr; }
  bool IsSame(const RefPtr<V8Context>& that) const override {
    // A null argument or another kind of context makes the cast give null, and the answer is then
    // false.
    auto* other = dynamic_cast<RenderContext*>(that.get());
    return other && other->context_ == context_;
  }
  RefPtr<Browser> GetBrowser() override { return FindBrowser(page_id_); }
  RefPtr<Frame> GetFrame() override { return frame_; }
  RefPtr<V8Value> GetGlobal() override {
    if (!IsValid())
      return nullptr;
    return WrapValue(context_, JSContextGetGlobalObject(context_));
  }
  // A released context cannot be entered, and false tells the caller that nothing was pushed, so
  // no Exit should follow.
  bool Enter() override {
    if (!IsValid())
      return false;
    PushEnteredContext(context_);
    return true;
  }
  bool Exit() override {
    // Validity is not checked here: a context released between Enter and Exit must still be
    // popped, or it would stay on the stack of entered contexts.
    PopEnteredContext(context_);
    return true;
  }
  JSGlobalContextRef context() const { return context_; }
  // The document has gone: nothing runs in this context any more.
  void Release() { released_ = true; }

 private:
  JSGlobalContextRef context_;
  // Set once by Release and never reset; a new document in the frame gets a new RenderContext.
  bool released_ = false;
  uint64_t page_id_;
  RefPtr<RenderFrame> frame_;
};

// Reports and then drops the frame's context. The handler runs while the context is still valid
// and still in the map, so GetV8Context answers with it during the call; only afterwards is it
// marked released and erased. shared_from_this needs the browser to be owned by a shared pointer,
// as OnPageCreated arranges.
void RenderBrowser::FrameGone(int64_t id) {
  auto frame = GetFrame(id);  // kept while it is reported
  if (auto it = contexts.find(id); it != contexts.end()) {
    RefPtr<V8Context> released = it->second;
    if (RenderProcessHandler* handler = Handler())
      handler->OnContextReleased(shared_from_this(), frame, released);
    static_cast<RenderContext*>(released.get())->Release();
    contexts.erase(id);
  }
  frames_.erase(id);
}

// Looks the context up anew each time, so the same frame object answers with the context of its
// present document, or null when it has none.
RefPtr<V8Context> RenderFrame::GetV8Context() {
  auto browser = FindBrowser(page_id_);
  if (!browser)
    return nullptr;
  auto it = browser->contexts.find(GetIdentifier());
  return it == browser->contexts.end() ? nullptr : it->second;
}

// Our context object for a JavaScriptCore context of the page's world.
RefPtr<V8Context> FindContext(JSGlobalContextRef js) {
  // Compares context pointers across all pages. Contexts of the focus world are never recorded in
  // these maps, so they give null.
  for (auto& [page_id, browser] : Browsers()) {
    for (auto& [frame_id, context] : browser->contexts) {
      auto* render_context = static_cast<RenderContext*>(context.get());
      if (render_context->context() == js)
        return context;
    }
  }
  return nullptr;
}

// A user message from the view (a message of its own or the reply to one of
// ours) goes to the process application as the browser's process message.
void DeliverFromBrowser(WebKitWebPage* page, WebKitUserMessage* user_message) {
  auto browser = FindBrowser(webkit_web_page_get_id(page));
  RenderProcessHandler* handler = Handler();
  const char* name = webkit_user_message_get_name(user_message);
  if (!browser || !browser->page() || !handler || !name)
    return;
  auto message = ProcessMessage::Create(U16(name));
  // Parameters of another shape are not ours: dropped.
  if (!webkit::VariantToList(webkit_user_message_get_parameters(user_message), message->GetArgumentList()))
    return;
  handler->OnProcessMessageReceived(browser, browser->GetMainFrame(), ProcessId::kBrowser, message);
}

// The view's answer on a message's reply. Nothing comes back when the view
// did not answer (WebKit then reports an error) or the page has gone.
void OnBrowserReply(GObject* source, GAsyncResult* result, gpointer) {
  WebKitWebPage* page = WEBKIT_WEB_PAGE(source);
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(page, result, &error);
  if (!reply) {
    g_clear_error(&error);
    return;
  }
  DeliverFromBrowser(page, reply);
  g_object_unref(reply);
}

void RenderFrame::SendProcessMessage(ProcessId target, RefPtr<ProcessMessage> message) {
  auto browser = FindBrowser(page_id_);
  if (target != ProcessId::kBrowser || !message || !browser || !browser->page())
    return;
  KeepFreeEngineMemoryLonger();
  WebKitUserMessage* user_message = webkit_user_message_new(U8(message->GetName()).c_str(),
                                                            webkit::ListToVariant(*message->GetArgumentList()));
  // Always with a reply: the browser may answer on it (ProcessMessageReply)
  // instead of with a message of its own; a message nobody answers costs
  // WebKit's empty reply.
  webkit_web_page_send_message_to_view(browser->page(), user_message, nullptr, OnBrowserReply, nullptr);
}

// The engine runtime inside a web process. It does real work only for tasks and thread checks on
// the render thread; the requests for browsers, windows, cookies and start-up are answered with
// false, null, -1 or nothing.
class RenderRuntime : public Runtime {
 public:
  int ExecuteProcess(const MainArgs&, RefPtr<App>) override { return -1; }
  bool Initialize(const MainArgs&, const Settings&, RefPtr<App>) override { return false; }
  void Shutdown() override {}
  bool PostTask(ThreadId thread, Closure task) override { return PostDelayedTask(thread, std::move(task), 0); }
  // Queues the task on GLib's default main context. False means it was not queued, because the
  // thread is another one or the task is empty. A negative delay counts as zero, so -5 runs as
  // soon as the loop gets to it.
  bool PostDelayedTask(ThreadId thread, Closure task, int64_t delay_ms) override {
    if (thread != ThreadId::kRenderer || !task)
      return false;
    // Returning G_SOURCE_REMOVE makes the timer fire once.
    auto run = +[](gpointer data) -> gboolean {
      (*static_cast<Closure*>(data))();
      return G_SOURCE_REMOVE;
    };
    // GLib calls this when the source is destroyed, whether or not the task ran, so the heap copy
    // of the closure is freed exactly once and run must not delete it.
    auto drop = +[](gpointer data) { delete static_cast<Closure*>(data); };
    g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay_ms > 0 ? delay_ms : 0), run,
                       new Closure(std::move(task)), drop);
    return true;
  }
  bool CurrentlyOn(ThreadId thread) override {
    return thread == ThreadId::kRenderer && std::this_thread::get_id() == render_thread_;
  }
  bool CreateBrowser(const WindowInfo&, RefPtr<Client>, const String&, const BrowserSettings&,
                     RefPtr<RequestContext>) override {
    return false;
  }
  RefPtr<RequestContext> GetGlobalRequestContext() override { return nullptr; }
  RefPtr<CookieManager> GetGlobalCookieManager() override { return nullptr; }
  bool IsWindow(WindowHandle) override { return false; }
  bool GetRootWindowRect(WindowHandle, Rect*) override { return false; }
  bool GetClientRect(WindowHandle, Rect*) override { return false; }
  bool ClientToScreen(WindowHandle, Point*) override { return false; }
  void SetWindowCursor(WindowHandle, CursorHandle, CursorType) override {}

 private:
  // Taken at construction, so the runtime has to be created first on the render thread;
  // InitializeExtension does so through TheRuntime.
  std::thread::id render_thread_ = std::this_thread::get_id();
};

// Holds null until InitializeExtension has created the application.
RefPtr<App>& TheApp() {
  static auto* app = new RefPtr<App>();
  return *app;
}

// Null when there is no application or it has no render-process handler, so callers check the
// result before each use.
RenderProcessHandler* Handler() { return TheApp() ? TheApp()->GetRenderProcessHandler() : nullptr; }

// The focus watcher's report: the page's process application hears of it.
void ReportFocus(uint64_t page_id, int64_t frame_id, RefPtr<DOMNode> node) {
  auto browser = FindBrowser(page_id);
  RenderProcessHandler* handler = Handler();
  if (!browser || !handler)
    return;
  // GetFrame does not create records, so the handler gets a null frame if this one has no record
  // in the page world yet.
  handler->OnFocusedNodeChanged(browser, browser->GetFrame(frame_id), std::move(node));
}

void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  auto browser = FindBrowser(webkit_web_page_get_id(page));
  RenderProcessHandler* handler = Handler();
  if (!browser)
    return;
  if (world == FocusWorld()) {
    InstallFocusWatcher(frame, browser->page_id(), ReportFocus);
    return;
  }
  if (world == NavigationWorld()) {
    if (webkit_frame_is_main_frame(frame))
      InstallNavigationWatcher(page, frame);
    return;
  }
  if (world != webkit_script_world_get_default())
    return;
  CheckIsolated(frame);
  if (webkit_frame_is_main_frame(frame))
    InstallPopupWatcher(page, frame);
  auto render_frame = browser->FrameFor(frame);
  const int64_t id = render_frame->GetIdentifier();
  // The frame's previous document goes with its script context; while that is
  // reported, the frame still answers with the context that is going.
  if (auto old = browser->contexts.find(id); old != browser->contexts.end()) {
    RefPtr<V8Context> released = old->second;
    if (handler)
      handler->OnContextReleased(browser, render_frame, released);
    static_cast<RenderContext*>(released.get())->Release();
    browser->contexts.erase(id);
  }
  JSGlobalContextRef js = GlobalContextOf(frame);
  if (!js)
    return;
  auto context = std::make_shared<RenderContext>(js, browser->page_id(), render_frame);
  browser->contexts[id] = context;
  // Extensions come before any script of the page.
  InstallExtensions(js);
  if (handler)
    handler->OnContextCreated(browser, render_frame, context);
}

gboolean OnUserMessage(WebKitWebPage* page, WebKitUserMessage* user_message, gpointer) {
  auto browser = FindBrowser(webkit_web_page_get_id(page));
  RenderProcessHandler* handler = Handler();
  const char* name = webkit_user_message_get_name(user_message);
  // The engine's own round-trip probes.
  if (HandleEchoProbe(page, user_message))
    return TRUE;
  if (webkit::IsMessage(name, webkit::kHoldNavigationsMessage)) {
    GVariant* parameters = webkit_user_message_get_parameters(user_message);
    if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) {
      const char* text = nullptr;
      g_variant_get(parameters, "(&s)", &text);
      SetHeldText(webkit_web_page_get_id(page), text ? text : "");
    }
    return TRUE;
  }
  if (!browser || !handler || !name)
    return FALSE;
  DeliverFromBrowser(page, user_message);
  return TRUE;
}

// Tells the view the main frame's identifier after each document load.
void OnDocumentLoaded(WebKitWebPage* page, gpointer) {
  WebKitFrame* main = MainFrameOf(page);
  if (!main)
    return;
  webkit_web_page_send_message_to_view(
      page,
      webkit_user_message_new(webkit::kMainFrameMessage,
                              webkit::EncodeMainFrame(static_cast<int64_t>(webkit_frame_get_id(main)))),
      nullptr, nullptr, nullptr);
}

// The page object is already being destroyed, so the callback receives the page identifier packed
// into the pointer and finds the browser by it.
void OnPageGone(gpointer data, GObject*) {
  const uint64_t page_id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(data));
  auto browser = FindBrowser(page_id);
  if (!browser)
    return;
  // Cleared before any handler runs, so a handler that tries to reach the page or send a message
  // meets null instead of a dying object.
  browser->PageGone();
  ForgetHeldText(page_id);
  RenderProcessHandler* handler = Handler();
  // All contexts are reported before any is marked released, so while hearing of one frame the
  // handler can still use the contexts of the others.
  for (auto& [id, context] : browser->contexts) {
    if (handler)
      handler->OnContextReleased(browser, browser->GetFrame(id), context);
  }
  for (auto& [id, context] : browser->contexts)
    static_cast<RenderContext*>(context.get())->Release();
  browser->contexts.clear();
  if (handler)
    handler->OnBrowserDestroyed(browser);
  // Erased last: contexts and frames find their browser through this map, and the handlers above
  // may ask for it. The local pointer keeps the browser alive until this function returns.
  Browsers().erase(page_id);
}

// The browser enters the map before the signals are connected and the handler is called, since
// those callbacks find it by page identifier.
void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  auto browser = std::make_shared<RenderBrowser>(page);
  Browsers()[browser->page_id()] = browser;
  // The identifier travels as the pointer value itself, so page 7 is passed as the address 7 and
  // turned back into 7 in OnPageGone; nothing is allocated that would need freeing.
  g_object_weak_ref(G_OBJECT(page), OnPageGone, reinterpret_cast<gpointer>(static_cast<uintptr_t>(browser->page_id())));
  g_signal_connect(page, "user-message-received", G_CALLBACK(OnUserMessage), nullptr);
  g_signal_connect(page, "document-loaded", G_CALLBACK(OnDocumentLoaded), nullptr);
  WatchRequests(page);
  if (RenderProcessHandler* handler = Handler())
    handler->OnBrowserCreated(browser);
}

}  // namespace

// One runtime per process, created on the first call and never destroyed.
RenderRuntime* TheRuntime() {
  static auto* runtime = new RenderRuntime();
  return runtime;
}

void InitializeExtension(WebKitWebExtension* extension, GVariant* init_data) {
  gboolean software_gl = FALSE;
  if (init_data && g_variant_is_of_type(init_data, G_VARIANT_TYPE(engine::webkit::kExtensionStartData)))
    g_variant_get_child(init_data, 3, "b", &software_gl);
  if (software_gl)
    PreloadRasterizerCompiler();
  ReadHeldTexts(init_data);
  StartSharedMemory(init_data);
  KeepBridgeMessagesInHeap();
  SetRuntime(TheRuntime());
  InstallScriptEngine(FindContext);
  TheApp() = CreateRenderProcessApp();
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(OnWindowObjectCleared),
                   nullptr);
  g_signal_connect(FocusWorld(), "window-object-cleared", G_CALLBACK(OnWindowObjectCleared), nullptr);
  g_signal_connect(NavigationWorld(), "window-object-cleared", G_CALLBACK(OnWindowObjectCleared), nullptr);
  if (RenderProcessHandler* handler = Handler()) {
    handler->OnRenderThreadCreated();
    handler->OnWebKitInitialized();
  }
}

}  // namespace engine::render

namespace engine {

// Gives GetRuntime the same object that InitializeExtension sets, so both paths lead to one
// runtime.
Runtime* CreateDefaultRuntime() { return render::TheRuntime(); }

}  // namespace engine

// WebKitGTK finds this entry point by its exact name when it loads the module, so it needs C
// linkage and default visibility.
extern "C" __attribute__((visibility("default"))) void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, GVariant* init_data) {
  engine::render::InitializeExtension(extension, init_data);
}
