#pragma once
// ui::WindowImplBase, the kit's real window on GTK 3: a borderless GtkWindow
// whose whole area is painted by the window's controls (the document's
// "caption" area drags it, its "sizebox" borders resize it), with a GtkFixed
// on top in which native child widgets (browser views) are placed at a
// control's rectangle. The GtkFixed is the window handle.
//
// Windows derive from it and override the hooks: class name, skin folder and
// file, InitWindow, CreateControl, the message hook HandleMessage and the close
// hook OnClose. Every message (translated GDK events, posted messages) goes
// to HandleMessage; the base version is the kit's own handling, which first
// offers the message to the registered filters. A hook that overrides
// HandleMessage passes the message on and returns the kit's result.
//
// Window objects live on the heap: the kit deletes the object after its
// window has been destroyed (OnFinalMessage).
//
//   class Launcher : public ui::WindowImplBase {
//     std::u16string GetWindowClassName() const override { return u"Game_start"; }
//     std::u16string GetSkinFolder() override { return u"cef"; }
//     std::u16string GetSkinFile() override { return u"basic.xml"; }
//   };
//   auto* w = new Launcher;
//   w->Create(nullptr, u"Game_start", ui::WS_CAPTION | ui::WS_SYSMENU, 0);
//   w->CenterWindow();
//   w->ShowWindow(true, true);

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/message_filter.h"
#include "ui/window.h"
#include "ui/window_input.h"
#include "ui/window_message.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _cairo cairo_t;
typedef union _GdkEvent GdkEvent;
typedef struct _GtkIMContext GtkIMContext;
typedef struct _GdkMonitor GdkMonitor;

namespace ui {

class WindowImplBase : public Window, public MessageTarget {
 public:
  WindowImplBase();
  ~WindowImplBase() override;

