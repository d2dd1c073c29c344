/*
 * Turns GTK signals into the kit's window messages. Each handler gets its WindowImplBase through
 * the data pointer, translates the event's coordinates, buttons or keys, updates the window's own
 * state where needed and then calls SendMessage or a method of the window. A message may end in
 * the window being deleted, so handlers that go on using it afterwards take its weak flag first
 * and test it. The gboolean result tells GTK whether the event ends here (TRUE) or goes on to
 * other handlers (FALSE).
 */
#include "ui/gtk/window_gtk_signals.h"

#include <algorithm>
#include <cmath>

#include "ui/control.h"
#include "ui/gtk/key_translation.h"
#include "ui/gtk/window_impl_base.h"

namespace ui {
namespace {

// GDK numbers the middle button 2 and the right one 3, hence the crossed order.
WPARAM MouseFlags(guint state) {
  WPARAM w = 0;
  if (state & GDK_BUTTON1_MASK) w |= MK_LBUTTON;
  if (state & GDK_BUTTON3_MASK) w |= MK_RBUTTON;
  if (state & GDK_BUTTON2_MASK) w |= MK_MBUTTON;
  if (state & GDK_SHIFT_MASK) w |= MK_SHIFT;
  if (state & GDK_CONTROL_MASK) w |= MK_CONTROL;
  return w;
}

}  // namespace

// Works from root coordinates, so the result does not depend on which GdkWindow reported the
// event. With the window's left edge at 100, an x_root of 350.7 gives 250; floor keeps rounding in
// one direction left of the screen's origin too, where a cast alone would round towards zero.
UiPoint WindowImplBaseGtk::ClientPoint(WindowImplBase* w, double x_root, double y_root) {
  return {static_cast<int>(std::floor(x_root)) - w->rect_.left, static_cast<int>(std::floor(y_root)) - w->rect_.top};
}

gboolean WindowImplBaseGtk::Draw(GtkWidget*, cairo_t* cr, gpointer data) {
  static_cast<WindowImplBase*>(data)->OnDraw(cr);
  return FALSE;  // the host container's children are drawn on top
}

gboolean WindowImplBaseGtk::ButtonPress(GtkWidget*, GdkEventButton* e, gpointer data) {
  auto* w = static_cast<WindowImplBase*>(data);
  UpdateModifierState(e->state);
  // Triple presses are swallowed here.
  if (e->type != GDK_BUTTON_PRESS && e->type != GDK_2BUTTON_PRESS) return TRUE;
  bool dbl = e->type == GDK_2BUTTON_PRESS;
  UINT msg;
  WPARAM flags = MouseFlags(e->state);
  switch (e->button) {
    // GDK's state holds the buttons as they were before the event, so the one now pressed is added
    // by hand.
    case 1: msg = dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN; flags |= MK_LBUTTON; break;
    case 2: msg = dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN; flags |= MK_MBUTTON; break;
    case 3: msg = dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN; flags |= MK_RBUTTON; break;
    default: return TRUE;
  }
  UiPoint p = ClientPoint(w, e->x_root, e->y_root);
  w->SendMessage(msg, flags, MakeLParam(p.x, p.y));
  return TRUE;
}

gboolean WindowImplBaseGtk::ButtonRelease(GtkWidget*, GdkEventButton* e, gpointer data) {
  auto* w = static_cast<WindowImplBase*>(data);
  UpdateModifierState(e->state);
  UINT msg;
  WPARAM flags = MouseFlags(e->state);
  switch (e->button) {
    // For the same reason the state still shows the released button as down, and it is taken out.
    case 1: msg = WM_LBUTTONUP; flags &= ~MK_LBUTTON; break;
    case 2: msg = WM_MBUTTONUP; flags &= ~MK_MBUTTON; break;
    case 3: msg = WM_RBUTTONUP; flags &= ~MK_RBUTTON; break;
    default: return TRUE;
  }
  UiPoint p = ClientPoint(w, e->x_root, e->y_root);
  w->SendMessage(msg, flags, MakeLParam(p.x, p.y));
  return TRUE;
}

gboolean WindowImplBaseGtk::Motion(GtkWidget*, GdkEventMotion* e, gpointer data) {
  auto* w = static_cast<WindowImplBase*>(data);
  UpdateModifierState(e->state);
  UiPoint p = ClientPoint(w, e->x_root, e->y_root);
  // The move handler may close and delete the window, so the cursor message is sent only if it
  // still exists.
  auto alive = w->GetWeakFlag();
  w->SendMessage(WM_MOUSEMOVE, MouseFlags(e->state), MakeLParam(p.x, p.y));
  if (!alive.expired()) w->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(w->handle_), MakeLParam(HTCLIENT, WM_MOUSEMOVE));
  return TRUE;
}

gboolean WindowImplBaseGtk::Leave(GtkWidget*, GdkEventCrossing* e, gpointer data) {
  // Crossing into a child widget (a browser view) also leaves the kit's area.
  if (e->mode == GDK_CROSSING_GRAB || e->mode == GDK_CROSSING_UNGRAB) return FALSE;
  static_cast<WindowImplBase*>(data)->SendMessage(WM_MOUSELEAVE, 0, 0);
  return FALSE;
}

