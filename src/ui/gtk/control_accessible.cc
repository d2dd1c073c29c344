/*
 * Presents controls that are painted inside one GtkWindow, and so have no widgets of their own, to
 * assistive technology as ATK objects. The window's accessible answers child queries with its
 * native children first and then a flat list of controls taken from the window's
 * ControlAccessibles registry. The registry rebuilds that list lazily, makes one object per
 * control on first request, and turns observer callbacks from the kit into ATK signals. Each
 * object holds raw pointers to its control and registry, which are cleared when the control leaves
 * or the window is destroyed, so the ATK callbacks fetch their control through LiveControl and
 * answer with a neutral value when it is gone.
 */
#include "ui/gtk/control_accessible.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/string_util.h"
#include "ui/box.h"
#include "ui/control.h"
#include "ui/control_observer.h"
#include "ui/controls/label.h"
#include "ui/controls/progress.h"
#include "ui/controls/rich_edit.h"
#include "ui/window.h"

namespace ui {
namespace {

class ControlAccessibles;

}  // namespace
}  // namespace ui

// ---- GObject types -------------------------------------------------------------
// The GtkWindow subclass (it only carries the registry and picks the
// accessible type), its accessible, and the accessible of one control.

extern "C" {

struct MorvaneKitWindow {
  // Must stay the first member: GObject treats a pointer to the instance as a pointer to its
  // parent type, and the casts below rely on that.
  GtkWindow parent;
  // Owned by the window: set in NewAccessibleKitWindow, deleted in KitWindowDestroy and null from
  // then on.
  ui::ControlAccessibles* registry;
};
struct MorvaneKitWindowClass {
  GtkWindowClass parent_class;
};

struct MorvaneKitWindowAccessible {
  GtkWindowAccessible parent;
};
struct MorvaneKitWindowAccessibleClass {
  GtkWindowAccessibleClass parent_class;
};

struct MorvaneControlAccessible {
  AtkObject parent;
  // Null once the control is gone or has left the window.
  ui::Control* control;
  // Cleared together with control, so a non-null result from LiveControl also means that this
  // pointer can be used.
  ui::ControlAccessibles* registry;
  // The states last reported, to notify only what changed.
  guint64 reported_states;
};
struct MorvaneControlAccessibleClass {
  AtkObjectClass parent_class;
};

}  // extern "C"

