#include "ui/gtk/shadow_wnd_base.h"

#include <gtk/gtk.h>

namespace comp {

// The shadow: the band of shadow.xml around an empty middle, never focused,
// clicks pass through it.
class ShadowWindow : public ui::WindowImplBase {
 public:
  std::u16string GetWindowClassName() const override { return u"ShadowWindow"; }
  std::u16string GetSkinFolder() override { return u"shadow"; }
  std::u16string GetSkinFile() override { return u"shadow.xml"; }

  bool CreateFor(ui::WindowHandle owner) {
    if (!Create(nullptr, u"ShadowWindow", 0, ui::WS_EX_LAYERED, true)) return false;
    (void)owner;
    GtkWindow* w = GTK_WINDOW(GetGtkWindow());
    gtk_window_set_accept_focus(w, FALSE);
    gtk_window_set_focus_on_map(w, FALSE);
    gtk_window_set_skip_taskbar_hint(w, TRUE);
    gtk_window_set_skip_pager_hint(w, TRUE);
    gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_UTILITY);
    if (GdkWindow* gw = gtk_widget_get_window(GetGtkWindow())) {
      cairo_region_t* none = cairo_region_create();
      gdk_window_input_shape_combine_region(gw, none, 0, 0);
      cairo_region_destroy(none);
    }
    return true;
  }

  // The band width the shadow document adds on each side.
  ui::UiRect Band() const { return IsShadowAttached() ? GetShadowCorner() : ui::UiRect{}; }

  // The owner is going away: the shadow goes with it.
  void Detach() { Close(0); }
};

ShadowWndBase::ShadowWndBase() = default;

ShadowWndBase::~ShadowWndBase() {
  if (ShadowWindow* shadow = Shadow()) shadow->Detach();
}

ui::WindowHandle ShadowWndBase::Create(ui::WindowHandle parent, const std::u16string& name, uint32_t style,
                                       uint32_t ex_style, bool, const ui::UiRect& rc) {
  // The shadow exists first so that the window's first placement moves it too.
  // A desktop that places windows itself draws its own shadows: there the
  // window has none, as a second top-level could not follow it.
  if (!shadow_ && CanPlaceTopLevels()) {
    auto* shadow = new ShadowWindow;
    if (shadow->CreateFor(nullptr)) {
      shadow_ = shadow;
      shadow_alive_ = shadow->GetWeakFlag();
    }
    // A shadow without its document was shown as a failure and is not used;
    // its object stays (the kit keeps objects whose creation failed).
  }
  ui::WindowHandle handle = WindowImplBase::Create(parent, name, style, ex_style, false, rc);
  if (!handle && Shadow()) {
    Shadow()->Detach();
    shadow_ = nullptr;
  }
  OnWindowPlacementChanged();
  return handle;
}

ui::WindowImplBase* ShadowWndBase::GetShadowWindow() const { return Shadow(); }

void ShadowWndBase::OnWindowPlacementChanged() {
  ShadowWindow* shadow = Shadow();
  if (!shadow || !shadow->GetGtkWindow() || !GetGtkWindow() || IsCreating()) return;
  ui::UiRect band = shadow->Band();
  ui::UiRect r = GetWindowRect();
  ui::UiRect outer{r.left - band.left, r.top - band.top, r.right + band.right, r.bottom + band.bottom};
  GdkScreen* screen = gtk_widget_get_screen(GetGtkWindow());
  bool show = IsWindowVisible() && !IsMaximized() && !IsMinimized() && gdk_screen_is_composited(screen);
  // Under the window: shown without focus, then stacked below it.
  shadow->SetPos(outer, false, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE | (show ? ui::SWP_SHOWWINDOW : ui::SWP_HIDEWINDOW));
  if (show) {
    GdkWindow* mine = gtk_widget_get_window(GetGtkWindow());
    GdkWindow* theirs = gtk_widget_get_window(shadow->GetGtkWindow());
    if (mine && theirs) gdk_window_restack(theirs, mine, FALSE);
  }
}

void ShadowWndBase::OnWindowDestroying() {
  if (ShadowWindow* shadow = Shadow()) shadow->Detach();
  shadow_ = nullptr;
}

}  // namespace comp
