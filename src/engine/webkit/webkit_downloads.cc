// Downloads a page starts, as the client's DownloadItem and callbacks.

#include <string>

#include "base/string_util.h"
#include "engine/webkit/webkit_browser.h"

namespace engine::webkit {

using base::U16;
using base::U8;

namespace {

// Sizes, URL and path are read from WebKit at each call, while the end of the download is known
// only from the flags that HandleDownload's signal handlers set. One item serves all callbacks of
// a download, so its identifier stays the same.
class ViewDownloadItem : public DownloadItem {
 public:
  explicit ViewDownloadItem(WebKitDownload* download) : download_(GObjectPtr<WebKitDownload>::Ref(download)) {
    static uint32_t next_id = 1;
    id_ = next_id++;
  }
  bool IsValid() const override { return download_.get() != nullptr; }
  bool IsInProgress() const override { return !finished_ && !canceled_; }
  // WebKit emits "finished" after "failed" too, so a failed download ends up with both flags. The
  // cancelled flag wins: such a download is neither in progress nor complete.
  bool IsComplete() const override { return finished_ && !canceled_; }
  bool IsCanceled() const override { return canceled_; }
  int GetPercentComplete() const override {
    // The estimate runs from 0 to 1 and the cast drops the fraction, so 0.567 becomes 56.
    return static_cast<int>(webkit_download_get_estimated_progress(download_.get()) * 100);
  }
  int64_t GetReceivedBytes() const override {
    return static_cast<int64_t>(webkit_download_get_received_data_length(download_.get()));
  }
  int64_t GetTotalBytes() const override {
    WebKitURIResponse* response = webkit_download_get_response(download_.get());
    return response ? static_cast<int64_t>(webkit_uri_response_get_content_length(response)) : 0;
  }
  uint32_t GetId() const override { return id_; }
  String GetURL() const override {
    WebKitURIRequest* request = webkit_download_get_request(download_.get());
    return request ? U16(webkit_uri_request_get_uri(request)) : String();
  }
  String GetSuggestedFileName() const override { return suggested_; }
  String GetFullPath() const override {
    const char* destination = webkit_download_get_destination(download_.get());
    if (!destination)
      return String();
    gchar* path = g_filename_from_uri(destination, nullptr, nullptr);
    String result = U16(path ? path : destination);
    g_free(path);
    return result;
  }
  WebKitDownload* download() const { return download_.get(); }
  void set_suggested(const String& name) { suggested_ = name; }
  void set_finished() { finished_ = true; }
  void set_canceled() { canceled_ = true; }

 private:
  GObjectPtr<WebKitDownload> download_;
  uint32_t id_ = 0;
  String suggested_;
  bool finished_ = false;
  bool canceled_ = false;
};

// Starts the download where the handler says; never continued, it is cancelled.
class DownloadStartCallback : public BeforeDownloadCallback {
 public:
  explicit DownloadStartCallback(RefPtr<ViewDownloadItem> item) : item_(std::move(item)) {}
  ~DownloadStartCallback() override {
    if (continued_)
      return;
    // Cancelled from a task: the download is still inside its signal here.
    WebKitDownload* download = static_cast<WebKitDownload*>(g_object_ref(item_->download()));
    // The reference taken above keeps the download alive until this idle callback has run, since
    // the item may be gone by then.
    g_idle_add(
        +[](gpointer data) -> gboolean {
          webkit_download_cancel(static_cast<WebKitDownload*>(data));
          g_object_unref(data);
          return G_SOURCE_REMOVE;
        },
        download);
  }
  void Continue(const String& download_path, bool) override {
    // An empty path leaves continued_ unset, so the destructor still cancels. After the first
    // accepted call, later ones change nothing.
    if (continued_ || download_path.empty())
      return;
    continued_ = true;
    std::string path = U8(download_path);
    gchar* uri = g_str_has_prefix(path.c_str(), "file://") ? g_strdup(path.c_str())
                                                            : g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri)
      webkit_download_set_destination(item_->download(), uri);
    g_free(uri);
  }

