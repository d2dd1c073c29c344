#include "ui/gtk/window_impl_base.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "base/string_util.h"
#include "ui/cairo/render_context_cairo.h"
#include "ui/control.h"
#include "ui/gtk/clipboard_gtk.h"
#include "ui/gtk/control_accessible.h"
#include "ui/gtk/display_backend.h"
#include "ui/gtk/key_translation.h"
#include "ui/gtk/window_gtk_signals.h"
#include "ui/message_box.h"

namespace ui {
namespace {

// kCursorKindResizeBase has to stay last, because an edge mask of 1 to 15 is added to it: left and
// top, 1 + 2, give the base plus 3.
enum CursorKind { kCursorKindArrow, kCursorKindHand, kCursorKindIbeam, kCursorKindResizeBase };

// Kit start-up on first window: pango text measuring and skin failures in a
// message box.
void StartGtkKit() {
  static bool started = false;
  if (started) return;
  started = true;
  InstallSkinMessageBox();
  InstallGtkClipboard();
  // The skin's text follows the desktop's text scale, as GTK's labels do.
  SetTextResolution(DesktopFontResolution());
  SetDefaultTextMeasurer(std::make_unique<PangoTextMeasurer>());
}

// Monotonic time, so a change of the system clock does not disturb running animations.
int64_t NowMs() { return g_get_monotonic_time() / 1000; }

const char* CursorName(int kind) {
  switch (kind) {
    case kCursorKindHand: return "pointer";
    case kCursorKindIbeam: return "text";
    default: break;
  }
  if (kind >= kCursorKindResizeBase) {
    // The bits are those of HitSizeBox: left 1, top 2, right 4, bottom 8. Corners are tested
    // before single sides, so 3 (left and top) gives "nwse-resize", 6 (top and right)
    // "nesw-resize" and 4 alone "ew-resize".
    int edges = kind - kCursorKindResizeBase;
    bool l = edges & 1, t = edges & 2, r = edges & 4, b = edges & 8;
    if ((l && t) || (r && b)) return "nwse-resize";
    if ((r && t) || (l && b)) return "nesw-resize";
    if (l || r) return "ew-resize";
    return "ns-resize";
  }
  return "default";
}


// The host container: a GtkFixed that asks for no size of its own. A plain
// GtkFixed asks for room for every child where it is, so a browser view laid
// out for the maximised window would become the window's minimum size and the
// window manager could not restore the window to its smaller size.
struct KitHost {
  GtkFixed parent;
};
struct KitHostClass {
  GtkFixedClass parent_class;
};
G_DEFINE_TYPE(KitHost, kit_host, GTK_TYPE_FIXED)

void KitHostNoSize(GtkWidget*, int* minimum, int* natural) { *minimum = *natural = 0; }
void kit_host_class_init(KitHostClass* klass) {
  GTK_WIDGET_CLASS(klass)->get_preferred_width = KitHostNoSize;
  GTK_WIDGET_CLASS(klass)->get_preferred_height = KitHostNoSize;
}
void kit_host_init(KitHost*) {}

}  // namespace

WindowImplBase::WindowImplBase() : input_(this) {}

WindowImplBase::~WindowImplBase() {
  if (frame_timer_) g_source_remove(frame_timer_);
  KillAllTimers();
  ReleaseIMContext();
  // Only while the handle is still this window's: a window made after this
  // one was destroyed may have a handle at the same address.
  if (handle_ && FindMessageTarget(handle_) == static_cast<MessageTarget*>(this)) UnregisterMessageTarget(handle_);
  if (gtk_window_ && !destroyed_) {
    // Deleted while its window still exists: the window goes without calling back.
    g_signal_handlers_disconnect_by_data(gtk_window_, this);
    gtk_widget_destroy(gtk_window_);
  }
}

// A registered target that is not a WindowImplBase gives nullptr through the cast.
WindowImplBase* WindowImplBase::FromHandle(WindowHandle handle) {
  return dynamic_cast<WindowImplBase*>(FindMessageTarget(handle));
}

WindowHandle WindowImplBase::Create(WindowHandle parent, const std::u16string& name, uint32_t style, uint32_t,
                                    bool layered, const UiRect& rc) {
  if (gtk_window_ || destroyed_) return handle_;
  StartGtkKit();
  created_ms_ = NowMs();
  // Where top-levels cannot be placed, an owned window is a widget with a
  // window of its own inside its host, so it can be placed, stacked, focused
  // and painted there as a top-level would be on the screen. A top-level's
  // accessible lists the window's controls for screen readers.
  WindowImplBase* host = HostFor(parent);
  GtkWidget* window = host ? gtk_event_box_new() : NewAccessibleKitWindow(this);
  gtk_window_ = window;
  const std::string class_name = base::UTF16ToUTF8(GetWindowClassName());
  gtk_widget_set_name(window, class_name.c_str());
  if (host) {
    hosted_in_ = host->handle_;
    gtk_widget_set_can_focus(window, TRUE);
    gtk_widget_set_no_show_all(window, TRUE);
    gtk_fixed_put(GTK_FIXED(host->host_), window, 0, 0);
  } else {
    gtk_window_set_role(GTK_WINDOW(window), class_name.c_str());
    // The kit draws its own caption from the document.
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  }
  gtk_widget_set_app_paintable(window, TRUE);
  GdkScreen* screen = gtk_widget_get_screen(window);
  if (!host && layered && gdk_screen_is_composited(screen)) {
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
      gtk_widget_set_visual(window, visual);
      rgba_ = true;
    }
  }
  host_ = GTK_WIDGET(g_object_new(kit_host_get_type(), nullptr));
  handle_ = host_;
  gtk_container_add(GTK_CONTAINER(window), host_);
  gtk_widget_show(host_);
  gtk_widget_add_events(window, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                    GDK_LEAVE_NOTIFY_MASK | GDK_ENTER_NOTIFY_MASK | GDK_FOCUS_CHANGE_MASK |
                                    GDK_STRUCTURE_MASK);
  g_signal_connect(window, "draw", G_CALLBACK(WindowImplBaseGtk::Draw), this);
  g_signal_connect(window, "button-press-event", G_CALLBACK(WindowImplBaseGtk::ButtonPress), this);
  g_signal_connect(window, "button-release-event", G_CALLBACK(WindowImplBaseGtk::ButtonRelease), this);
  g_signal_connect(window, "motion-notify-event", G_CALLBACK(WindowImplBaseGtk::Motion), this);
  g_signal_connect(window, "leave-notify-event", G_CALLBACK(WindowImplBaseGtk::Leave), this);
  g_signal_connect(window, "scroll-event", G_CALLBACK(WindowImplBaseGtk::Scroll), this);
  g_signal_connect(window, "key-press-event", G_CALLBACK(WindowImplBaseGtk::Key), this);
  g_signal_connect(window, "key-release-event", G_CALLBACK(WindowImplBaseGtk::Key), this);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(WindowImplBaseGtk::Focus), this);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(WindowImplBaseGtk::Focus), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(WindowImplBaseGtk::Configure), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(WindowImplBaseGtk::WindowState), this);
  g_signal_connect(window, "delete-event", G_CALLBACK(WindowImplBaseGtk::Delete), this);
  g_signal_connect(window, "grab-broken-event", G_CALLBACK(WindowImplBaseGtk::GrabBroken), this);
  g_signal_connect(window, "destroy", G_CALLBACK(WindowImplBaseGtk::Destroy), this);
  RegisterMessageTarget(handle_, this);

  owner_ = parent;
  style_ = style;
  if (host) {
    // Hosted: nothing to tell a window manager.
  } else if (WindowImplBase* owner = FromHandle(parent); owner && owner->gtk_window_ && !owner->IsHosted())
    gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(owner->gtk_window_));
  else if (parent && GTK_IS_WIDGET(parent))
    if (GtkWidget* top = gtk_widget_get_toplevel(static_cast<GtkWidget*>(parent)); top && GTK_IS_WINDOW(top))
      gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(top));
  // An owned window belongs to its owner on the desktop: no taskbar, pager or
  // Alt+Tab entry of its own (openbox lists a skip-taskbar dialog in Alt+Tab,
  // a utility window not), kept above the owner and minimised with
  // it by the window manager.
  if (gtk_window_get_transient_for(GTK_WINDOW(window))) {
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_UTILITY);
  }
  SetTitle(name);
  rect_ = {0, 0, 1, 1};
  if (!rc.IsEmpty()) {
    rect_ = rc;
    if (host) PlaceHosted();
    else gtk_window_move(GTK_WINDOW(window), rc.left, rc.top);
    Resize(rc.Width(), rc.Height());
  }
  gtk_widget_realize(window);
  im_context_ = gtk_im_multicontext_new();
  gtk_im_context_set_client_window(im_context_, gtk_widget_get_window(window));
  // The input method shows its composition in its own window.
  gtk_im_context_set_use_preedit(im_context_, FALSE);
  g_signal_connect(im_context_, "commit", G_CALLBACK(WindowImplBaseGtk::Commit), this);

  // Built from the document while "being created": a show or hide from
  // InitWindow decides whether WS_VISIBLE still shows the window afterwards.
  creating_ = true;
  visible_ = (style & WS_VISIBLE) != 0;
  pending_focus_ = true;
  bool built = CreateFromDocument();
  creating_ = false;
  if (!built) {
    // The object is kept (the caller may still hold it); only the window goes.
    creation_failed_ = true;
    DestroyWindow();
    return nullptr;
  }
  if (style & WS_MAXIMIZE) Maximize();
  if (visible_) {
    visible_ = false;
    ShowWindow(true, pending_focus_);
  }
  return handle_;
}

