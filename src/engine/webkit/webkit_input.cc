// Input for a view: key events as the client's handlers see them, and the
// Send*Event functions that hand the forwarded input of an off-screen view
// to it as GDK events.

#include "base/key_codes.h"
#include "engine/webkit/webkit_browser.h"
#include "engine/webkit/webkit_handler_adapters.h"

namespace engine::webkit {

namespace {

// Tests each flag on its own, so combinations add up: Shift with the left button gives
// GDK_SHIFT_MASK | GDK_BUTTON1_MASK. A flag with no branch here is dropped.
GdkModifierType ToGdkModifiers(uint32_t flags) {
  guint state = 0;
  if (flags & kEventFlagShiftDown)
    state |= GDK_SHIFT_MASK;
  if (flags & kEventFlagControlDown)
    state |= GDK_CONTROL_MASK;
  if (flags & kEventFlagAltDown)
    state |= GDK_MOD1_MASK;
  if (flags & kEventFlagLeftMouseButton)
    state |= GDK_BUTTON1_MASK;
  if (flags & kEventFlagMiddleMouseButton)
    state |= GDK_BUTTON2_MASK;
  if (flags & kEventFlagRightMouseButton)
    state |= GDK_BUTTON3_MASK;
  if (flags & kEventFlagCapsLockOn)
    state |= GDK_LOCK_MASK;
  return static_cast<GdkModifierType>(state);
}

// Goes the other way for Shift, Control, Alt and Caps Lock only. Mouse buttons held during a key
// event are not reported, so a round trip through ToGdkModifiers loses them.
uint32_t FromGdkModifiers(guint state) {
  uint32_t flags = 0;
  if (state & GDK_SHIFT_MASK)
    flags |= kEventFlagShiftDown;
  if (state & GDK_CONTROL_MASK)
    flags |= kEventFlagControlDown;
  if (state & GDK_MOD1_MASK)
    flags |= kEventFlagAltDown;
  if (state & GDK_LOCK_MASK)
    flags |= kEventFlagCapsLockOn;
  return flags;
}

// The keyval of a key the view is sent as a key of its own: editing,
// navigation, the three modifiers and F1-F12; 0 for the others, which arrive
// as characters or not at all.
guint KeyvalOfNonTextKey(int vk) {
  // The codes are Windows virtual keys. A letter such as 'A' (0x41) lies outside these ranges and
  // gives 0, which SendKeyEvent takes as "printable, decide there".
  const bool forwarded = vk == 0x08 || vk == 0x09 || vk == 0x0D || (vk >= 0x10 && vk <= 0x12) || vk == 0x1B ||
                         (vk >= 0x21 && vk <= 0x28) || vk == 0x2D || vk == 0x2E || (vk >= 0x70 && vk <= 0x7B);
  return forwarded ? base::KeyvalFromVirtualKey(static_cast<unsigned>(vk)) : 0;
}

}  // namespace

// Used by both key signal handlers below, so the handler asked before and the one asked after see
// the same translation of an event.
KeyEvent WebKitBrowser::ToKeyEvent(const GdkEventKey* event) {
  KeyEvent key;
  key.type = event->type == GDK_KEY_RELEASE ? KeyEventType::kKeyUp : KeyEventType::kRawKeyDown;
  key.modifiers = FromGdkModifiers(event->state);
  key.windows_key_code = static_cast<int>(base::VirtualKeyFromKeyval(event->keyval).vk);
  key.native_key_code = event->hardware_keycode;
  // A key that stands for no character, such as an arrow or F5, gives 0 here; handlers must then
  // go by windows_key_code.
  key.character = static_cast<char16_t>(gdk_keyval_to_unicode(event->keyval));
  key.unmodified_character = key.character;
  return key;
}

// ---- forwarded input ----------------------------------------------------------

void WebKitBrowser::SendSyntheticEvent(GdkEvent* event) {
  // Takes ownership of event: callers must not touch or free it afterwards. The window is looked
  // up again here and may be null, in which case the event is dropped.
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view_.get()));
  if (window) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    if (seat) {
      const bool is_key = event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE;
      // An event made by hand carries no device, so the seat's own is filled in: the keyboard for
      // key presses and releases, the pointer for the rest, a focus change included.
      gdk_event_set_device(event, is_key ? gdk_seat_get_keyboard(seat) : gdk_seat_get_pointer(seat));
    }
    gtk_widget_event(GTK_WIDGET(view_.get()), event);
  }
  // Runs on the dropped path as well. It also releases the window reference the event holds, which
  // is why the senders below take one with g_object_ref.
  gdk_event_free(event);
}