 private:
  RefPtr<ViewDownloadItem> item_;
  bool continued_ = false;
};

class DownloadControl : public DownloadItemCallback {
 public:
  explicit DownloadControl(RefPtr<ViewDownloadItem> item) : item_(std::move(item)) {}
  // WebKit answers with "failed" and then "finished", so the item is marked by those handlers and
  // not here.
  void Cancel() override { webkit_download_cancel(item_->download()); }
  // WebKitGTK downloads cannot pause.
  void Pause() override {}
  void Resume() override {}

 private:
  RefPtr<ViewDownloadItem> item_;
};

// What the signal handlers need, kept on the download. The browser is held weakly so that a
// running download does not keep it alive.
struct DownloadState {
  std::weak_ptr<WebKitBrowser> browser;
  RefPtr<ViewDownloadItem> item;
};

}  // namespace

// The client first gets the item through OnBeforeDownload, then through OnDownloadUpdated at each
// "received-data" and once more at "finished". The handlers look the state up by its key on the
// download, so it is attached before they are connected.
void WebKitBrowser::HandleDownload(WebKitDownload* download) {
  auto* state = new DownloadState{weak_from_this(), std::make_shared<ViewDownloadItem>(download)};
  g_object_set_data_full(G_OBJECT(download), "engine-download", state,
                         [](gpointer data) { delete static_cast<DownloadState*>(data); });
  g_signal_connect(download, "decide-destination",
                   G_CALLBACK(+[](WebKitDownload* d, gchar* suggested, gpointer) -> gboolean {
                     auto* s = static_cast<DownloadState*>(g_object_get_data(G_OBJECT(d), "engine-download"));
                     auto browser = s ? s->browser.lock() : nullptr;
                     if (!s)
                       return FALSE;
                     s->item->set_suggested(U16(suggested));
                     // Unless the handler keeps a reference, this is the only one. With no handler
                     // or a closed browser it is therefore dropped on return, which cancels the
                     // download.
                     auto callback = std::make_shared<DownloadStartCallback>(s->item);
                     DownloadHandler* handler = browser ? browser->GetClient()->GetDownloadHandler() : nullptr;
                     if (handler && !browser->closed())
                       handler->OnBeforeDownload(browser, s->item, U16(suggested), callback);
                     // Not continued by anyone: the callback cancels the download.
                     return TRUE;
                   }),
                   nullptr);
  // A lambda without captures, turned into a plain function pointer so that it can travel as user
  // data to both signals below. Without a state the browser and then the handler stay null, so s
  // is not dereferenced.
  auto updated = +[](WebKitDownload* d, gpointer) {
    auto* s = static_cast<DownloadState*>(g_object_get_data(G_OBJECT(d), "engine-download"));
    auto browser = s ? s->browser.lock() : nullptr;
    DownloadHandler* handler = browser ? browser->GetClient()->GetDownloadHandler() : nullptr;
    if (handler && !browser->closed())
      handler->OnDownloadUpdated(browser, s->item, std::make_shared<DownloadControl>(s->item));
  };
  g_signal_connect(download, "received-data", G_CALLBACK(+[](WebKitDownload* d, guint64, gpointer data) {
                     reinterpret_cast<void (*)(WebKitDownload*, gpointer)>(data)(d, nullptr);
                   }),
                   reinterpret_cast<gpointer>(updated));
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer data) {
                     auto* s = static_cast<DownloadState*>(g_object_get_data(G_OBJECT(d), "engine-download"));
                     // Marked before the update, so that the last OnDownloadUpdated already shows
                     // the item as ended.
                     if (s)
                       s->item->set_finished();
                     reinterpret_cast<void (*)(WebKitDownload*, gpointer)>(data)(d, nullptr);
                   }),
                   reinterpret_cast<gpointer>(updated));
  // Errors and cancels alike read as cancelled. The client is not called here because the
  // "finished" that follows reports it.
  g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload* d, GError*, gpointer) {
                     auto* s = static_cast<DownloadState*>(g_object_get_data(G_OBJECT(d), "engine-download"));
                     if (s)
                       s->item->set_canceled();
                   }),
                   nullptr);
}

}  // namespace engine::webkit
