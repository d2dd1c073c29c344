#pragma once
// comp::ShadowWndBase, a kit window with a drop shadow drawn by a separate
// window ("ShadowWindow", built from shadow/shadow.xml) that stays under the
// window and around it by the shadow document's band: it follows every move,
// resize, show and hide, is hidden while the window is maximised or
// minimised, takes no input and no focus, and goes with the window. The
// shadow shows only where the screen composites (per-pixel alpha); its place
// is kept either way. The window itself is an ordinary, not layered, window.
//
//   class GameForm : public comp::ShadowWndBase { ... };
//   auto* form = new GameForm;
//   form->Create(nullptr, u"Game_client", ui::WS_VISIBLE | ui::WS_MAXIMIZE, 0);

#include "ui/gtk/window_impl_base.h"

namespace comp {

class ShadowWindow;

class ShadowWndBase : public ui::WindowImplBase {
 public:
  ShadowWndBase();
  ~ShadowWndBase() override;

  // As WindowImplBase::Create; layered is ignored.
  ui::WindowHandle Create(ui::WindowHandle parent, const std::u16string& name, uint32_t style, uint32_t ex_style,
                          bool layered = false, const ui::UiRect& rc = {});
  // The shadow window (nullptr before creation or when its document is missing).
  ui::WindowImplBase* GetShadowWindow() const;

 protected:
  void OnWindowPlacementChanged() override;
  void OnWindowDestroying() override;

 private:
  ShadowWindow* Shadow() const { return shadow_alive_.expired() ? nullptr : shadow_; }

  // The kit deletes the shadow once its window is gone; the flag tells.
  ShadowWindow* shadow_ = nullptr;
  std::weak_ptr<base::WeakFlag> shadow_alive_;
};

}  // namespace comp