void WebKitBrowser::SendMouseClickEvent(const MouseEvent& mouse, MouseButtonType type, bool mouse_up,
                                        int click_count) {
  // Without a GdkWindow the widget is not realized yet and there is nothing to address the event
  // to, so the input is lost, not queued.
  if (!view_ || !gtk_widget_get_window(GTK_WIDGET(view_.get())))
    return;
  // click_count matters for presses only: 1 gives GDK_BUTTON_PRESS, 2 and 3 both give
  // GDK_2BUTTON_PRESS, and a release is the same whatever the count.
  GdkEventType event_type = mouse_up ? GDK_BUTTON_RELEASE : (click_count >= 2 ? GDK_2BUTTON_PRESS : GDK_BUTTON_PRESS);
  GdkEvent* event = gdk_event_new(event_type);
  event->button.window = static_cast<GdkWindow*>(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view_.get()))));
  event->button.time = GDK_CURRENT_TIME;
  event->button.x = mouse.x;
  event->button.y = mouse.y;
  event->button.state = ToGdkModifiers(mouse.modifiers);
  // GDK numbers the buttons 1 left, 2 middle, 3 right; a type that is neither left nor middle
  // counts as right.
  event->button.button = type == MouseButtonType::kLeft ? 1 : type == MouseButtonType::kMiddle ? 2 : 3;
  SendSyntheticEvent(event);
}

// Sends one event per call, either a motion or a leave. The two use different members of the
// GdkEvent union, so each branch fills only the one that matches the event's type.
void WebKitBrowser::SendMouseMoveEvent(const MouseEvent& mouse, bool mouse_leave) {
  if (!view_ || !gtk_widget_get_window(GTK_WIDGET(view_.get())))
    return;
  GdkEvent* event = gdk_event_new(mouse_leave ? GDK_LEAVE_NOTIFY : GDK_MOTION_NOTIFY);
  // This reference passes to whichever member is filled below and is released with the event.
  GdkWindow* window = static_cast<GdkWindow*>(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view_.get()))));
  if (mouse_leave) {
    event->crossing.window = window;
    event->crossing.time = GDK_CURRENT_TIME;
    event->crossing.x = mouse.x;
    event->crossing.y = mouse.y;
    event->crossing.mode = GDK_CROSSING_NORMAL;
  } else {
    event->motion.window = window;
    event->motion.time = GDK_CURRENT_TIME;
    event->motion.x = mouse.x;
    event->motion.y = mouse.y;
    event->motion.state = ToGdkModifiers(mouse.modifiers);
  }
  SendSyntheticEvent(event);
}

void WebKitBrowser::SendMouseWheelEvent(const MouseEvent& mouse, int delta_x, int delta_y) {
  if (!view_ || !gtk_widget_get_window(GTK_WIDGET(view_.get())))
    return;
  GdkEvent* event = gdk_event_new(GDK_SCROLL);
  event->scroll.window = static_cast<GdkWindow*>(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view_.get()))));
  event->scroll.time = GDK_CURRENT_TIME;
  event->scroll.x = mouse.x;
  event->scroll.y = mouse.y;
  // The deltas say the direction already; WebKit would turn a Shift-held
  // scroll into the other axis once more.
  event->scroll.state = ToGdkModifiers(mouse.modifiers) & ~GDK_SHIFT_MASK;
  // Smooth scrolling makes the receiver read the two deltas; with a fixed direction such as
  // GDK_SCROLL_UP they would not count.
  event->scroll.direction = GDK_SCROLL_SMOOTH;
  // One notch (120) scrolls one step; positive deltas move up or left.
  event->scroll.delta_x = -delta_x / 120.0;
  // A delta_y of 120 becomes -1.0, one step up, and -60 becomes 0.5, half a step down. The divisor
  // is a double so that such fractions survive.
  event->scroll.delta_y = -delta_y / 120.0;
  SendSyntheticEvent(event);
}