LRESULT WindowImplBase::SendMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (!gtk_window_ || destroyed_) return 0;
  return HandleMessage(msg, wparam, lparam);
}

LRESULT WindowImplBase::OnPostedMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  return SendMessage(msg, wparam, lparam);
}

LRESULT WindowImplBase::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  return HandleKitMessage(msg, wparam, lparam);
}

// Leaving handled false lets HandleKitMessage destroy the window; an override that sets it to true
// keeps the window open.
LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

// Reached from the idle source that OnDestroyed queues, so an object that keeps this behaviour has
// to be allocated with new.
void WindowImplBase::OnFinalMessage(WindowHandle) { delete this; }

// Null and repeated filters are ignored, so each filter sees a message once.
void WindowImplBase::AddMessageFilter(IUIMessageFilter* filter) {
  if (filter && std::find(filters_.begin(), filters_.end(), filter) == filters_.end()) filters_.push_back(filter);
}

void WindowImplBase::RemoveMessageFilter(IUIMessageFilter* filter) {
  filters_.erase(std::remove(filters_.begin(), filters_.end(), filter), filters_.end());
}

bool WindowImplBase::IsCaptured() const { return input_.IsCaptured() || dragging_ || resize_edges_ != 0; }

bool WindowImplBase::ClientPointUnder(UiPoint screen, UiPoint* client) const {
  GdkWindow* own = gtk_window_ ? gtk_widget_get_window(gtk_window_) : nullptr;
  if (!own || !visible_) return false;
  // The pointer's window among ours (X asks the server which one is on top);
  // none when another program's window or no window of ours is there.
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(own)));
  GdkWindow* under = pointer ? gdk_device_get_window_at_position(pointer, nullptr, nullptr) : nullptr;
  if (IsHosted()) {
    // Inside the host: the pointer is on this window or on one of its children.
    while (under && under != own) under = gdk_window_get_parent(under);
  }
  if (!under || gdk_window_get_toplevel(under) != gdk_window_get_toplevel(own)) return false;
  if (client) *client = {screen.x - rect_.left, screen.y - rect_.top};
  return true;
}

