/*
 * Carries the client's answers to WebKit's dialogs and file choosers, and turns hit tests and drag
 * targets into the flags the client reads. Dialog and chooser callbacks take one answer and ignore
 * later ones. A menu command takes a longer way: AddItem stores it on an action, and choosing the
 * item looks it up there and calls the client's handler, if the browser still lives.
 */
#include "engine/webkit/webkit_handler_adapters.h"

#include <cstring>
#include <string>

#include "base/string_util.h"

namespace engine::webkit {

using base::U16;
using base::U8;

namespace {

// A context-menu command, kept on its action.
struct MenuCommand {
  std::weak_ptr<Browser> browser;
  RefPtr<ContextMenuParams> params;
  int command_id;
};

}  // namespace

void ScriptDialogCallback::Continue(bool success, const String& user_input) {
  if (answered_)
    return;
  answered_ = true;
  switch (webkit_script_dialog_get_dialog_type(dialog_)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog_, success);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // A refused prompt sets no text, which differs from accepting it with an empty one.
      if (success)
        webkit_script_dialog_prompt_set_text(dialog_, U8(user_input).c_str());
      break;
    default:
      break;
  }
  // The answer has to be set before this, as closing completes the dialog. A dialog not adopted
  // ends with its signal instead.
  if (adopted_)
    webkit_script_dialog_close(dialog_);
}

HitTestParams::HitTestParams(WebKitHitTestResult* hit, const String& page_url, int x, int y)
    : x_(x), y_(y), page_url_(page_url) {
  if (!hit) {
    flags_ = kContextMenuTypePage;
    return;
  }
  const guint context = webkit_hit_test_result_get_context(hit);
  if (context & WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT)
    flags_ |= kContextMenuTypePage;
  // Flags add up: an image inside a link gets both the link and the media flag.
  if (context & WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK) {
    flags_ |= kContextMenuTypeLink;
    link_url_ = U16(webkit_hit_test_result_get_link_uri(hit));
  }
  if (context & (WEBKIT_HIT_TEST_RESULT_CONTEXT_IMAGE | WEBKIT_HIT_TEST_RESULT_CONTEXT_MEDIA))
    flags_ |= kContextMenuTypeMedia;
  if (context & WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION)
    flags_ |= kContextMenuTypeSelection;
  if (context & WEBKIT_HIT_TEST_RESULT_CONTEXT_EDITABLE)
    flags_ |= kContextMenuTypeEditable;
  // A hit that matches none of the tests above still counts as the page, so the flags are never 0.
  if (flags_ == 0)
    flags_ = kContextMenuTypePage;
}

bool ViewMenuModel::AddItem(int command_id, const String& label) {
  if (!menu_)
    return false;
  std::string name = "engine-command-" + std::to_string(command_id);
  GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
  auto* command = new MenuCommand{browser_, params_, command_id};
  // The action owns the command and deletes it when it is itself destroyed. The activation reads
  // it from there, so it does not need this model.
  g_object_set_data_full(G_OBJECT(action), "engine-command", command,
                         [](gpointer data) { delete static_cast<MenuCommand*>(data); });
  g_signal_connect(action, "activate", G_CALLBACK(+[](GSimpleAction* a, GVariant*, gpointer) {
                     auto* cmd = static_cast<MenuCommand*>(g_object_get_data(G_OBJECT(a), "engine-command"));
                     auto browser = cmd ? cmd->browser.lock() : nullptr;
                     // A closed browser's main frame is no longer valid.
                     auto frame = browser ? browser->GetMainFrame() : nullptr;
                     if (!frame || !frame->IsValid())
                       return;
                     if (auto* handler = browser->GetHost()->GetClient()->GetContextMenuHandler())
                       handler->OnContextMenuCommand(browser, frame, cmd->params,
                                                     cmd->command_id, 0);
                   }),
                   nullptr);
  webkit_context_menu_append(
      menu_, webkit_context_menu_item_new_from_gaction(G_ACTION(action), U8(label).c_str(), nullptr));
  // The menu item holds its own reference to the action, so the one from its creation is dropped.
  g_object_unref(action);
  return true;
}

String ViewMenuModel::GetLabelAt(size_t index) const {
  WebKitContextMenuItem* item = menu_ ? webkit_context_menu_get_item_at_position(menu_, index) : nullptr;
  // A position without an item, or an item without an action such as a separator, gives an empty
  // string.
  GAction* action = item ? webkit_context_menu_item_get_gaction(item) : nullptr;
  return action ? U16(g_action_get_name(action)) : String();
}

void FileChooserCallback::Continue(int, const std::vector<String>& file_paths) {
  if (!request_)
    return;
  std::vector<std::string> paths;
  for (const String& path : file_paths)
    paths.push_back(U8(path));
  // Filled only once paths is complete: these pointers lead into its strings, and a growing vector
  // could move them.
  std::vector<const gchar*> list;
  for (const std::string& path : paths)
    list.push_back(path.c_str());
  list.push_back(nullptr);
  webkit_file_chooser_request_select_files(request_.get(), list.data());
  // Marks the request as answered, so that the Cancel in the destructor does nothing.
  request_.reset();
}

ViewDragData::ViewDragData(GdkDragContext* context) {
  for (GList* l = gdk_drag_context_list_targets(context); l; l = l->next) {
    gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(l->data));
    // A drag may offer both targets; IsFile then yields to IsLink, so it counts as a link.
    if (name && std::strcmp(name, "text/uri-list") == 0)
      is_file_ = true;
    if (name && std::strcmp(name, "_NETSCAPE_URL") == 0)
      is_link_ = true;
    g_free(name);
  }
}

}  // namespace engine::webkit