gboolean WindowImplBaseGtk::Scroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
  auto* w = static_cast<WindowImplBase*>(data);
  UpdateModifierState(e->state);
  int delta = 0;
  switch (e->direction) {
    case GDK_SCROLL_UP: delta = WHEEL_DELTA; break;
    case GDK_SCROLL_DOWN: delta = -WHEEL_DELTA; break;
    // Smooth deltas count downwards as positive, the wheel message upwards: with a WHEEL_DELTA of
    // 120, a delta_y of 0.5 becomes -60.
    case GDK_SCROLL_SMOOTH: delta = static_cast<int>(std::lround(-e->delta_y * WHEEL_DELTA)); break;
    default: return TRUE;
  }
  if (delta == 0) return TRUE;
  // The signed delta sits in the high word. Going through uint16_t stops the sign from spreading
  // into the bits above: -120 becomes 0xFF88 there.
  WPARAM wp = (static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16) | MouseFlags(e->state);
  // The wheel message carries screen coordinates.
  w->SendMessage(WM_MOUSEWHEEL, wp,
                 MakeLParam(static_cast<int>(std::floor(e->x_root)), static_cast<int>(std::floor(e->y_root))));
  return TRUE;
}

// Offers a key in turn to the window's shortcuts, a focused native child, the input method and at
// last the kit as key and character messages. The first that takes it ends the chain, and after
// each step that runs outside code the window may be gone.
gboolean WindowImplBaseGtk::Key(GtkWidget*, GdkEventKey* e, gpointer data) {
  auto* w = static_cast<WindowImplBase*>(data);
  bool down = e->type == GDK_KEY_PRESS;
  KeyMessage km = TranslateKeyEvent(e->keyval, e->hardware_keycode, e->state, down);
  auto alive = w->GetWeakFlag();
  // The window's own shortcuts come first, whoever has the focus.
  if (km.vk != 0) {
    // Keys whose press ran a shortcut, kept until their release so that neither repeats nor the
    // release reach the page.
    auto& taken = w->taken_keys_;
    const bool held = std::find(taken.begin(), taken.end(), km.vk) != taken.end();
    if (down && held) return TRUE;  // the key repeating: one press, one command
    if (down) {
      int64_t modifiers = 0;
      if (e->state & GDK_SHIFT_MASK) modifiers |= kModifierShift;
      if (e->state & GDK_CONTROL_MASK) modifiers |= kModifierControl;
      if (e->state & GDK_MOD1_MASK) modifiers |= kModifierAlt;
      if (w->OnAcceleratorKey(km.vk, modifiers)) {
        // The shortcut may have closed the window, and the list with it.
        if (!alive.expired()) w->taken_keys_.push_back(km.vk);
        return TRUE;
      }
      if (alive.expired()) return TRUE;
    } else if (held) {
      taken.erase(std::find(taken.begin(), taken.end(), km.vk));
      return TRUE;
    }
  }
  // A native child widget with the focus (a browser view) gets the key from
  // GTK itself, after this handler.
  GtkWindow* top = w->GetTopLevel();
  if (GtkWidget* focus = top ? gtk_window_get_focus(top) : nullptr;
      focus && focus != w->gtk_window_ && focus != w->host_) {
    if (km.vk != 0) UpdateKeyState(km.vk, e->keyval, e->state, down);
    return FALSE;
  }
  // An edit with the focus types through the input method; a key it takes
  // reaches the window as VK_PROCESSKEY, and its text comes by "commit".
  if (Control* edit = w->im_context_ ? w->FocusedEditableEdit() : nullptr) {
    // Tells the input method where the caret is, so its candidate window can open beside it; the
    // size is at least 1 by 1.
    UiRect c = edit->GetCaretRect();
    GdkRectangle where{c.left, c.top, std::max(1, c.Width()), std::max(1, c.Height())};
    gtk_im_context_set_cursor_location(w->im_context_, &where);
    if (gtk_im_context_filter_keypress(w->im_context_, e)) {
      if (down && !alive.expired()) w->SendMessage(WM_KEYDOWN, VK_PROCESSKEY, km.lparam);
      return TRUE;
    }
    if (alive.expired()) return TRUE;
  }
  // A key without a virtual key code that nobody took is left to GTK.
  if (km.vk == 0) return FALSE;
  UpdateKeyState(km.vk, e->keyval, e->state, down);
  w->SendMessage(km.message, km.vk, km.lparam);
  if (down && !alive.expired()) {
    // Any character's handler may close the window, so the flag is tested before each one.
    for (char16_t ch : km.chars) {
      if (alive.expired()) break;
      w->SendMessage(km.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, ch, km.lparam);
    }
  }
  return TRUE;
}