// Settles on a keyval in one of three ways: from the character for kChar, from the table for
// non-text keys, or from the code for Control shortcuts. What fits none of them returns before an
// event is made.
void WebKitBrowser::SendKeyEvent(const KeyEvent& key) {
  if (!view_ || !gtk_widget_get_window(GTK_WIDGET(view_.get())))
    return;
  guint keyval = KeyvalOfNonTextKey(key.windows_key_code);
  if (key.type == KeyEventType::kChar) {
    // Text arrives as characters: the character, else the key code (a Windows
    // character message carries the character there). Control characters
    // (Enter, Tab, Backspace, Escape) came already as raw keys; a lone
    // surrogate is no character.
    const char16_t ch = key.character ? key.character : static_cast<char16_t>(key.windows_key_code);
    // Enter's character 0x0D stops here, for instance, since its raw key has gone out through
    // KeyvalOfNonTextKey; letting it through would press Enter twice.
    if (ch < 0x20 || ch == 0x7F || (ch >= 0xD800 && ch <= 0xDFFF))
      return;
    keyval = gdk_unicode_to_keyval(ch);
  } else if (keyval == 0) {
    // Printable keys come again as characters, except with Control held
    // (shortcuts such as Ctrl+A), which produces none.
    const int code = key.windows_key_code;
    // For letters and digits the virtual-key code equals the ASCII code of the capital letter or
    // digit, so the two can be compared directly.
    const bool letter_or_digit = (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9');
    // This drops the raw press and release of a plain 'A'; its kChar event brings both.
    if (!(key.modifiers & kEventFlagControlDown) || !letter_or_digit)
      return;
    // Ctrl+A arrives as 0x41 and becomes 0x61, the keyval of 'a'. With Shift held too the keyval
    // stays lower case, and Shift shows only in the state.
    keyval = gdk_unicode_to_keyval(static_cast<guint32>(code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code));
  }
  GdkEventType type = key.type == KeyEventType::kKeyUp ? GDK_KEY_RELEASE : GDK_KEY_PRESS;
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view_.get()));
  // Builds a new event on each call, because SendSyntheticEvent frees the one it is given and a
  // character needs two.
  auto make = [&](GdkEventType event_type) {
    GdkEvent* event = gdk_event_new(event_type);
    event->key.window = static_cast<GdkWindow*>(g_object_ref(window));
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = ToGdkModifiers(key.modifiers);
    event->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    // Looks up a physical key that yields this keyval and takes the first of them. A character the
    // keymap cannot type leaves hardware_keycode at 0.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_window_get_display(window)), keyval, &keys,
                                          &n) &&
        n > 0)
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    return event;
  };
  SendSyntheticEvent(make(type));
  // The key-up of a printable key was dropped above, so the release follows at once; otherwise the
  // view would see the key as still held.
  if (key.type == KeyEventType::kChar)
    SendSyntheticEvent(make(GDK_KEY_RELEASE));
}

// Gaining focus goes through GTK, which sends its own events; losing it is only told to the view
// by a made-up focus-out, and no other widget is given the focus.
void WebKitBrowser::SendFocusEvent(bool set_focus) {
  if (!view_)
    return;
  if (set_focus) {
    gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
    return;
  }
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view_.get()));
  if (!window)
    return;
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = static_cast<GdkWindow*>(g_object_ref(window));
  event->focus_change.in = FALSE;
  SendSyntheticEvent(event);
}

// ---- the view's input signals --------------------------------------------------

gboolean WebKitBrowser::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  KeyboardHandler* handler = self->client_->GetKeyboardHandler();
  bool is_shortcut = false;
  // TRUE tells GTK the key is dealt with and stops its further handling; without a handler the
  // result is FALSE and the key goes on.
  return handler && handler->OnPreKeyEvent(self->shared_from_this(), ToKeyEvent(event), event, &is_shortcut);
}

// The counterpart of OnKeyPress that asks OnKeyEvent instead of OnPreKeyEvent.
gboolean WebKitBrowser::OnKeyPressAfter(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  KeyboardHandler* handler = self->client_->GetKeyboardHandler();
  return handler && handler->OnKeyEvent(self->shared_from_this(), ToKeyEvent(event), event);
}

gboolean WebKitBrowser::OnScroll(GtkWidget* view, GdkEventScroll* event, gpointer) {
  // Ctrl with the wheel is the window's zoom gesture, as over an off-screen
  // view: the host window gets it instead of the page.
  if (!(event->state & GDK_CONTROL_MASK))
    return FALSE;
  GtkWidget* top = gtk_widget_get_toplevel(view);
  // gtk_widget_get_toplevel returns the topmost ancestor, even the view itself when it has no
  // parent. Passing the event back to the view would run this handler again without end.
  if (top && top != view && gtk_widget_is_toplevel(top))
    gtk_widget_event(top, reinterpret_cast<GdkEvent*>(event));
  return TRUE;
}