namespace ui {
namespace {

GType KitWindowType();
GType KitWindowAccessibleType();
GType ControlAccessibleType();

// Takes any pointer because an AtkObject, AtkText, AtkAction or AtkComponent pointer to such an
// object is the same instance address.
MorvaneControlAccessible* AsControlAccessible(gpointer p) {
  return G_TYPE_CHECK_INSTANCE_CAST(p, ControlAccessibleType(), MorvaneControlAccessible);
}

std::string Utf8(const std::u16string& s) { return base::UTF16ToUTF8(s); }

// ---- What a control is to a screen reader --------------------------------------------

template <typename Kind>
bool Is(const Control* c) {
  // Matches derived classes too, which is why the order of the tests in RoleOf matters.
  return dynamic_cast<const Kind*>(c) != nullptr;
}

// The role a control is shown with; ATK_ROLE_INVALID for the ones that are
// not shown (boxes, plain decoration).
AtkRole RoleOf(const Control* c) {
  // The first match decides. ListContainerElement derives from OptionTemplate<Box>, so list items
  // and tree nodes come out as radio buttons, while Slider and CircleProgress come out as progress
  // bars through their base Progress.
  if (Is<OptionTemplate<Control>>(c) || Is<OptionTemplate<Box>>(c)) return ATK_ROLE_RADIO_BUTTON;
  if (Is<CheckBoxTemplate<Control>>(c) || Is<CheckBoxTemplate<Box>>(c)) return ATK_ROLE_CHECK_BOX;
  if (c->IsButtonLike()) return ATK_ROLE_PUSH_BUTTON;
  if (const auto* edit = dynamic_cast<const RichEdit*>(c))
    return edit->IsPassword() ? ATK_ROLE_PASSWORD_TEXT : ATK_ROLE_ENTRY;
  if (Is<Progress>(c)) return ATK_ROLE_PROGRESS_BAR;
  if (Is<Label>(c)) return ATK_ROLE_LABEL;
  // A label box is a container; it is a label when it shows a text.
  if (const auto* box = dynamic_cast<const LabelBox*>(c); box && !box->GetText().empty()) return ATK_ROLE_LABEL;
  return ATK_ROLE_INVALID;
}

bool IsCheckable(const Control* c) { return Is<CheckBoxTemplate<Control>>(c) || Is<CheckBoxTemplate<Box>>(c); }

// The Control-based and Box-based check boxes are separate template instances, so each needs its
// own cast.
bool IsChecked(const Control* c) {
  if (const auto* box = dynamic_cast<const CheckBoxTemplate<Control>*>(c)) return box->IsSelected();
  if (const auto* box = dynamic_cast<const CheckBoxTemplate<Box>*>(c)) return box->IsSelected();
  return false;
}

// The text a control shows: a label's (buttons are labels), an edit's (a
// password edit's as bullets), none for the rest.
std::u16string TextOf(const Control* c) {
  // Also the source of what AtkText hands out, so masking the password here keeps it out of
  // TextGetText as well. A password of four UTF-16 units yields four bullets.
  if (const auto* l = dynamic_cast<const LabelTemplate<Control>*>(c)) return l->GetText();
  if (const auto* l = dynamic_cast<const LabelTemplate<Box>*>(c)) return l->GetText();
  if (const auto* edit = dynamic_cast<const RichEdit*>(c))
    return edit->IsPassword() ? std::u16string(edit->GetText().size(), u'\u25CF') : edit->GetText();
  return {};
}

// The name: the shown text; an image button's (or an edit's) tooltip.
std::u16string NameOf(const Control* c) {
  // What was typed into an edit is its content, served through AtkText, and not its name; an edit
  // goes on to its tooltip and then its prompt.
  if (!Is<RichEdit>(c))
    if (std::u16string text = TextOf(c); !text.empty()) return text;
  if (std::u16string tip = c->GetToolTipText(); !tip.empty()) return tip;
  if (const auto* edit = dynamic_cast<const RichEdit*>(c)) return edit->GetPromptText();
  return {};
}

// ---- The registry of one window -------------------------------------------------------

class ControlAccessibles : public ControlObserver {
 public:
  // Registers itself as the kit window's observer. The kit pointer is not owned and is used again
  // in Detach, so the Window has to be alive until then.
  ControlAccessibles(Window* kit, GtkWidget* window) : kit_(kit), window_(window) { kit_->SetControlObserver(this); }
  ~ControlAccessibles() override { Detach(); }

  // The window goes: every object goes defunct and the kit is left alone.
  void Detach() {
    // Another observer may have taken the place since, and that one must stay registered. A second
    // call finds kit_ null and no objects, so it does nothing.
    if (kit_ && kit_->GetControlObserver() == this) kit_->SetControlObserver(nullptr);
    kit_ = nullptr;
    // The map is emptied before anyone is notified: a listener that calls back in meets an empty
    // registry whose ObjectFor returns null, and cannot disturb the loop below.
    std::map<Control*, AtkObject*> objects;
    objects.swap(objects_);
    list_.clear();
    for (auto& [control, object] : objects) MakeDefunct(object);
  }

  GtkWidget* window() const { return window_; }
  // A borrowed pointer, set when the window's children are first queried. While it is null no
  // children-changed signals are sent and NativeChildCount gives 0.
  void SetWindowAccessible(AtkObject* accessible) { window_accessible_ = accessible; }

