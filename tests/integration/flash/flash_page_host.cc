// Shows one page in a browser the way the client's windows do: the client's
// start-up (switches, engine folder and plug-in folder beside the executable),
// a GTK window at the screen's top-left corner, and the plug-in preference set
// on the first navigation as the login window sets it. Reports on standard
// output, one line each: "load end STATUS" for the main frame, "title TEXT".
//
//   flash_page_host URL [--block-plugins] [--seconds N]
//
// Ends after N seconds (default 90) or on SIGTERM; exit code 0.
#include <gtk/gtk.h>
#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/file_util.h"
#include "base/message_loop.h"
#include "base/string_util.h"
#include "base/thread_manager.h"
#include "browser/runtime/browser_handler.h"
#include "browser/runtime/cef_manager.h"
#include "engine/runtime.h"

namespace {

using engine::RefPtr;
using engine::String;

// Runs a GTK message loop around a single browser and turns the browser's callbacks into lines of
// text. main starts the engine, builds the window, and gives a handler both the container widget
// and a delegate; the engine's events then reach the delegate through that handler while the loop
// runs. A timer and a signal source share one callback that ends the loop. After that the order
// matters: browsers are closed while events are still pumped, the delegate is detached, the window
// is destroyed, and the engine stops last.
constexpr int kWidth = 680;
constexpr int kHeight = 300;

// Flushes after each line because stdout is fully buffered when it goes to a pipe or file; without
// it a reader would see nothing until the buffer filled or the process ended.
void Report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Passive receiver of browser events: it reports some of them and ignores the others. Its only
// state is the pair of plug-in flags used by OnBeforeBrowse.
class HostDelegate : public comp::BrowserHandler::HandlerDelegate {
 public:
  explicit HostDelegate(bool allow_plugins) : allow_plugins_(allow_plugins) {}
  void OnPaint(RefPtr<engine::Browser>, engine::PaintElementType, const std::vector<engine::Rect>&, const void*, int,
               int) override {}
  void OnPopupShow(RefPtr<engine::Browser>, bool) override {}
  void OnPopupSize(RefPtr<engine::Browser>, const engine::Rect&) override {}
  void UpdateViewPosition() override {}
  void OnBeforeContextMenu(RefPtr<engine::Browser>, RefPtr<engine::Frame>, RefPtr<engine::ContextMenuParams>,
                           RefPtr<engine::MenuModel>) override {}
  bool OnContextMenuCommand(RefPtr<engine::Browser>, RefPtr<engine::Frame>, RefPtr<engine::ContextMenuParams>, int,
                            uint32_t) override {
    return false;
  }
  void OnAddressChange(RefPtr<engine::Browser>, RefPtr<engine::Frame>, const String&) override {}
  void OnTitleChange(RefPtr<engine::Browser>, const String& title) override {
    Report("title " + base::UTF16ToUTF8(title));
  }
  void OnLoadingStateChange(RefPtr<engine::Browser>, bool, bool, bool) override {}
  void OnLoadStart(RefPtr<engine::Browser>, RefPtr<engine::Frame>) override {}
  void OnLoadEnd(RefPtr<engine::Browser>, RefPtr<engine::Frame> frame, int status) override {
    // Sub-frames finish loading too, so without this test a page with iframes would print several
    // load end lines.
    if (frame && frame->IsMain())
      Report("load end " + std::to_string(status));
  }
  // Unlike OnLoadEnd this does not look at the frame, so a failing sub-frame also prints the line,
  // and the error code is not included.
  void OnLoadError(RefPtr<engine::Browser>, RefPtr<engine::Frame>, engine::ErrorCode, const String&,
                   const String&) override {
    Report("load error");
  }
  bool OnBeforePopup(RefPtr<engine::Browser>, RefPtr<engine::Frame>, const String&, const String&,
                     engine::WindowOpenDisposition, bool, const engine::PopupFeatures&, engine::WindowInfo&,
                     RefPtr<engine::Client>&, engine::BrowserSettings&, bool*) override {
    return true;
  }
  void OnAfterCreated(RefPtr<engine::Browser>) override {}
  void OnBeforeClose(RefPtr<engine::Browser>) override {}
  // As the login window: the plug-in content setting is applied on the first navigation.
  bool OnBeforeBrowse(RefPtr<engine::Browser> browser, RefPtr<engine::Frame>, RefPtr<engine::Request>,
                      bool) override {
    // Runs on navigation because the request context is reached through the browser's host, which
    // must exist first. With --block-plugins the preference is left untouched.
    if (allow_plugins_ && !plugins_allowed_ && browser && browser->GetHost()) {
      auto value = engine::Value::Create();
      value->SetInt(1);
      String error;
      // The result is kept as the flag: success makes later navigations skip this block, while a
      // failure leaves it false and the next navigation tries again. The error text is not
      // reported.
      plugins_allowed_ = browser->GetHost()->GetRequestContext()->SetPreference(
          u"profile.default_content_setting_values.plugins", value, &error);
    }
    return false;
  }
  void OnProtocolExecution(RefPtr<engine::Browser>, const String&, bool&) override {}
  engine::ReturnValue OnBeforeResourceLoad(RefPtr<engine::Browser>, RefPtr<engine::Frame>, RefPtr<engine::Request>,
                                           RefPtr<engine::RequestCallback>) override {
    return engine::ReturnValue::kContinue;
  }
  void OnRenderProcessTerminated(RefPtr<engine::Browser>, engine::TerminationStatus) override {
    Report("render process terminated");
  }
  void OnBeforeDownload(RefPtr<engine::Browser>, RefPtr<engine::DownloadItem>, const String&,
                        RefPtr<engine::BeforeDownloadCallback>) override {}
  void OnDownloadUpdated(RefPtr<engine::Browser>, RefPtr<engine::DownloadItem>,
                         RefPtr<engine::DownloadItemCallback>) override {}
  bool OnFileDialog(RefPtr<engine::Browser>, engine::FileDialogMode, const String&, const String&,
                    const std::vector<String>&, int, RefPtr<engine::FileDialogCallback>) override {
    return false;
  }
  bool OnCallCppFunction(const String&, std::string, int, RefPtr<engine::Browser>,
                         RefPtr<engine::ProcessMessageReply>) override {
    return false;
  }
  bool OnExecuteCppCallback(int, const String&) override { return false; }