  // ---- Hooks -----------------------------------------------------------------
  // The window class name (kept as the GTK window role and widget name).
  virtual std::u16string GetWindowClassName() const { return u"MorvaneWindow"; }
  // The message hook; the base version is the kit's handling.
  virtual LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam);
  // The close hook, run for WM_CLOSE; handled = true keeps the window.
  virtual LRESULT OnClose(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  // Runs after the window has been destroyed; deletes the object.
  virtual void OnFinalMessage(WindowHandle handle);
  // Sees every key the player presses in the window before anything else
  // does: the kit's controls, an input method, a browser view inside it. vk is
  // the virtual-key code; modifiers kModifierShift | kModifierControl |
  // kModifierAlt. True takes the key: its repeats while held and its release
  // go nowhere. Only the keyboard reaches it, never a page's script.
  virtual bool OnAcceleratorKey(unsigned vk, int64_t modifiers) {
    (void)vk;
    (void)modifiers;
    return false;
  }

  // ---- Window operations -------------------------------------------------
  // Creates the window and builds it from its document. parent is the owner;
  // name the initial window text; style the WS_* flags (WS_VISIBLE shows it
  // after creation, WS_MAXIMIZE maximises it; the caption is always the
  // kit's own); layered asks for a per-pixel alpha window where the screen
  // composites. rc, when not empty, is the initial place. Returns the handle,
  // or nullptr when the document cannot be read (the failure was shown; the
  // object then stays alive with no window, every operation doing nothing).
  WindowHandle Create(WindowHandle parent, const std::u16string& name, uint32_t style, uint32_t ex_style,
                      bool layered = true, const UiRect& rc = {});
  WindowHandle GetHWND() const override { return handle_; }
  // The widget the window is: its GtkWindow, or, for a hosted window, the
  // widget inside its host's GtkWindow.
  GtkWidget* GetGtkWindow() const { return gtk_window_; }
  // The GtkWindow the window is shown in: its own, or its host's.
  GtkWindow* GetTopLevel() const;
  // Whether the desktop lets a program place its top-level windows (X11 does,
  // Wayland does not). Where it does not, a window created with an owner is
  // hosted: it is shown inside the owner's top-level window, at its place
  // there, instead of in a top-level window of its own.
  static bool CanPlaceTopLevels();
  bool IsHosted() const { return hosted_in_ != nullptr; }
  // The container native child widgets go in (the same widget as the handle).
  GtkWidget* GetHostContainer() const { return host_; }

  // Posts WM_CLOSE; the close hook then runs and the window is destroyed.
  void Close(UINT result);
  void Close() override { Close(1); }
  UINT GetCloseResult() const { return close_result_; }
  void ShowWindow(bool show = true, bool take_focus = true);
  // Centres on the owner; a window without one on the work area of its
  // monitor, or, before it is first shown, of the monitor with the pointer
  // (the primary where that is not known).
  void CenterWindow();
  // Centres on the work area of the monitor another window is on (a window
  // that opens where the player's other window is).
  void CenterWindowOnMonitorOf(WindowHandle other);
  // rc in screen coordinates; flags SWP_*; insert_after: the window this one
  // goes below (nullptr: the top). DPI scaling is off in this kit, and
  // content_rect (the shadow flag) uses rc unchanged as well.
  void SetPos(const UiRect& rc, bool need_dpi_scale, UINT flags, WindowHandle insert_after = nullptr,
              bool content_rect = false);
  // The window's rectangle in screen coordinates.
  UiRect GetWindowRect() const { return rect_; }
  bool IsWindowVisible() const { return visible_; }
  void SetWindowText(const std::u16string& text) { SetTitle(text); }
  void SetTitle(const std::u16string& title) override;
  void Resize(int width, int height) override;
  void Minimize() override;
  void Maximize() override;
  void Restore() override;
  bool IsActive() const { return active_; }
  // Full screen: the window covers its whole monitor (the desktop's panels
  // too); leaving puts it back where it was, maximised or not.
  void SetFullScreen(bool full_screen);
  bool IsFullScreen() const { return full_screen_; }

  // ---- Messages ----------------------------------------------------------------
  // Runs the message now, through the hook.
  LRESULT SendMessage(UINT msg, WPARAM wparam, LPARAM lparam);
  bool PostMessage(UINT msg, WPARAM wparam, LPARAM lparam) { return ui::PostMessage(handle_, msg, wparam, lparam); }
  void AddMessageFilter(IUIMessageFilter* filter) override;
  void RemoveMessageFilter(IUIMessageFilter* filter) override;
  // True while the kit holds the mouse capture (a press on a control, a drag).
  bool IsCaptured() const override;
  bool ClientPointUnder(UiPoint screen, UiPoint* client) const override;
  bool GetCursorClientPos(UiPoint* client) const override;
  LRESULT DefWindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;
  WindowInput& GetInput() { return input_; }
  // The input method of the window: keys go through it while an editable
  // edit has the focus, and the text it commits arrives as WM_CHAR messages.
  GtkIMContext* GetIMContext() const { return im_context_; }
  // The window of a handle, or nullptr.
  static WindowImplBase* FromHandle(WindowHandle handle);

  // ---- Services for controls -----------------------------------------------
  void Invalidate(const UiRect& rc) override;
  void NeedUpdate() override;
  UiRect GetMonitorWorkArea() const override;
  // Control timers on the GLib loop; a timer of a deleted control or of a
  // destroyed window never calls back.
  bool SetTimer(Control* control, unsigned id, unsigned elapse_ms) override;
  void KillTimer(Control* control, unsigned id) override;
  void KillTimers(Control* control) override;
  // A composition in progress is dropped when the focus moves.
  void SetFocus(Control* control) override;
  size_t GetTimerCount() const { return timers_.size(); }
  // Number of frames painted so far (tests and benchmarks wait on it).
  uint64_t GetPaintCount() const { return paint_count_; }

  LRESULT OnPostedMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;

 protected:
  // The kit's own handling of a message, after the filters.
  LRESULT HandleKitMessage(UINT msg, WPARAM wparam, LPARAM lparam);
  // Geometry or visibility changed (the shadow window follows).
  virtual void OnWindowPlacementChanged() {}
  // The window is about to be destroyed.
  virtual void OnWindowDestroying() {}
  bool IsCreating() const { return creating_; }

 private:
  friend struct WindowImplBaseGtk;
  void DestroyWindow();
  void MoveResizeWindow(const UiRect& rc, bool move, bool size);
  void SendSizeMessage();
  void SendMoveMessage();
  // The window has just been shown: its placement changed, and its place is
  // reported with WM_MOVE even when it has not moved.
  void ReportShown();
  // The maximised state changed: the document's maximise and restore buttons show it.
  void ShowMaximizedState();
  // Whether the desktop maximises and restores this window: a window manager
  // that has the state, or a compositor that places the windows; false for a
  // window hosted in another, and where the kit sizes the window itself.
  bool DesktopMaximizes() const;
  // Centres on the work area of monitor (a GdkMonitor).
  void CenterOnWorkArea(GdkMonitor* monitor);
  void ApplyRoundCorner();
  void UpdateCursor(UiPoint p);
  // Hands a caption drag (edges 0) or a border resize to the desktop, which
  // places the window where the kit cannot.
  void BeginDesktopDrag(int edges, UiPoint p);
  // Which sizebox border p lies on: bit 1 left, 2 top, 4 right, 8 bottom; 0 none.
  int HitSizeBox(UiPoint p) const;
  bool HitCaption(UiPoint p, Control* hit) const;
  UiRect ContentRect() const;
  void OnDraw(cairo_t* cr);
  void OnDestroyed();
  void KillAllTimers();
  // The focused edit that input-method text goes to, or nullptr.
  Control* FocusedEditableEdit() const;
  void OnIMCommit(const char* utf8);
  void ReleaseIMContext();
  // The top-level kit window a window owned by parent is hosted in, or nullptr
  // when it gets a top-level of its own.
  static WindowImplBase* HostFor(WindowHandle parent);
  WindowImplBase* Host() const;
  // A hosted window's widget goes to its place in the host.
  void PlaceHosted();
  // This window moved: the windows hosted in it keep their place inside it.
  void FollowHost();

  GtkWidget* gtk_window_ = nullptr;
  // The handle of the window this one is hosted in.
  WindowHandle hosted_in_ = nullptr;
  // A hosted window's place inside its host.
  UiPoint hosted_offset_;
  GtkWidget* host_ = nullptr;
  GtkIMContext* im_context_ = nullptr;
  WindowHandle handle_ = nullptr;
  WindowHandle owner_ = nullptr;
  WindowInput input_;
  std::vector<IUIMessageFilter*> filters_;
  UiRect rect_;
  UiRect restore_rect_;
  UINT close_result_ = 0;
  uint32_t style_ = 0;
  bool creating_ = false;
  bool shown_once_ = false;
  bool visible_ = false;
  bool pending_focus_ = true;
  bool active_ = false;
  bool rgba_ = false;
  bool destroyed_ = false;
  bool creation_failed_ = false;
  bool full_screen_ = false;
  // Where the window was before full screen.
  UiRect before_full_screen_;
  bool maximized_before_full_screen_ = false;
  // Keys the accelerator hook took and that are still down: their repeats
  // and their releases go nowhere.
  std::vector<unsigned> taken_keys_;
  // Caption drag and sizebox resize in progress.
  int resize_edges_ = 0;
  bool dragging_ = false;
  UiPoint drag_start_;  // screen point where the drag began
  UiRect drag_rect_;    // the window's rectangle then
  int cursor_kind_ = -1;
  uint64_t paint_count_ = 0;
  int64_t created_ms_ = 0;
  unsigned frame_timer_ = 0;
  // GLib source of each running control timer.
  std::map<std::pair<Control*, unsigned>, unsigned> timers_;
  UiSize reported_size_{-1, -1};
  UiPoint reported_pos_{-100000, -100000};
};

}  // namespace ui