  int Count() {
    Refresh();
    return static_cast<int>(list_.size());
  }

  // Here i counts controls only, the native children having been subtracted by the caller. The
  // result carries a new reference that the receiver must release.
  AtkObject* RefChild(int i) {
    Refresh();
    if (i < 0 || i >= static_cast<int>(list_.size())) return nullptr;
    AtkObject* object = ObjectFor(list_[static_cast<size_t>(i)]);
    return object ? ATK_OBJECT(g_object_ref(object)) : nullptr;
  }

  int IndexOf(const Control* control) {
    Refresh();
    auto it = std::find(list_.begin(), list_.end(), control);
    return it == list_.end() ? -1 : static_cast<int>(it - list_.begin());
  }

  // The control's object, made on first use; nullptr when it is not shown.
  AtkObject* ObjectFor(Control* control) {
    // A control that has moved to another window is refused, since its object would report
    // positions and an index against the wrong parent.
    if (!kit_ || !control || control->GetWindow() != kit_) return nullptr;
    if (auto it = objects_.find(control); it != objects_.end()) return it->second;
    const AtkRole role = RoleOf(control);
    if (role == ATK_ROLE_INVALID) return nullptr;
    // The reference from g_object_new belongs to objects_ and is given up in MakeDefunct; callers
    // of ObjectFor that pass the object on add their own.
    auto* object = static_cast<MorvaneControlAccessible*>(g_object_new(ControlAccessibleType(), nullptr));
    object->control = control;
    object->registry = this;
    AtkObject* atk = ATK_OBJECT(object);
    atk_object_set_role(atk, role);
    if (AtkObject* parent = gtk_widget_get_accessible(window_)) atk_object_set_parent(atk, parent);
    // Stored before the name is set, because setting it notifies listeners; one that asks for this
    // control again then finds this object and does not cause a second to be made.
    objects_[control] = atk;
    UpdateName(atk);
    // The baseline for OnControlStateChanged, so that the first change reports only what differs
    // from the state at creation.
    object->reported_states = StateBits(control);
    return atk;
  }

  // Native children come first in the window's list.
  int NativeChildCount() const {
    // Calls the method of the parent class directly. The accessible's own get_n_children is
    // WindowAccessibleNChildren, which adds the controls on top and would make the offset too
    // large.
    if (!window_accessible_) return 0;
    return ATK_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(window_accessible_)))
        ->get_n_children(window_accessible_);
  }

  // The states that are reported as changes, as bits of AtkStateType.
  guint64 StateBits(const Control* c) const {
    // State number n is held in bit n, so a state with value 8 becomes 256. ControlRefStateSet and
    // OnControlStateChanged decode the bits the same way.
    guint64 bits = 0;
    auto set = [&bits](AtkStateType s) { bits |= guint64{1} << s; };
    if (c->IsEnabled()) {
      set(ATK_STATE_ENABLED);
      set(ATK_STATE_SENSITIVE);
    }
    if (c->IsVisible() && c->IsInternVisible()) {
      set(ATK_STATE_VISIBLE);
      // Visible is the control's own setting; showing also needs a mapped window, a non-empty
      // rectangle and no native child on top of it.
      if (gtk_widget_get_mapped(window_) && !c->GetPos().IsEmpty() && !UnderNativeView(c->GetPos()))
        set(ATK_STATE_SHOWING);
    }
    if ((c->IsButtonLike() || c->IsTextInput()) && !c->IsNoFocus()) set(ATK_STATE_FOCUSABLE);
    if (c->IsFocused()) set(ATK_STATE_FOCUSED);
    if (IsCheckable(c)) {
      set(ATK_STATE_CHECKABLE);
      if (IsChecked(c)) set(ATK_STATE_CHECKED);
    }
    if (c->IsEditable()) set(ATK_STATE_EDITABLE);
    if (c->IsTextInput()) set(ATK_STATE_SINGLE_LINE);
    return bits;
  }