bool WindowImplBase::GetCursorClientPos(UiPoint* client) const {
  GdkWindow* own = gtk_window_ ? gtk_widget_get_window(gtk_window_) : nullptr;
  if (!own || !client) return false;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(own)));
  if (!pointer) return false;
  int x = 0, y = 0;
  gdk_window_get_device_position(own, pointer, &x, &y, nullptr);
  *client = {x, y};
  return true;
}

LRESULT WindowImplBase::DefWindowProc(UINT msg, WPARAM, LPARAM) {
  // The cursor on the window stays what was last set on it (the browser's);
  // the kit sets its own again when the mouse reaches one of its controls.
  if (msg == WM_SETCURSOR) {
    // No cursor kind is -1, so the next UpdateCursor sets its cursor even if the kind is the same
    // as before.
    cursor_kind_ = -1;
    return 1;
  }
  return 0;
}

// The client area inside the shadow band: a window of 400 x 300 with a band of 10 on each side
// gives 10, 10 to 390, 290.
UiRect WindowImplBase::ContentRect() const {
  UiRect rc{0, 0, rect_.Width(), rect_.Height()};
  if (IsShadowAttached()) rc.Deflate(GetShadowCorner());
  return rc;
}

// Returns the edges under p as a bit mask, 0 for none, measured from inside the shadow band. A
// side whose box width is 0 cannot be resized. With a content area of 400 x 300 at 0, 0 and a box
// of 5 all round, the point 2, 297 gives 1 + 8 = 9, the lower left corner.
int WindowImplBase::HitSizeBox(UiPoint p) const {
  if (IsMaximized() || full_screen_) return 0;
  const UiRect& box = GetSizeBox();
  UiRect c = ContentRect();
  if (!c.Contains(p)) return 0;
  int edges = 0;
  if (box.left > 0 && p.x < c.left + box.left) edges |= 1;
  if (box.top > 0 && p.y < c.top + box.top) edges |= 2;
  if (box.right > 0 && p.x >= c.right - box.right) edges |= 4;
  if (box.bottom > 0 && p.y >= c.bottom - box.bottom) edges |= 8;
  return edges;
}