gboolean WebKitBrowser::OnDragMotion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  // GTK repeats drag-motion as the pointer moves; the flag makes the client be asked once per
  // entry.
  if (!self->drag_entered_) {
    self->drag_entered_ = true;
    DragHandler* handler = self->client_->GetDragHandler();
    const bool refuse =
        handler && handler->OnDragEnter(self->shared_from_this(), std::make_shared<ViewDragData>(context),
                                        static_cast<int>(gdk_drag_context_get_actions(context)));
    // The answer stays on the drag context, so later motions of the same drag can read it without
    // asking again.
    g_object_set_data(G_OBJECT(context), "engine-drag-refused", GINT_TO_POINTER(refuse ? 1 : 0));
  }
  if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(context), "engine-drag-refused"))) {
    // An action of 0 tells the drag's source that a drop is not accepted here, and TRUE keeps the
    // motion from other handlers.
    gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
    return TRUE;
  }
  return FALSE;
}

void WebKitBrowser::OnDragLeave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
  // The next motion counts as a new entry, so the client is asked again and its new answer
  // replaces the old one.
  static_cast<WebKitBrowser*>(data)->drag_entered_ = false;
}

gboolean WebKitBrowser::OnShowOptionMenu(WebKitWebView*, WebKitOptionMenu* menu, GdkRectangle* rect, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  RenderHandler* render = self->client_->GetRenderHandler();
  if (!render)
    return FALSE;
  auto browser = self->shared_from_this();
  render->OnPopupShow(browser, true);
  if (rect)
    render->OnPopupSize(browser, Rect{rect->x, rect->y, rect->width, rect->height});
  // The menu may outlive the browser, so the signal holds a weak pointer on the heap; GLib calls
  // the second lambda to delete it when the connection goes.
  std::weak_ptr<WebKitBrowser>* weak = new std::weak_ptr<WebKitBrowser>(self->weak_from_this());
  g_signal_connect_data(
      menu, "close", G_CALLBACK(+[](WebKitOptionMenu*, gpointer d) {
        auto b = static_cast<std::weak_ptr<WebKitBrowser>*>(d)->lock();
        if (b && !b->closed()) {
          if (auto* r = b->GetClient()->GetRenderHandler())
            r->OnPopupShow(b, false);
        }
      }),
      weak, +[](gpointer d, GClosure*) { delete static_cast<std::weak_ptr<WebKitBrowser>*>(d); },
      static_cast<GConnectFlags>(0));
  // WebKit shows the menu itself.
  return FALSE;
}

// Derives the cursor from what lies under the pointer. A link is tested first, so a link inside
// editable text shows the hand.
void WebKitBrowser::OnMouseTargetChanged(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  // An off-screen view reports the page's own cursor (OnViewCursorChanged).
  if (self->windowless_)
    return;
  CursorType cursor = CursorType::kPointer;
  if (webkit_hit_test_result_context_is_link(hit))
    cursor = CursorType::kHand;
  else if (webkit_hit_test_result_context_is_editable(hit))
    cursor = CursorType::kIBeam;
  // The signal also fires when moving between targets of the same kind; only a real change is
  // passed on.
  if (cursor == self->cursor_)
    return;
  self->cursor_ = cursor;
  if (auto* render = self->client_->GetRenderHandler())
    render->OnCursorChange(self->shared_from_this(), nullptr, cursor, CursorInfo());
}

// A null cursor means the window has none set, and is reported as kPointer.
void WebKitBrowser::OnViewCursorChanged(GObject* window, GParamSpec*, gpointer data) {
  auto* self = static_cast<WebKitBrowser*>(data);
  if (self->closed_)
    return;
  // The cursor the page asked for (CSS "cursor"), as WebKit set it on the
  // view's window; handed on as the native cursor.
  GdkCursor* cursor = gdk_window_get_cursor(GDK_WINDOW(window));
  if (auto* render = self->client_->GetRenderHandler())
    render->OnCursorChange(self->shared_from_this(), cursor, cursor ? CursorType::kCustom : CursorType::kPointer,
                           CursorInfo());
}

}  // namespace engine::webkit