  // Whether a shown native child (a browser view) covers rc entirely: what
  // the skin paints there (a "loading" text) is out of sight.
  bool UnderNativeView(const UiRect& rc) const {
    // The window's single child is taken as the host of the native views; without one, or if it is
    // not a container, nothing can cover the control.
    GtkWidget* host = gtk_bin_get_child(GTK_BIN(window_));
    if (!host || !GTK_IS_CONTAINER(host)) return false;
    GList* children = gtk_container_get_children(GTK_CONTAINER(host));
    bool covered = false;
    for (GList* l = children; l && !covered; l = l->next) {
      auto* child = static_cast<GtkWidget*>(l->data);
      if (!gtk_widget_get_mapped(child)) continue;
      GtkAllocation a;
      gtk_widget_get_allocation(child, &a);
      // One child has to cover the whole rectangle by itself; two that cover it jointly do not
      // count. A child at 0,0 sized 400 by 300 covers the rectangle 10,10,100,50, but not one
      // whose right edge is 401.
      covered = a.x <= rc.left && a.y <= rc.top && a.x + a.width >= rc.right && a.y + a.height >= rc.bottom;
    }
    // Frees only the list; the child widgets belong to their container.
    g_list_free(children);
    return covered;
  }

  void UpdateName(AtkObject* atk) {
    Control* c = AsControlAccessible(atk)->control;
    if (!c) return;
    const std::string name = Utf8(NameOf(c));
    std::string description = Utf8(c->GetToolTipText());
    // An image button takes its name from the tooltip, so repeating the tooltip as the description
    // would have it read out twice.
    if (description == name) description.clear();
    // Setting a name notifies listeners even if the text is the same, so it is compared first. For
    // the description below, a missing one counts as equal to an empty one.
    if (g_strcmp0(atk_object_get_name(atk), name.c_str()) != 0) atk_object_set_name(atk, name.c_str());
    const char* old = atk_object_get_description(atk);
    if (g_strcmp0(old ? old : "", description.c_str()) != 0) atk_object_set_description(atk, description.c_str());
  }

  // ---- ControlObserver ----
  void OnControlAdded(Control* control) override {
    // Must come before IndexOf, which rebuilds the list only when it is marked dirty and would
    // otherwise not find the new control.
    dirty_ = true;
    // Only told while someone has asked for the window's tree.
    if (!window_accessible_ || RoleOf(control) == ATK_ROLE_INVALID) return;
    // The signal carries a position in the window's full child list: with two native children, the
    // control at index 3 is announced as child 5.
    int index = IndexOf(control);
    if (index < 0) return;
    if (AtkObject* object = ObjectFor(control))
      g_signal_emit_by_name(window_accessible_, "children-changed::add", index + NativeChildCount(), object);
  }

  void OnControlRemoved(Control* control) override {
    // The tree may be half torn down: only the cached list is used.
    auto at = std::find(list_.begin(), list_.end(), control);
    // Taken before the erase, because the removal signal has to name the position the control used
    // to have.
    const int index = at == list_.end() ? -1 : static_cast<int>(at - list_.begin());
    // Erased at once instead of waiting for the next rebuild, so that list_ never keeps a pointer
    // to a destroyed control. The pointer serves only as a key here, as casting a half destroyed
    // control is not reliable.
    if (at != list_.end()) list_.erase(at);
    dirty_ = true;
    auto it = objects_.find(control);
    // Without an object no reader has been given this control, so there is nothing to announce or
    // to make defunct.
    if (it == objects_.end()) return;
    AtkObject* object = it->second;
    objects_.erase(it);
    // Cut from the control first: whoever hears of the removal may ask the
    // object about itself, and the control is half destroyed by now.
    auto* a = AsControlAccessible(object);
    a->control = nullptr;
    a->registry = nullptr;
    // Sent before MakeDefunct, which drops the registry's reference and may free the object that
    // the signal passes along.
    if (window_accessible_ && index >= 0)
      g_signal_emit_by_name(window_accessible_, "children-changed::remove", index + NativeChildCount(), object);
    MakeDefunct(object);
  }