bool WindowImplBase::HitCaption(UiPoint p, Control* hit) const {
  const UiRect& cap = GetCaptionRect();
  UiRect c = ContentRect();
  // Left, top and right are insets from the content area, but cap.bottom is measured down from its
  // top: a bottom of 30 ends the caption 30 pixels below the upper edge.
  UiRect area{c.left + cap.left, c.top + cap.top, c.right - cap.right, c.top + cap.bottom};
  if (!area.Contains(p)) return false;
  // Buttons and text inputs lying in the caption keep their clicks instead of starting a drag.
  return !(hit && (hit->IsButtonLike() || hit->IsTextInput()));
}

LRESULT WindowImplBase::HandleKitMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  // Filters first (the off-screen browser control's input forwarding).
  if (!filters_.empty()) {
    std::vector<IUIMessageFilter*> filters = filters_;
    auto alive = GetWeakFlag();
    for (IUIMessageFilter* f : filters) {
      if (std::find(filters_.begin(), filters_.end(), f) == filters_.end()) continue;
      bool handled = false;
      LRESULT r = f->MessageHandler(msg, wparam, lparam, handled);
      if (alive.expired()) return r;
      if (handled) return r;
    }
  }
  const UiPoint p{GetXLParam(lparam), GetYLParam(lparam)};
  switch (msg) {
    case WM_CLOSE: {
      bool handled = false;
      LRESULT r = OnClose(msg, wparam, lparam, handled);
      if (!handled) DestroyWindow();
      return r;
    }
    case WM_MOUSEMOVE: {
      if (dragging_ || resize_edges_) {
        UiPoint screen{rect_.left + p.x, rect_.top + p.y};
        int dx = screen.x - drag_start_.x, dy = screen.y - drag_start_.y;
        UiRect r = drag_rect_;
        if (dragging_) {
          r.Offset(dx, dy);
          MoveResizeWindow(r, true, false);
        } else {
          UiSize mn = GetMinInfo(), mx = GetMaxInfo();
          int min_w = std::max(1, mn.cx), min_h = std::max(1, mn.cy);
          int max_w = mx.cx > 0 ? mx.cx : 1 << 20, max_h = mx.cy > 0 ? mx.cy : 1 << 20;
          if (resize_edges_ & 1) r.left = std::clamp(r.left + dx, r.right - max_w, r.right - min_w);
          if (resize_edges_ & 4) r.right = std::clamp(r.right + dx, r.left + min_w, r.left + max_w);
          if (resize_edges_ & 2) r.top = std::clamp(r.top + dy, r.bottom - max_h, r.bottom - min_h);
          if (resize_edges_ & 8) r.bottom = std::clamp(r.bottom + dy, r.top + min_h, r.top + max_h);
          MoveResizeWindow(r, true, true);
        }
        return 0;
      }
      input_.MouseMove(p);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A hosted window takes the keyboard when clicked, as a top-level does.
      if (IsHosted() && !gtk_widget_has_focus(gtk_window_)) gtk_widget_grab_focus(gtk_window_);
      if (int edges = HitSizeBox(p)) {
        if (!CanPlaceTopLevels()) {
          // The compositor resizes a window it places itself.
          if (!IsHosted()) BeginDesktopDrag(edges, p);
          return 0;
        }
        resize_edges_ = edges;
        drag_start_ = {rect_.left + p.x, rect_.top + p.y};
        drag_rect_ = rect_;
        return 0;
      }
      Control* hit = input_.FindControlAt(p);
      if (HitCaption(p, hit)) {
        // A double click on the caption of a window that can be maximised
        // maximises or restores it, as on every desktop.
        if (msg == WM_LBUTTONDBLCLK) {
          dragging_ = false;  // begun by the second press
          if ((style_ & WS_MAXIMIZEBOX) && !full_screen_) {
            if (IsMaximized()) Restore();
            else Maximize();
          }
          return 0;
        }
        if (!CanPlaceTopLevels()) {
          // ... and moves it (a hosted window moves with its host).
          if (!IsMaximized() && !full_screen_) BeginDesktopDrag(0, p);
          return 0;
        }
        if (!IsMaximized() && !full_screen_) {
          dragging_ = true;
          drag_start_ = {rect_.left + p.x, rect_.top + p.y};
          drag_rect_ = rect_;
        }
        return 0;
      }
      int64_t modifiers = 0;
      if (wparam & MK_SHIFT) modifiers |= kModifierShift;
      if (wparam & MK_CONTROL) modifiers |= kModifierControl;
      input_.MouseDown(p, WindowInput::kLeft, msg == WM_LBUTTONDBLCLK, modifiers);
      return 0;
    }
    case WM_LBUTTONUP:
      if (dragging_ || resize_edges_) {
        dragging_ = false;
        resize_edges_ = 0;
        return 0;
      }
      input_.MouseUp(p, WindowInput::kLeft);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      input_.MouseDown(p, WindowInput::kRight, msg == WM_RBUTTONDBLCLK);
      return 0;
    case WM_MBUTTONDOWN:
      input_.MouseDown(p, WindowInput::kMiddle, false);
      return 0;
    case WM_RBUTTONUP:
      input_.MouseUp(p, WindowInput::kRight);
      return 0;
    case WM_MOUSELEAVE:
      if (!dragging_ && !resize_edges_) input_.MouseLeave();
      return 0;
    case WM_MOUSEWHEEL:
      input_.MouseWheel({p.x - rect_.left, p.y - rect_.top}, GetWheelDelta(wparam));
      return 0;
    case WM_SETCURSOR:
      if (LowWord(static_cast<uint64_t>(lparam)) == HTCLIENT) {
        int x = 0, y = 0;
        if (GdkWindow* gw = gtk_widget_get_window(gtk_window_)) {
          GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(gw)));
          if (pointer) gdk_window_get_device_position(gw, pointer, &x, &y, nullptr);
        }
        UpdateCursor({x, y});
      }
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      int64_t mods = 0;
      if (GetKeyState(VK_SHIFT) & 0x8000) mods |= kModifierShift;
      if (GetKeyState(VK_CONTROL) & 0x8000) mods |= kModifierControl;
      input_.KeyDown(static_cast<unsigned>(wparam), mods);
      return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      input_.KeyUp(static_cast<unsigned>(wparam), 0);
      return 0;
    case WM_CHAR:
      input_.Char(static_cast<char16_t>(wparam));
      return 0;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      dragging_ = false;
      resize_edges_ = 0;
      input_.CancelMode();
      return 0;
    case WM_ACTIVATE:
      if (LowWord(wparam) == WA_INACTIVE) {
        dragging_ = false;
        resize_edges_ = 0;
      }
      return 0;
    default:
      return 0;
  }
}

