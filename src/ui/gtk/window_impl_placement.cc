// WindowImplBase's place on the screen: showing, placing, sizing, the
// minimised and maximised states and the work area, on GTK.

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "base/string_util.h"
#include "ui/control.h"
#include "ui/gtk/window_impl_base.h"
// Last: Xlib's macros would clash with the kit's names.
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace ui {
namespace {

GdkMonitor* PrimaryMonitor(GdkDisplay* display) {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  return monitor ? monitor : gdk_display_get_monitor(display, 0);
}

// The monitor a window is on, judged by the middle of where the kit placed it
// (a window not shown yet has no place on the screen of its own), else the
// primary (or first) one; null without a display.
GdkMonitor* MonitorOf(GtkWidget* window, const UiRect& rect) {
  GdkDisplay* display = window ? gtk_widget_get_display(window) : gdk_display_get_default();
  if (!display) return nullptr;
  GdkMonitor* monitor = nullptr;
  if (!rect.IsEmpty())
    monitor = gdk_display_get_monitor_at_point(display, rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
  else if (GdkWindow* gw = window ? gtk_widget_get_window(window) : nullptr)
    monitor = gdk_display_get_monitor_at_window(display, gw);
  return monitor ? monitor : PrimaryMonitor(display);
}

// The monitor with the pointer, the primary where the pointer is not known.
GdkMonitor* PointerMonitor(GtkWidget* window) {
  GdkDisplay* display = window ? gtk_widget_get_display(window) : gdk_display_get_default();
  if (!display) return nullptr;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  GdkScreen* screen = nullptr;
  int x = 0, y = 0;
  if (pointer) gdk_device_get_position(pointer, &screen, &x, &y);
  GdkMonitor* monitor = screen ? gdk_display_get_monitor_at_point(display, x, y) : nullptr;
  return monitor ? monitor : PrimaryMonitor(display);
}

UiRect WorkAreaOf(GdkMonitor* monitor) {
  GdkRectangle area{0, 0, 0, 0};
  gdk_monitor_get_workarea(monitor, &area);
  return {area.x, area.y, area.x + area.width, area.y + area.height};
}

// Whether the window manager takes a window's maximised (or full-screen)
// state: on X11 only one that says it supports the state does (with none the
// kit sizes the window itself); other desktops always do.
bool DesktopTakesState(GtkWidget* window, const char* net_wm_state) {
#ifdef GDK_WINDOWING_X11
  GdkScreen* screen = gtk_widget_get_screen(window);
  if (GDK_IS_X11_SCREEN(screen)) return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern(net_wm_state, FALSE));
#endif
  (void)window;
  (void)net_wm_state;
  return true;
}

}  // namespace

// Showing reports the window's place with WM_MOVE, as Win32 does when a
// window is first shown: an owner that keeps a window glued to itself places
// it then, even though it was centred while hidden.
void WindowImplBase::ReportShown() {
  auto alive = GetWeakFlag();
  OnWindowPlacementChanged();
  if (!alive.expired()) {
    reported_pos_ = {-100000, -100000};
    SendMoveMessage();
  }
}

void WindowImplBase::ShowWindow(bool show, bool take_focus) {
  if (creating_) {
    visible_ = show;
    pending_focus_ = take_focus;
    return;
  }
  if (!gtk_window_ || destroyed_) return;
  if (show && IsHosted()) {
    // Inside the host: shown at its place, above what the host shows there.
    bool was = visible_;
    visible_ = true;
    PlaceHosted();
    gtk_widget_show(gtk_window_);
    if (GdkWindow* gw = gtk_widget_get_window(gtk_window_)) gdk_window_raise(gw);
    if (take_focus) gtk_widget_grab_focus(gtk_window_);
    if (!was) ReportShown();
  } else if (show) {
    GtkWindow* w = GTK_WINDOW(gtk_window_);
    gtk_window_move(w, rect_.left, rect_.top);
    gtk_window_set_focus_on_map(w, take_focus);
    gtk_window_set_accept_focus(w, TRUE);
    bool was = visible_;
    visible_ = true;
    shown_once_ = true;
    gtk_widget_show(gtk_window_);
    if (take_focus) gtk_window_present(w);
    gtk_window_set_focus_on_map(w, TRUE);
    if (!was) ReportShown();
  } else {
    if (!visible_) return;
    visible_ = false;
    input_.CancelMode();
    dragging_ = false;
    resize_edges_ = 0;
    gtk_widget_hide(gtk_window_);
    OnWindowPlacementChanged();
  }
}

void WindowImplBase::CenterWindow() {
  if (!gtk_window_) return;
  WindowImplBase* owner = FromHandle(owner_);
  if (owner && owner->IsWindowVisible()) {
    // On the owner, kept on the work area of the owner's monitor.
    UiRect area = owner->GetWindowRect();
    UiRect work = owner->GetMonitorWorkArea();
    if (WindowImplBase* host = Host()) work = host->GetWindowRect();  // a hosted one within its host
    int w = rect_.Width(), h = rect_.Height();
    int x = std::max(work.left, std::min(area.left + (area.Width() - w) / 2, work.right - w));
    int y = std::max(work.top, std::min(area.top + (area.Height() - h) / 2, work.bottom - h));
    MoveResizeWindow({x, y, x + w, y + h}, true, false);
    return;
  }
  // A new window opens where the player is looking: the pointer's monitor.
  CenterOnWorkArea(shown_once_ ? MonitorOf(gtk_window_, rect_) : PointerMonitor(gtk_window_));
}

void WindowImplBase::CenterWindowOnMonitorOf(WindowHandle other) {
  if (!gtk_window_) return;
  WindowImplBase* window = FromHandle(other);
  if (!window || !window->gtk_window_) {
    CenterWindow();
    return;
  }
  CenterOnWorkArea(MonitorOf(window->gtk_window_, window->rect_));
}

void WindowImplBase::CenterOnWorkArea(GdkMonitor* monitor) {
  if (!monitor) return;
  UiRect work = WorkAreaOf(monitor);
  int w = rect_.Width(), h = rect_.Height();
  // Keep the window on the work area; one larger than it starts at its top left.
  int x = std::max(work.left, work.left + (work.Width() - w) / 2);
  int y = std::max(work.top, work.top + (work.Height() - h) / 2);
  MoveResizeWindow({x, y, x + w, y + h}, true, false);
}

void WindowImplBase::SetPos(const UiRect& rc, bool, UINT flags, WindowHandle insert_after, bool) {
  if (!gtk_window_ || destroyed_) return;
  if (flags & SWP_HIDEWINDOW) ShowWindow(false, false);
  MoveResizeWindow(rc, !(flags & SWP_NOMOVE), !(flags & SWP_NOSIZE));
  if (flags & SWP_SHOWWINDOW) ShowWindow(true, !(flags & SWP_NOACTIVATE));
  if (!(flags & SWP_NOZORDER)) {
    GdkWindow* mine = gtk_widget_get_window(gtk_window_);
    WindowImplBase* other = FromHandle(insert_after);
    // A hosted window is stacked among the host's children only: above the host's own content.
    if (IsHosted() && other && !other->IsHosted()) {
      other = nullptr;
      insert_after = nullptr;
    }
    GdkWindow* theirs = other && other->gtk_window_ ? gtk_widget_get_window(other->gtk_window_) : nullptr;
    if (mine && theirs) gdk_window_restack(mine, theirs, FALSE);
    else if (mine && !insert_after && visible_) gdk_window_raise(mine);
  }
}

void WindowImplBase::MoveResizeWindow(const UiRect& rc, bool move, bool size) {
  if (!gtk_window_ || destroyed_) return;
  UiRect r = rect_;
  if (move) {
    r = {rc.left, rc.top, rc.left + rect_.Width(), rc.top + rect_.Height()};
    if (!IsHosted()) gtk_window_move(GTK_WINDOW(gtk_window_), rc.left, rc.top);
  }
  rect_ = r;
  if (move && IsHosted()) PlaceHosted();
  auto alive = GetWeakFlag();
  if (move) SendMoveMessage();
  if (alive.expired()) return;
  if (size) Resize(rc.Width(), rc.Height());
  if (!alive.expired()) OnWindowPlacementChanged();
}

void WindowImplBase::Resize(int width, int height) {
  // GTK windows are at least one pixel; the kit's own size keeps the request.
  Window::Resize(width, height);
  if (!gtk_window_ || destroyed_) return;
  int w = std::max(1, width), h = std::max(1, height);
  if (IsHosted()) gtk_widget_set_size_request(gtk_window_, w, h);
  else gtk_window_resize(GTK_WINDOW(gtk_window_), w, h);
  rect_.right = rect_.left + w;
  rect_.bottom = rect_.top + h;
  ApplyRoundCorner();
  gtk_widget_queue_draw(gtk_window_);
  SendSizeMessage();
}

void WindowImplBase::SendSizeMessage() {
  UiSize s{rect_.Width(), rect_.Height()};
  if (IsMinimized()) s = {0, 0};
  if (s == reported_size_) return;
  // Recorded before sending, so a handler of WM_SIZE that asks for the same size again stops at
  // the test above instead of recursing.
  reported_size_ = s;
  WPARAM type = IsMinimized() ? SIZE_MINIMIZED : IsMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
  SendMessage(WM_SIZE, type, MakeLParam(s.cx, s.cy));
}

void WindowImplBase::SendMoveMessage() {
  FollowHost();
  UiPoint pos{rect_.left, rect_.top};
  if (pos == reported_pos_) return;
  reported_pos_ = pos;
  SendMessage(WM_MOVE, 0, MakeLParam(pos.x, pos.y));
}

void WindowImplBase::ApplyRoundCorner() {
  if (!gtk_window_ || IsMinimized()) return;
  UiSize round = GetRoundCorner();
  if (round.cx <= 0 || round.cy <= 0) return;
  const int w = rect_.Width(), h = rect_.Height();
  // The corner size is the full width and height of the ellipse, so the radii are half of it.
  const double rx = round.cx / 2.0, ry = round.cy / 2.0;
  cairo_region_t* region = cairo_region_create();
  // Rows within the corner ellipses are cut at both ends; the middle is whole.
  int corner_rows = std::min(static_cast<int>(std::ceil(ry)), h / 2);
  for (int y = 0; y < corner_rows; ++y) {
    // Each row is measured at its centre. With an 8 by 8 corner both radii are 4; row 0 has dy
    // 0.875 and inset 2, row 1 has dy 0.625 and inset 1, and rows 2 and 3 round to 0.
    double dy = (ry - y - 0.5) / ry;
    int inset = static_cast<int>(std::lround(rx - rx * std::sqrt(std::max(0.0, 1 - dy * dy))));
    cairo_rectangle_int_t top{inset, y, std::max(0, w - 2 * inset), 1};
    cairo_rectangle_int_t bottom{inset, h - 1 - y, std::max(0, w - 2 * inset), 1};
    cairo_region_union_rectangle(region, &top);
    cairo_region_union_rectangle(region, &bottom);
  }
  // corner_rows is at most h / 2, so top and bottom rows never overlap: with h 5 and two corner
  // rows, the middle is the single row 2.
  cairo_rectangle_int_t middle{0, corner_rows, w, std::max(0, h - 2 * corner_rows)};
  cairo_region_union_rectangle(region, &middle);
  gtk_widget_shape_combine_region(gtk_window_, region);
  cairo_region_destroy(region);
}

void WindowImplBase::SetTitle(const std::u16string& title) {
  Window::SetTitle(title);
  if (gtk_window_ && !IsHosted()) gtk_window_set_title(GTK_WINDOW(gtk_window_), base::UTF16ToUTF8(title).c_str());
}

void WindowImplBase::Minimize() {
  if (!gtk_window_ || IsMinimized()) return;
  // Hosted: the one window the desktop sees goes.
  if (WindowImplBase* host = Host()) {
    host->Minimize();
    return;
  }
  bool was_max = IsMaximized();
  Window::Minimize();
  if (was_max) Window::Maximize();
  Window::Minimize();
  gtk_window_iconify(GTK_WINDOW(gtk_window_));
  input_.CancelMode();
  SendSizeMessage();
}

void WindowImplBase::Maximize() {
  if (!gtk_window_) return;
  if (IsMinimized()) {
    if (!IsHosted()) gtk_window_deiconify(GTK_WINDOW(gtk_window_));
    Window::Restore();
  }
  if (IsMaximized()) {
    SendSizeMessage();
    return;
  }
  restore_rect_ = rect_;
  Window::Maximize();
  // The desktop's maximised state, so that its panels, snapping and tiling
  // treat the window as maximised (a compositor that places the windows
  // always takes it); without a window manager that has one the kit fills
  // the work area itself, as it does for a window hosted in another.
  if (DesktopMaximizes())
    gtk_window_maximize(GTK_WINDOW(gtk_window_));
  else MoveResizeWindow(GetMonitorWorkArea(), true, true);
  ShowMaximizedState();
  reported_size_ = {-1, -1};
  SendSizeMessage();
}

bool WindowImplBase::DesktopMaximizes() const {
  return !IsHosted() && (!CanPlaceTopLevels() || DesktopTakesState(gtk_window_, "_NET_WM_STATE_MAXIMIZED_VERT"));
}

void WindowImplBase::ShowMaximizedState() {
  Control* max = FindControl(u"maxbtn");
  Control* restore = FindControl(u"restorebtn");
  if (!max || !restore) return;
  max->SetVisible(!IsMaximized());
  restore->SetVisible(IsMaximized());
}

void WindowImplBase::Restore() {
  if (!gtk_window_) return;
  if (IsMinimized()) {
    bool was_max = IsMaximized();
    if (!IsHosted()) gtk_window_deiconify(GTK_WINDOW(gtk_window_));
    Window::Restore();
    if (was_max) Window::Maximize();
    reported_size_ = {-1, -1};
    SendSizeMessage();
    return;
  }
  if (!IsMaximized()) return;
  Window::Restore();
  // The window manager puts the window back where it was before; the kit
  // does so itself where it sized the window.
  if (DesktopMaximizes())
    gtk_window_unmaximize(GTK_WINDOW(gtk_window_));
  else if (!restore_rect_.IsEmpty()) MoveResizeWindow(restore_rect_, true, true);
  ShowMaximizedState();
  reported_size_ = {-1, -1};
  SendSizeMessage();
}

void WindowImplBase::SetFullScreen(bool full_screen) {
  if (!gtk_window_ || destroyed_ || full_screen == full_screen_ || IsHosted()) return;
  GtkWindow* w = GTK_WINDOW(gtk_window_);
  if (full_screen) {
    before_full_screen_ = rect_;
    maximized_before_full_screen_ = IsMaximized();
    full_screen_ = true;
    GdkRectangle monitor{0, 0, 0, 0};
    if (GdkMonitor* m = MonitorOf(gtk_window_, rect_)) gdk_monitor_get_geometry(m, &monitor);
    // The desktop covers its monitor with the window and keeps where it was;
    // without a window manager that can, the kit covers the monitor itself.
    gtk_window_fullscreen(w);
    if (!DesktopTakesState(gtk_window_, "_NET_WM_STATE_FULLSCREEN") && monitor.width > 0 && monitor.height > 0)
      MoveResizeWindow({monitor.x, monitor.y, monitor.x + monitor.width, monitor.y + monitor.height}, true, true);
    gtk_window_present(w);
    return;
  }
  full_screen_ = false;
  gtk_window_unfullscreen(w);
  // The window manager puts it back as it was, maximised or not.
  if (!DesktopTakesState(gtk_window_, "_NET_WM_STATE_FULLSCREEN")) {
    UiRect back = maximized_before_full_screen_ ? GetMonitorWorkArea() : before_full_screen_;
    // Place and size in one request first: GTK moves a mapped window at once
    // with its full-screen size, and that stale size, laid out, would keep the
    // window from shrinking back.
    GdkWindow* gdk_window = gtk_widget_get_window(gtk_window_);
    if (gdk_window && !back.IsEmpty()) gdk_window_move_resize(gdk_window, back.left, back.top, back.Width(), back.Height());
    if (!back.IsEmpty()) MoveResizeWindow(back, true, true);
  }
  reported_size_ = {-1, -1};
  SendSizeMessage();
}

void WindowImplBase::Invalidate(const UiRect& rc) {
  Window::Invalidate(rc);
  if (!gtk_window_ || destroyed_ || rc.IsEmpty()) return;
  gtk_widget_queue_draw_area(gtk_window_, rc.left, rc.top, rc.Width(), rc.Height());
}

void WindowImplBase::NeedUpdate() {
  Window::NeedUpdate();
  if (gtk_window_ && !destroyed_) gtk_widget_queue_draw(gtk_window_);
}

UiRect WindowImplBase::GetMonitorWorkArea() const {
  GdkMonitor* monitor = MonitorOf(gtk_window_, rect_);
  if (!monitor) return Window::GetMonitorWorkArea();
  return WorkAreaOf(monitor);
}

}  // namespace ui