  void OnControlRenamed(Control* control) override {
    if (auto it = objects_.find(control); it != objects_.end()) UpdateName(it->second);
    // A label box becomes a label (or stops being one) with its text.
    if (Is<LabelBox>(control)) dirty_ = true;
  }

  void OnControlStateChanged(Control* control) override {
    auto it = objects_.find(control);
    if (it == objects_.end()) return;
    auto* object = AsControlAccessible(it->second);
    const guint64 now = StateBits(control);
    // The differing bits. With 0110 reported before and 0011 now, the result is 0101: state 0 is
    // announced as switched on and state 2 as switched off.
    const guint64 changed = now ^ object->reported_states;
    // Stored before the notifications, so a nested change raised by a listener is compared with
    // the new states and nothing is announced twice.
    object->reported_states = now;
    for (int s = 0; s < 64; ++s)
      if (changed & (guint64{1} << s))
        atk_object_notify_state_change(it->second, static_cast<AtkState>(s), (now & (guint64{1} << s)) != 0);
  }

 private:
  // The exposed controls of the tree, in its order (children in order, each
  // container before what it holds).
  void Refresh() {
    // Changes only mark the list, and the tree is walked at the next read, so a run of changes
    // with no read between them costs one walk.
    if (!dirty_) return;
    dirty_ = false;
    list_.clear();
    if (kit_ && kit_->GetRoot()) Collect(kit_->GetRoot());
  }

  void Collect(Control* c) {
    // Controls without a role are left out but still searched, so a button inside three plain
    // boxes appears directly under the window. Hidden controls stay in the list; visibility is
    // told through their states.
    if (RoleOf(c) != ATK_ROLE_INVALID) list_.push_back(c);
    if (auto* box = dynamic_cast<Box*>(c))
      for (Control* child : box->GetItems()) Collect(child);
  }

  static void MakeDefunct(AtkObject* object) {
    auto* a = AsControlAccessible(object);
    // The pointers go first, so a listener asking about the object during the notification gets
    // the defunct answers. The unref comes last, since it may free the object; a reader with its
    // own reference keeps a harmlessly empty one.
    a->control = nullptr;
    a->registry = nullptr;
    atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
    g_object_unref(object);
  }

  Window* kit_;
  GtkWidget* window_;
  AtkObject* window_accessible_ = nullptr;
  std::vector<Control*> list_;
  bool dirty_ = true;
  // Holds one reference to each object.
  std::map<Control*, AtkObject*> objects_;
};

ControlAccessibles* RegistryOfWindowAccessible(AtkObject* accessible) {
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
  // An accessible can outlive its widget, hence the null test; the type test is what permits the
  // reinterpret_cast below.
  if (!widget || !G_TYPE_CHECK_INSTANCE_TYPE(widget, KitWindowType())) return nullptr;
  return reinterpret_cast<MorvaneKitWindow*>(widget)->registry;
}

// A control of an object still in its window, else nullptr.
Control* LiveControl(AtkObject* object) {
  auto* a = AsControlAccessible(object);
  return a->registry ? a->control : nullptr;
}

// ---- The window -----------------------------------------------------------------------------

gpointer kit_window_parent_class = nullptr;

void KitWindowDestroy(GtkWidget* widget) {
  auto* self = reinterpret_cast<MorvaneKitWindow*>(widget);
  // GTK can run destroy more than once on a widget, so the registry is deleted on the first pass
  // and skipped later. It goes before the parent's handler, while the window is still intact for
  // listeners to the defunct notifications.
  if (self->registry) {
    delete self->registry;
    self->registry = nullptr;
  }
  GTK_WIDGET_CLASS(kit_window_parent_class)->destroy(widget);
}

