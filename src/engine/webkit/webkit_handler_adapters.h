#pragma once
// The engine's handler objects on WebKit's own: script dialogs, context-menu
// parameters and models, the file chooser and drag data, as the view's
// signals hand them to the client's handlers.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <vector>

#include "engine/client.h"
#include "engine/webkit/gobject_ptr.h"

namespace engine::webkit {

// Answers a script dialog. While the signal runs the answer is set in place;
// once the handler has taken the dialog over (Adopt), answering closes it,
// and a dialog never answered is dismissed.
class ScriptDialogCallback : public JSDialogCallback {
 public:
  explicit ScriptDialogCallback(WebKitScriptDialog* dialog) : dialog_(webkit_script_dialog_ref(dialog)) {}
  ~ScriptDialogCallback() override {
    if (adopted_ && !answered_)
      Continue(false, String());
    webkit_script_dialog_unref(dialog_);
  }
  void Adopt() { adopted_ = true; }
  void Continue(bool success, const String& user_input) override;

 private:
  WebKitScriptDialog* dialog_;
  bool adopted_ = false;
  bool answered_ = false;
};

// What a context menu was opened on.
class HitTestParams : public ContextMenuParams {
 public:
  HitTestParams(WebKitHitTestResult* hit, const String& page_url, int x, int y);
  int GetXCoord() const override { return x_; }
  int GetYCoord() const override { return y_; }
  int GetTypeFlags() const override { return flags_; }
  String GetLinkUrl() const override { return link_url_; }
  String GetPageUrl() const override { return page_url_; }
  String GetSelectionText() const override { return String(); }
  bool IsEditable() const override { return (flags_ & kContextMenuTypeEditable) != 0; }

 private:
  int x_, y_;
  int flags_ = 0;
  String page_url_;
  String link_url_;
};

// The view's context menu; commands added here reach the client's
// ContextMenuHandler when chosen.
class ViewMenuModel : public MenuModel {
 public:
  ViewMenuModel(WebKitContextMenu* menu, std::weak_ptr<Browser> browser, RefPtr<ContextMenuParams> params)
      : menu_(menu), browser_(std::move(browser)), params_(std::move(params)) {}
  size_t GetCount() const override { return menu_ ? webkit_context_menu_get_n_items(menu_) : 0; }
  bool Clear() override {
    if (!menu_)
      return false;
    webkit_context_menu_remove_all(menu_);
    return true;
  }
  bool RemoveAt(size_t index) override {
    WebKitContextMenuItem* item = menu_ ? webkit_context_menu_get_item_at_position(menu_, index) : nullptr;
    if (!item)
      return false;
    webkit_context_menu_remove(menu_, item);
    return true;
  }
  String GetLabelAt(size_t index) const override;
  bool AddItem(int command_id, const String& label) override;
  bool AddSeparator() override {
    if (!menu_)
      return false;
    webkit_context_menu_append(menu_, webkit_context_menu_item_new_separator());
    return true;
  }

 private:
  WebKitContextMenu* menu_;
  std::weak_ptr<Browser> browser_;
  RefPtr<ContextMenuParams> params_;
};

// Answers a file chooser the handler took over; unanswered, it is cancelled.
class FileChooserCallback : public FileDialogCallback {
 public:
  explicit FileChooserCallback(WebKitFileChooserRequest* request)
      : request_(GObjectPtr<WebKitFileChooserRequest>::Ref(request)) {}
  ~FileChooserCallback() override { Cancel(); }
  void Continue(int, const std::vector<String>& file_paths) override;
  void Cancel() override {
    if (!request_)
      return;
    webkit_file_chooser_request_cancel(request_.get());
    request_.reset();
  }

 private:
  GObjectPtr<WebKitFileChooserRequest> request_;
};

// What is dragged over the view, by its targets.
class ViewDragData : public DragData {
 public:
  explicit ViewDragData(GdkDragContext* context);
  bool IsLink() const override { return is_link_; }
  bool IsFile() const override { return is_file_ && !is_link_; }
  String GetLinkURL() const override { return String(); }

 private:
  bool is_link_ = false;
  bool is_file_ = false;
};

}  // namespace engine::webkit
