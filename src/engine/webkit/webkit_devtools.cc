// The developer tools of a browser: WebKit's inspector in a top-level window
// of ours, sized and titled as ShowDevTools asked, and a browser of its own
// towards the client that asked for it, so that the client hears of its
// creation and its close like of any browser.

#include <atomic>
#include <string>

#include "base/string_util.h"
#include "engine/null_browser.h"
#include "engine/runtime.h"
#include "engine/webkit/webkit_browser.h"

namespace engine::webkit {

// The developer tools as a browser: it has no page of ours, only a window.
class DevToolsBrowser : public NullBrowser {
 public:
  DevToolsBrowser(std::weak_ptr<WebKitBrowser> inspected, RefPtr<Client> client, GtkWidget* window,
                  RefPtr<RequestContext> request_context)
      : inspected_(std::move(inspected)),
        client_(std::move(client)),
        request_context_(std::move(request_context)),
        window_(window),
        id_(NextId()) {}

  // Browser
  int GetIdentifier() const override { return id_; }

  // BrowserHost
  RefPtr<Client> GetClient() override { return client_; }
  RefPtr<RequestContext> GetRequestContext() override { return request_context_; }
  WindowHandle GetWindowHandle() override { return closed_ ? nullptr : window_; }
  void CloseBrowser(bool) override {
    if (auto inspected = inspected_.lock())
      inspected->CloseDevTools();
  }
  void SetFocus(bool focus) override {
    if (focus && !closed_ && window_)
      gtk_window_present(GTK_WINDOW(window_));
  }

  void ReportCreated() {
    std::weak_ptr<NullBrowser> weak = weak_from_this();
    PostTask(ThreadId::kUI, [weak] {
      auto self = std::static_pointer_cast<DevToolsBrowser>(weak.lock());
      if (!self || self->closed_ || !self->client_)
        return;
      self->created_ = true;
      if (auto* handler = self->client_->GetLifeSpanHandler())
        handler->OnAfterCreated(self);
    });
  }
  void ReportClosed() {
    if (closed_)
      return;
    closed_ = true;
    window_ = nullptr;
    // A close before the creation was reported is not reported either.
    if (!created_ || !client_)
      return;
    if (auto* handler = client_->GetLifeSpanHandler())
      handler->OnBeforeClose(shared_from_this());
  }

 private:
  // Identifiers apart from page identifiers, which count up from 1.
  static int NextId() {
    static std::atomic<int> next{1 << 30};
    return next++;
  }

  std::weak_ptr<WebKitBrowser> inspected_;
  RefPtr<Client> client_;
  RefPtr<RequestContext> request_context_;
  GtkWidget* window_;
  int id_;
  bool created_ = false;
  bool closed_ = false;
};

namespace {

constexpr int kDefaultWidth = 900;
constexpr int kDefaultHeight = 700;

gboolean OnDevToolsDelete(GtkWidget*, GdkEvent*, gpointer inspector) {
  // The close box closes the inspector; its "closed" takes the window down.
  webkit_web_inspector_close(WEBKIT_WEB_INSPECTOR(inspector));
  return TRUE;
}

}  // namespace

bool WebKitBrowser::OpenDevToolsWindow() {
  if (!view_)
    return false;
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_.get());
  GtkWidget* inspector_view = GTK_WIDGET(webkit_web_inspector_get_web_view(inspector));
  if (!inspector_view)
    return false;
  if (devtools_window_) {
    gtk_window_present(GTK_WINDOW(devtools_window_));
    return true;
  }
  const int width = devtools_info_.bounds.width > 0 ? devtools_info_.bounds.width : kDefaultWidth;
  const int height = devtools_info_.bounds.height > 0 ? devtools_info_.bounds.height : kDefaultHeight;
  const std::string title =
      devtools_info_.window_name.empty() ? std::string("cef_devtools") : base::UTF16ToUTF8(devtools_info_.window_name);
  devtools_window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(devtools_window_), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(devtools_window_), width, height);
  if (GtkWidget* old_parent = gtk_widget_get_parent(inspector_view))
    gtk_container_remove(GTK_CONTAINER(old_parent), inspector_view);
  gtk_container_add(GTK_CONTAINER(devtools_window_), inspector_view);
  g_signal_connect(devtools_window_, "delete-event", G_CALLBACK(OnDevToolsDelete), inspector);
  gtk_widget_show_all(devtools_window_);
  devtools_browser_ = std::make_shared<DevToolsBrowser>(weak_from_this(), devtools_client_, devtools_window_,
                                                        environment_.request_context);
  devtools_browser_->ReportCreated();
  return true;
}

void WebKitBrowser::CloseDevToolsWindow() {
  if (devtools_browser_)
    std::exchange(devtools_browser_, nullptr)->ReportClosed();
  if (devtools_window_)
    gtk_widget_destroy(std::exchange(devtools_window_, nullptr));
}

void WebKitBrowser::ShowDevTools(const WindowInfo& window_info, RefPtr<Client> client, const BrowserSettings&,
                                 const Point&) {
  if (!view_ || !environment_.developer_tools)
    return;
  // The inspector opens in a top-level window of ours (OpenDevToolsWindow),
  // sized and titled as asked.
  devtools_info_ = window_info;
  devtools_client_ = std::move(client);
  webkit_web_inspector_show(webkit_web_view_get_inspector(view_.get()));
  devtools_shown_ = true;
}

void WebKitBrowser::CloseDevTools() {
  if (!view_ || !devtools_shown_)
    return;
  webkit_web_inspector_close(webkit_web_view_get_inspector(view_.get()));
  devtools_shown_ = false;
}

void WebKitBrowser::OnInspectorClosed(WebKitWebInspector*, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  self->devtools_shown_ = false;
  self->CloseDevToolsWindow();
}

gboolean WebKitBrowser::OnInspectorOpenWindow(WebKitWebInspector*, gpointer data) {
  return static_cast<WebKitBrowser*>(data)->OpenDevToolsWindow() ? TRUE : FALSE;
}

}  // namespace engine::webkit