void KitWindowClassInit(gpointer klass, gpointer) {
  // Kept for chaining up: the override in KitWindowDestroy has to pass on to GtkWindow's own
  // destroy.
  kit_window_parent_class = g_type_class_peek_parent(klass);
  GTK_WIDGET_CLASS(klass)->destroy = KitWindowDestroy;
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), KitWindowAccessibleType());
}

GType KitWindowType() {
  // A type name can be registered only once per process; the function-local static makes the later
  // calls return the first result.
  static const GType type =
      g_type_register_static_simple(GTK_TYPE_WINDOW, "MorvaneKitWindow", sizeof(MorvaneKitWindowClass),
                                    KitWindowClassInit, sizeof(MorvaneKitWindow), nullptr, GTypeFlags(0));
  return type;
}

// ---- The window's accessible: native children, then the controls --------------------------

gpointer kit_window_accessible_parent_class = nullptr;

AtkObjectClass* WindowAccessibleParent() { return ATK_OBJECT_CLASS(kit_window_accessible_parent_class); }

// The widget's own children come first; a window that is gone has none.
gint NativeCount(AtkObject* accessible) {
  if (!gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible))) return 0;
  return WindowAccessibleParent()->get_n_children(accessible);
}

gint WindowAccessibleNChildren(AtkObject* accessible) {
  gint n = NativeCount(accessible);
  if (ControlAccessibles* registry = RegistryOfWindowAccessible(accessible)) {
    // A first query from a reader is what switches on the children-changed signals for this
    // window.
    registry->SetWindowAccessible(accessible);
    n += registry->Count();
  }
  return n;
}

AtkObject* WindowAccessibleRefChild(AtkObject* accessible, gint i) {
  const gint native = NativeCount(accessible);
  if (i < 0) return nullptr;
  // Native children keep their own numbers and controls follow: with two native children, index 3
  // is control 1 of the registry. ControlIndexInParent has to apply the same offset in reverse.
  if (i < native) return WindowAccessibleParent()->ref_child(accessible, i);
  ControlAccessibles* registry = RegistryOfWindowAccessible(accessible);
  if (!registry) return nullptr;
  registry->SetWindowAccessible(accessible);
  return registry->RefChild(i - native);
}

void KitWindowAccessibleClassInit(gpointer klass, gpointer) {
  kit_window_accessible_parent_class = g_type_class_peek_parent(klass);
  ATK_OBJECT_CLASS(klass)->get_n_children = WindowAccessibleNChildren;
  ATK_OBJECT_CLASS(klass)->ref_child = WindowAccessibleRefChild;
}

GType KitWindowAccessibleType() {
  static const GType type = g_type_register_static_simple(
      GTK_TYPE_WINDOW_ACCESSIBLE, "MorvaneKitWindowAccessible", sizeof(MorvaneKitWindowAccessibleClass),
      KitWindowAccessibleClassInit, sizeof(MorvaneKitWindowAccessible), nullptr, GTypeFlags(0));
  return type;
}

// ---- A control's accessible -------------------------------------------------------------------

gpointer control_accessible_parent_class = nullptr;

AtkStateSet* ControlRefStateSet(AtkObject* object) {
  // Starts from the parent class's set, a new reference that passes to the caller.
  AtkStateSet* set = ATK_OBJECT_CLASS(control_accessible_parent_class)->ref_state_set(object);
  auto* a = AsControlAccessible(object);
  Control* c = LiveControl(object);
  if (!c) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  // Worked out afresh rather than read from reported_states, so the answer holds even if a change
  // was never notified, such as a native view moving over the control.
  const guint64 bits = a->registry->StateBits(c);
  for (int s = 0; s < 64; ++s)
    if (bits & (guint64{1} << s)) atk_state_set_add_state(set, static_cast<AtkStateType>(s));
  return set;
}