gboolean WindowImplBaseGtk::Focus(GtkWidget*, GdkEventFocus* e, gpointer data) {
  auto* w = static_cast<WindowImplBase*>(data);
  bool in = e->in != 0;
  // Only a real change goes on, so WM_ACTIVATE is not sent twice for the same state.
  if (w->active_ == in) return FALSE;
  w->active_ = in;
  // A key taken while the window had the focus is released elsewhere.
  if (!in) w->taken_keys_.clear();
  if (w->im_context_) {
    if (in) gtk_im_context_focus_in(w->im_context_);
    else gtk_im_context_focus_out(w->im_context_);
  }
  // An owned window activated brings its owner up beneath it (the desktop
  // may have raised the owned window alone, as openbox does on Alt+Tab).
  if (in)
    if (WindowImplBase* owner = WindowImplBase::FromHandle(w->owner_); owner && owner->visible_ && owner->gtk_window_) {
      GdkWindow* mine = gtk_widget_get_window(w->gtk_window_);
      GdkWindow* theirs = gtk_widget_get_window(owner->gtk_window_);
      if (mine && theirs) {
        // The order matters: the owner is raised first, then this window above it.
        gdk_window_raise(theirs);
        gdk_window_raise(mine);
      }
    }
  w->SendMessage(WM_ACTIVATE, in ? WA_ACTIVE : WA_INACTIVE, 0);
  return FALSE;
}

gboolean WindowImplBaseGtk::Configure(GtkWidget* widget, GdkEventConfigure* e, gpointer data) {
  auto* w = static_cast<WindowImplBase*>(data);
  int x = e->x, y = e->y;
  // The event's own position may be relative to a parent window, while rect_ is in screen
  // coordinates, so the origin is asked for and the event's x and y serve only as a fallback.
  if (GdkWindow* gw = gtk_widget_get_window(widget)) gdk_window_get_origin(gw, &x, &y);
  bool moved = x != w->rect_.left || y != w->rect_.top;
  bool sized = e->width != w->rect_.Width() || e->height != w->rect_.Height();
  // Stored before any message goes out, because handlers and OnWindowPlacementChanged read the new
  // place through GetWindowRect.
  w->rect_ = {x, y, x + e->width, y + e->height};
  if (sized) {
    w->Window::Resize(e->width, e->height);
    w->ApplyRoundCorner();
  }
  auto alive = w->GetWeakFlag();
  if (moved) w->SendMoveMessage();
  if (sized && !alive.expired()) w->SendSizeMessage();
  if ((moved || sized) && !alive.expired()) w->OnWindowPlacementChanged();
  return FALSE;
}

// One event can carry both a maximise and a minimise change, so the first block falls through to
// the second. A state the kit already has is skipped, which keeps requests and their echoes from
// being handled twice.
gboolean WindowImplBaseGtk::WindowState(GtkWidget*, GdkEventWindowState* e, gpointer data) {
  auto* w = static_cast<WindowImplBase*>(data);
  if ((e->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) && !(e->new_window_state & GDK_WINDOW_STATE_ICONIFIED)) {
    // Maximised or restored by the desktop (its keys, its snapping, the
    // kit's own request coming true): the kit's state and buttons follow.
    bool maximized = (e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    if (maximized != w->IsMaximized()) {
      if (maximized) w->Window::Maximize();
      else w->Window::Restore();
      w->ShowMaximizedState();
      // No window measures -1 by -1, so the size recorded as reported cannot equal the current
      // one.
      w->reported_size_ = {-1, -1};
      auto alive = w->GetWeakFlag();
      w->SendSizeMessage();
      if (alive.expired()) return FALSE;
      w->OnWindowPlacementChanged();
    }
  }
  if (!(e->changed_mask & GDK_WINDOW_STATE_ICONIFIED)) return FALSE;
  bool iconified = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  if (iconified == w->IsMinimized()) return FALSE;
  // Minimised or brought back by the desktop.
  bool was_max = w->IsMaximized();
  if (iconified) w->Window::Minimize();
  else {
    w->Window::Restore();
    if (was_max) w->Window::Maximize();
  }
  w->reported_size_ = {-1, -1};
  w->SendSizeMessage();
  return FALSE;
}

gboolean WindowImplBaseGtk::Delete(GtkWidget*, GdkEvent*, gpointer data) {
  // The desktop's close: the kit's WM_CLOSE handling decides.
  static_cast<WindowImplBase*>(data)->SendMessage(WM_CLOSE, 0, 0);
  // TRUE keeps GTK from destroying the window by itself, its default for this signal.
  return TRUE;
}

gboolean WindowImplBaseGtk::GrabBroken(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<WindowImplBase*>(data)->SendMessage(WM_CAPTURECHANGED, 0, 0);
  return FALSE;
}

void WindowImplBaseGtk::Destroy(GtkWidget*, gpointer data) { static_cast<WindowImplBase*>(data)->OnDestroyed(); }

// The input method may call this from inside the filter call in Key, so the text can arrive before
// the VK_PROCESSKEY message for the same press.
void WindowImplBaseGtk::Commit(GtkIMContext*, const char* text, gpointer data) {
  static_cast<WindowImplBase*>(data)->OnIMCommit(text);
}

}  // namespace ui