void WindowImplBase::BeginDesktopDrag(int edges, UiPoint p) {
  GtkWindow* top = GetTopLevel();
  GdkWindow* gw = gtk_window_ ? gtk_widget_get_window(gtk_window_) : nullptr;
  if (!top || !gw) return;
  int ox = 0, oy = 0;
  gdk_window_get_origin(gw, &ox, &oy);
  const int root_x = ox + p.x, root_y = oy + p.y;
  const guint32 time = gtk_get_current_event_time();
  if (edges == 0) {
    gtk_window_begin_move_drag(top, 1, root_x, root_y, time);
    return;
  }
  const bool l = edges & 1, t = edges & 2, r = edges & 4, b = edges & 8;
  GdkWindowEdge edge = l && t   ? GDK_WINDOW_EDGE_NORTH_WEST
                       : r && t ? GDK_WINDOW_EDGE_NORTH_EAST
                       : l && b ? GDK_WINDOW_EDGE_SOUTH_WEST
                       : r && b ? GDK_WINDOW_EDGE_SOUTH_EAST
                       : l      ? GDK_WINDOW_EDGE_WEST
                       : r      ? GDK_WINDOW_EDGE_EAST
                       : t      ? GDK_WINDOW_EDGE_NORTH
                                : GDK_WINDOW_EDGE_SOUTH;
  gtk_window_begin_resize_drag(top, edge, 1, root_x, root_y, time);
}