gint ControlIndexInParent(AtkObject* object) {
  auto* a = AsControlAccessible(object);
  Control* c = LiveControl(object);
  if (!c) return -1;
  const int index = a->registry->IndexOf(c);
  return index < 0 ? -1 : index + a->registry->NativeChildCount();
}

void ControlAccessibleClassInit(gpointer klass, gpointer) {
  control_accessible_parent_class = g_type_class_peek_parent(klass);
  ATK_OBJECT_CLASS(klass)->ref_state_set = ControlRefStateSet;
  ATK_OBJECT_CLASS(klass)->get_index_in_parent = ControlIndexInParent;
}

// AtkComponent: the control's rectangle, in the window or on the screen.
void ComponentGetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                         AtkCoordType coord_type) {
  *x = *y = *width = *height = 0;
  auto* a = AsControlAccessible(component);
  Control* c = LiveControl(ATK_OBJECT(component));
  if (!c) return;
  const UiRect& rc = c->GetPos();
  int ox = 0, oy = 0;
  // Control rectangles are relative to the window, so only screen coordinates need the origin
  // added: left 20 in a window at 300 gives 320. Before the window is realized there is no
  // GdkWindow and the offset stays 0.
  if (coord_type == ATK_XY_SCREEN)
    if (GdkWindow* gdk = gtk_widget_get_window(a->registry->window())) gdk_window_get_origin(gdk, &ox, &oy);
  *x = rc.left + ox;
  *y = rc.top + oy;
  *width = rc.Width();
  *height = rc.Height();
}

gboolean ComponentGrabFocus(AtkComponent* component) {
  Control* c = LiveControl(ATK_OBJECT(component));
  if (!c || !c->IsVisible() || !c->IsEnabled()) return FALSE;
  c->SetFocus();
  // Reports whether the focus really arrived, as SetFocus itself gives no answer here.
  return c->IsFocused();
}

void ComponentInit(gpointer iface, gpointer) {
  auto* component = static_cast<AtkComponentIface*>(iface);
  component->get_extents = ComponentGetExtents;
  component->grab_focus = ComponentGrabFocus;
}

// AtkAction: "click" on the clickable kinds, run from the main loop (the
// click may close the window the reader is talking to).
gint ActionCount(AtkAction* action) {
  Control* c = LiveControl(ATK_OBJECT(action));
  return c && c->IsButtonLike() ? 1 : 0;
}

gboolean ActionDo(AtkAction* action, gint i) {
  Control* c = LiveControl(ATK_OBJECT(action));
  if (i != 0 || !c || !c->IsButtonLike() || !c->IsVisible() || !c->IsEnabled()) return FALSE;
  // The queued call holds a reference to the object, released by g_object_unref once the source is
  // removed, so the object survives until then even if its control does not.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        // Looked up again, because the control may have gone between the request and this
        // callback.
        if (Control* control = LiveControl(ATK_OBJECT(data))) control->Activate();
        return G_SOURCE_REMOVE;
      },
      g_object_ref(action), g_object_unref);
  // Means that the click was queued, not that it has taken place.
  return TRUE;
}

const gchar* ActionName(AtkAction* action, gint i) { return i == 0 && ActionCount(action) ? "click" : nullptr; }

void ActionInit(gpointer iface, gpointer) {
  auto* action = static_cast<AtkActionIface*>(iface);
  action->get_n_actions = ActionCount;
  action->do_action = ActionDo;
  action->get_name = ActionName;
}

// AtkText: the shown text, offsets in characters.
gchar* TextGetText(AtkText* text, gint start, gint end) {
  Control* c = LiveControl(ATK_OBJECT(text));
  const std::string utf8 = c ? Utf8(TextOf(c)) : std::string();
  const glong length = g_utf8_strlen(utf8.c_str(), -1);
  // Offsets are clamped, and a negative end means the end of the text: for "hello", 1 and -1 give
  // "ello", while 4 and 2 give an empty string. The caller frees the result.
  if (start < 0) start = 0;
  if (end < 0 || end > length) end = static_cast<gint>(length);
  if (start > end) start = end;
  return g_utf8_substring(utf8.c_str(), start, end);
}

