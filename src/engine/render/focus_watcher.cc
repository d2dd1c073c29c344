/*
 * Reports focus changes in a frame to native code, as a DOMNode or as null when focus leaves.
 * InstallFocusWatcher wraps a FocusTarget in a script function and passes it to the listener
 * script; each report then goes through OnFocusChanged to the FocusChanged callback, with the page
 * and frame ids.
 */
#include "engine/render/focus_watcher.h"

#include <jsc/jsc.h>

#include <memory>

#include "base/string_util.h"
#include "engine/render/page_script.h"

namespace engine::render {

using base::U16;
using base::U8;

// Created on the first call and never released, so every caller shares one world.
WebKitScriptWorld* FocusWorld() {
  static WebKitScriptWorld* world = webkit_script_world_new();
  return world;
}

namespace {

class FocusedNode : public DOMNode {
 public:
  FocusedNode(bool editable, String tag) : editable_(editable), tag_(std::move(tag)) {}
  bool IsEditable() const override { return editable_; }
  String GetElementTagName() const override { return tag_; }

 private:
  bool editable_;
  String tag_;
};

struct FocusTarget {
  uint64_t page_id;
  int64_t frame_id;
  FocusChanged on_change;
};

void OnFocusChanged(gboolean editable, gboolean has_node, const char* tag, gpointer data) {
  auto* target = static_cast<FocusTarget*>(data);
  RefPtr<DOMNode> node = has_node ? std::make_shared<FocusedNode>(editable, U16(tag)) : nullptr;
  target->on_change(target->page_id, target->frame_id, std::move(node));
}

// Capturing on window sees the events before handlers deeper in the tree can stop them. A focusout
// with a relatedTarget is skipped because the focusin on the new element reports the move. A
// focused checkbox reports false, true, 'INPUT': a node, but not editable.
constexpr char kFocusWatcher[] = R"JS(
(function(report) {
  var textTypes = ['text', 'search', 'url', 'tel', 'email', 'password', 'number', 'date',
                   'datetime-local', 'month', 'time', 'week'];
  function editable(el) {
    if (!el || el.nodeType !== 1) return false;
    if (el.isContentEditable) return true;
    var tag = el.tagName;
    if (tag === 'TEXTAREA') return !el.disabled && !el.readOnly;
    if (tag === 'INPUT')
      return textTypes.indexOf((el.type || 'text').toLowerCase()) >= 0 && !el.disabled && !el.readOnly;
    return false;
  }
  window.addEventListener('focusin', function(e) {
    report(editable(e.target), true, String(e.target && e.target.tagName || ''));
  }, true);
  window.addEventListener('focusout', function(e) {
    if (!e.relatedTarget) report(false, false, '');
  }, true);
})
)JS";

}  // namespace

void InstallFocusWatcher(WebKitFrame* frame, uint64_t page_id, FocusChanged on_change) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, FocusWorld());
  auto* target = new FocusTarget{page_id, static_cast<int64_t>(webkit_frame_get_id(frame)), on_change};
  // The function owns target and deletes it when destroyed, so target stays valid after the unref
  // below while the listeners hold the function.
  JSCValue* report = jsc_value_new_function(
      context, nullptr, G_CALLBACK(OnFocusChanged), target, [](gpointer data) { delete static_cast<FocusTarget*>(data); },
      G_TYPE_NONE, 3, G_TYPE_BOOLEAN, G_TYPE_BOOLEAN, G_TYPE_STRING);
  RunInstaller(context, kFocusWatcher, report);
  g_object_unref(report);
  g_object_unref(context);
}

}  // namespace engine::render