void WindowImplBase::UpdateCursor(UiPoint p) {
  int kind = kCursorKindArrow;
  // An edge wins over the control beneath it, in the same order as WM_LBUTTONDOWN decides.
  if (int edges = HitSizeBox(p)) {
    kind = kCursorKindResizeBase + edges;
  } else if (Control* hot = input_.GetHot()) {
    kind = hot->GetCursorType() == kCursorHand ? kCursorKindHand
           : hot->GetCursorType() == kCursorHandIbeam ? kCursorKindIbeam
                                                     : kCursorKindArrow;
  }
  if (kind == cursor_kind_) return;
  cursor_kind_ = kind;
  GdkWindow* gw = gtk_widget_get_window(gtk_window_);
  if (!gw) return;
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(gw), CursorName(kind));
  gdk_window_set_cursor(gw, cursor);
  // The GdkWindow keeps its own reference. A name the cursor theme lacks can give null, and the
  // window then uses its parent's cursor.
  if (cursor) g_object_unref(cursor);
}

// Posts the message instead of destroying at once, so a handler that calls this, such as a
// button's click, can finish while the window still exists.
void WindowImplBase::Close(UINT result) {
  if (!handle_ || destroyed_) return;
  close_result_ = result;
  PostMessage(WM_CLOSE, 0, 0);
}

void WindowImplBase::DestroyWindow() {
  if (!gtk_window_ || destroyed_) return;
  OnWindowDestroying();
  Window::Close();  // the root's "windowclose" event
  // Tested again because the hook or the "windowclose" event may already have destroyed the
  // window.
  if (gtk_window_ && !destroyed_) gtk_widget_destroy(gtk_window_);
}

// destroyed_ is set first, so that SendMessage, SetTimer and Close called during the teardown
// return without effect. WM_DESTROY therefore goes straight to HandleMessage; it is handled while
// the handle is still registered and the timers still exist.
void WindowImplBase::OnDestroyed() {
  if (destroyed_) return;
  destroyed_ = true;
  visible_ = false;
  HandleMessage(WM_DESTROY, 0, 0);
  UnregisterMessageTarget(handle_);
  if (frame_timer_) {
    g_source_remove(frame_timer_);
    frame_timer_ = 0;
  }
  KillAllTimers();
  ReleaseIMContext();
  WindowHandle handle = handle_;
  gtk_window_ = nullptr;
  host_ = nullptr;
  if (creation_failed_) return;
  // Deleted on a later turn: the destruction may run inside this object's own handlers.
  auto weak = GetWeakFlag();
  struct Final {
    WindowImplBase* window;
    std::weak_ptr<base::WeakFlag> alive;
    WindowHandle handle;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* f = static_cast<Final*>(data);
        // The object may have been deleted directly before this turn came; the flag then prevents
        // a second deletion.
        if (!f->alive.expired()) f->window->OnFinalMessage(f->handle);
        return G_SOURCE_REMOVE;
      },
      new Final{this, weak, handle}, [](gpointer data) { delete static_cast<Final*>(data); });
}

void WindowImplBase::OnDraw(cairo_t* cr) {
  double x1, y1, x2, y2;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  // Rounded outwards so that partly covered pixels are painted too: 10.4 to 20.2 becomes 10 to 21.
  UiRect clip{static_cast<int>(std::floor(x1)), static_cast<int>(std::floor(y1)), static_cast<int>(std::ceil(x2)),
              static_cast<int>(std::ceil(y2))};
  {
    CairoSaver save(cr);
    // SOURCE replaces the old pixels; with the default operator a fill of alpha 0 would leave them
    // as they are.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // Without per-pixel alpha the unpainted parts are black, as on a plain window.
    cairo_set_source_rgba(cr, 0, 0, 0, rgba_ ? 0 : 1);
    cairo_paint(cr);
  }
  int next = PaintWindow(*this, cr, clip, NowMs() - created_ms_);
  ++paint_count_;
  // Animated images ask for their next frame.
  if (next >= 0 && !frame_timer_) {
    // One frame timer at most is pending, and never sooner than 10 ms. It clears its id before
    // asking for the redraw, so the next OnDraw can set a new one.
    frame_timer_ = g_timeout_add(
        std::max(10, next),
        [](gpointer data) -> gboolean {
          auto* w = static_cast<WindowImplBase*>(data);
          w->frame_timer_ = 0;
          if (w->gtk_window_) gtk_widget_queue_draw(w->gtk_window_);
          return G_SOURCE_REMOVE;
        },
        this);
  }
}