 private:
  bool allow_plugins_;
  bool plugins_allowed_ = false;
};

// Serves both the timer and SIGTERM. GLib calls it from the main loop, not in signal context, so
// posting a quit message is allowed here. G_SOURCE_REMOVE makes each source fire once.
gboolean Quit(gpointer) {
  base::PostQuitMessage(0);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  std::string url;
  bool allow_plugins = true;
  int seconds = 90;
  // Anything that is not a recognised option becomes the URL, and the last one wins. With "a.html
  // --seconds 20" the ++i consumes "20", so url stays "a.html" and seconds is 20.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--block-plugins") == 0)
      allow_plugins = false;
    else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
      seconds = std::atoi(argv[++i]);
    else
      url = argv[i];
  }
  auto* manager = comp::CefManager::Instance();
  manager->PrepareRuntimePath();
  engine::Settings settings;
  // A false result leaves main before any loop or window exists, and StopEngine is not called on
  // this path.
  if (!manager->StartEngine(base::GetExecutableDirectory() + u"cef_temp/", settings, false))
    return 0;
  {
    // The enclosing block limits the loop's lifetime, so it is destroyed before StopEngine runs.
    base::MessageLoop loop(base::MessageLoop::Type::kUI);
    base::ThreadManager::RegisterThread(base::kThreadUI);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window), fixed);
    // Showing the window realizes the widgets before the container is passed on as the browser's
    // parent.
    gtk_widget_show_all(window);

    // Lives on the stack and is handed over as a plain pointer, so it must be detached from the
    // handler before this block ends.
    HostDelegate delegate(allow_plugins);
    auto handler = std::make_shared<comp::BrowserHandler>();
    handler->AttachHostWindow(fixed);
    handler->AttachDelegate(&delegate);
    engine::WindowInfo info;
    info.SetAsChild(fixed, {0, 0, kWidth, kHeight});
    // A failed creation is only reported; the loop still runs until the timer or SIGTERM ends it.
    if (!engine::BrowserHost::CreateBrowser(info, handler, base::UTF8ToUTF16(url), {}, nullptr))
      Report("no browser");
    g_unix_signal_add(SIGTERM, Quit, nullptr);
    g_timeout_add_seconds(static_cast<guint>(seconds), Quit, nullptr);
    loop.Run();
    // Run has returned by now, so closing needs the GLib context pumped by hand until the open
    // browser count drops to zero. The limit is 5 * 1,000,000 microseconds, five seconds, and is
    // checked between iterations; TRUE makes each iteration wait for an event instead of spinning.
    if (handler->CurrentBrowser()) {
      handler->CloseAllBrowser();
      const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
      while (manager->open_browser_count > 0 && g_get_monotonic_time() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    }
    // Events arriving from here on, including during window destruction, must not reach the
    // delegate, which is about to go out of scope.
    handler->AttachDelegate(nullptr);
    gtk_widget_destroy(window);
    base::ThreadManager::UnregisterThread();
  }
  manager->StopEngine();
  return 0;
}