gint TextCharacterCount(AtkText* text) {
  Control* c = LiveControl(ATK_OBJECT(text));
  return c ? static_cast<gint>(g_utf8_strlen(Utf8(TextOf(c)).c_str(), -1)) : 0;
}

gunichar TextCharacterAt(AtkText* text, gint offset) {
  gchar* s = TextGetText(text, offset, offset + 1);
  // An offset at or past the end yields an empty string, which is reported as 0.
  gunichar ch = *s ? g_utf8_get_char(s) : 0;
  g_free(s);
  return ch;
}

gint TextCaretOffset(AtkText* text) {
  Control* c = LiveControl(ATK_OBJECT(text));
  if (const auto* edit = dynamic_cast<const RichEdit*>(c)) {
    // The caret is a UTF-16 offset but ATK counts characters, so the text before it is converted
    // and counted. After one surrogate pair and an "a" the caret is at 3 and the result is 2.
    const std::u16string before = edit->GetText().substr(0, edit->GetCaretPos());
    return static_cast<gint>(g_utf8_strlen(Utf8(before).c_str(), -1));
  }
  return 0;
}

void TextInit(gpointer iface, gpointer) {
  auto* t = static_cast<AtkTextIface*>(iface);
  t->get_text = TextGetText;
  t->get_character_count = TextCharacterCount;
  t->get_character_at_offset = TextCharacterAt;
  t->get_caret_offset = TextCaretOffset;
}

GType ControlAccessibleType() {
  // The interfaces are added in the same one-time step as the type, so no object can be created
  // without them.
  static const GType type = [] {
    GType t = g_type_register_static_simple(ATK_TYPE_OBJECT, "MorvaneControlAccessible",
                                            sizeof(MorvaneControlAccessibleClass), ControlAccessibleClassInit,
                                            sizeof(MorvaneControlAccessible), nullptr, GTypeFlags(0));
    const GInterfaceInfo component{ComponentInit, nullptr, nullptr};
    const GInterfaceInfo action{ActionInit, nullptr, nullptr};
    const GInterfaceInfo text{TextInit, nullptr, nullptr};
    g_type_add_interface_static(t, ATK_TYPE_COMPONENT, &component);
    g_type_add_interface_static(t, ATK_TYPE_ACTION, &action);
    g_type_add_interface_static(t, ATK_TYPE_TEXT, &text);
    return t;
  }();
  return type;
}

}  // namespace

GtkWidget* NewAccessibleKitWindow(Window* kit) {
  GtkWidget* widget = GTK_WIDGET(g_object_new(KitWindowType(), "type", GTK_WINDOW_TOPLEVEL, nullptr));
  // The registry needs the finished widget, so it is attached after construction; until then the
  // field is null, as GObject clears instance memory.
  reinterpret_cast<MorvaneKitWindow*>(widget)->registry = new ControlAccessibles(kit, widget);
  return widget;
}

AtkObject* RefControlAccessible(Control* control) {
  Window* kit = control ? control->GetWindow() : nullptr;
  // The observer may be of another class, or none may be set; either way there is no accessible to
  // give.
  auto* registry = kit ? dynamic_cast<ControlAccessibles*>(kit->GetControlObserver()) : nullptr;
  if (!registry) return nullptr;
  // The window's list is read first, as a reader does.
  atk_object_get_n_accessible_children(gtk_widget_get_accessible(registry->window()));
  AtkObject* object = registry->ObjectFor(control);
  // The caller receives its own reference and must release it.
  return object ? ATK_OBJECT(g_object_ref(object)) : nullptr;
}

}  // namespace ui