namespace {

// What a control timer's GLib source carries; both weak flags are checked
// before the control is touched.
struct ControlTimer {
  WindowImplBase* window;
  std::weak_ptr<base::WeakFlag> window_alive;
  Control* control;
  std::weak_ptr<base::WeakFlag> control_alive;
  unsigned id;
};

gboolean FireControlTimer(gpointer data) {
  auto* t = static_cast<ControlTimer*>(data);
  // Either object may have gone while the source waited; ending the source also frees t.
  if (t->window_alive.expired() || t->control_alive.expired()) return G_SOURCE_REMOVE;
  EventArgs msg;
  msg.type = kEventTimer;
  msg.wparam = t->id;
  t->control->HandleMessage(msg);
  // The handler may have killed this timer (then the source is already gone).
  return G_SOURCE_CONTINUE;
}

}  // namespace

bool WindowImplBase::SetTimer(Control* control, unsigned id, unsigned elapse_ms) {
  if (!control || !gtk_window_ || destroyed_) return false;
  // Setting an id that is in use replaces its timer, so a control has one source for each id.
  KillTimer(control, id);
  auto* t = new ControlTimer{this, GetWeakFlag(), control, control->GetWeakFlag(), id};
  // An interval of 0 would fire on every turn of the main loop, hence at least 1 ms.
  unsigned source = g_timeout_add_full(G_PRIORITY_DEFAULT, std::max(1u, elapse_ms), FireControlTimer, t,
                                       [](gpointer data) { delete static_cast<ControlTimer*>(data); });
  timers_[{control, id}] = source;
  return true;
}

void WindowImplBase::KillTimer(Control* control, unsigned id) {
  auto it = timers_.find({control, id});
  if (it == timers_.end()) return;
  unsigned source = it->second;
  timers_.erase(it);
  g_source_remove(source);
}

void WindowImplBase::KillTimers(Control* control) {
  // The keys are ordered by control and then by id, so the search starts at the control's lowest
  // id and the loop ends at the first entry of another control.
  for (auto it = timers_.lower_bound({control, 0u}); it != timers_.end() && it->first.first == control;) {
    unsigned source = it->second;
    it = timers_.erase(it);
    g_source_remove(source);
  }
}

// With nullptr from here, Key leaves the input method out and sends the key as an ordinary
// message.
Control* WindowImplBase::FocusedEditableEdit() const {
  Control* edit = GetFocus();
  return edit && edit->IsEnabled() && edit->IsEditable() ? edit : nullptr;
}

void WindowImplBase::SetFocus(Control* control) {
  Control* old = GetFocus();
  Window::SetFocus(control);
  // The focus is read again because the base call decides where it ends up. Only a real change
  // resets the input method, which drops a composition begun for the old control.
  if (im_context_ && old != GetFocus()) gtk_im_context_reset(im_context_);
}

void WindowImplBase::OnIMCommit(const char* utf8) {
  if (!utf8) return;
  // Committed text arrives as characters, as typed keys do.
  std::u16string text = base::UTF8ToUTF16(utf8);
  auto alive = GetWeakFlag();
  // A character beyond the 16-bit range arrives as two WM_CHAR messages, one for each surrogate.
  for (char16_t ch : text) {
    if (alive.expired()) return;
    SendMessage(WM_CHAR, ch, 0);
  }
}

// Both OnDestroyed and the destructor call this; the pointer set to null makes the second call do
// nothing. The handler is disconnected first, so no commit can reach this object if something else
// still holds the context.
void WindowImplBase::ReleaseIMContext() {
  if (!im_context_) return;
  g_signal_handlers_disconnect_by_data(im_context_, this);
  gtk_im_context_set_client_window(im_context_, nullptr);
  g_object_unref(im_context_);
  im_context_ = nullptr;
}

void WindowImplBase::KillAllTimers() {
  // The map is emptied before the sources go, so code run by their removal finds no ids that are
  // about to end.
  auto timers = std::move(timers_);
  timers_.clear();
  for (const auto& [key, source] : timers) g_source_remove(source);
}

}  // namespace ui
