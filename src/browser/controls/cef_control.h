#pragma once
// comp::CefControl, the browser control whose browser renders off-screen: the
// engine hands every finished frame to the control's BrowserHandler, which
// posts it here (OnPaint); the control keeps the last frame of the page view
// and of the page's popup widget (a <select> list) in two PaintSurfaces and
// paints them whenever the kit paints the control. It tells the engine where
// it is (StoreViewRect), whether it is shown (WasHidden) and focused, and, as
// a message filter of its host window, forwards the mouse and keys that
// concern it (osr_input.cc).
//
// Made by CreateCefControl for the element "CefControl" when the runtime
// renders off-screen:
//
//   comp::CefManager::Instance()->StartEngine(cache, settings, /*offscreen=*/true);
//   ui::Control* c = comp::CreateCefControl(u"CefControl");   // a CefControl
//
// Frames arrive as posted tasks bound to the control's weak token; a frame
// posted before the control went is dropped.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "browser/controls/cef_control_base.h"
#include "ui/message_filter.h"

namespace comp {

// A bitmap that frames are copied into and painted from: width x height
// pixels of 4 bytes (B, G, R, A), rows of width * 4 bytes, top row first, the
// layout of the engine's frames, so a frame is copied in one piece. It is
// made again only when the size changes. A frame the engine lets us keep is
// held by reference instead (Adopt): its pixels never change, so holding it
// is the same as holding a copy, without the copy.
class PaintSurface {
 public:
  PaintSurface() = default;
  PaintSurface(const PaintSurface&) = delete;
  PaintSurface& operator=(const PaintSurface&) = delete;

  // Releases the surface, then makes one of width x height filled with zero.
  // False (and empty, keeping the old width and height) for a size of 0 or
  // below, one too big to address, or when the memory cannot be had.
  bool Recreate(int width, int height);
  // Releases the surface and holds the frame; false (and empty) for none.
  bool Adopt(std::shared_ptr<const engine::PaintFrame> frame);
  void Release();

  bool IsValid() const { return GetPixels() != nullptr; }
  // True when the pixels are the surface's own (Recreate), not a held frame.
  bool OwnsPixels() const { return pixels_ != nullptr; }
  const uint8_t* GetPixels() const { return pixels_ ? pixels_.get() : frame_ ? frame_->data() : nullptr; }
  // The surface's own pixels, to copy a frame into; null when it holds a frame.
  uint8_t* GetWritablePixels() const { return pixels_.get(); }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  size_t GetByteSize() const { return IsValid() ? static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4 : 0; }

 private:
  struct FreeDeleter {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, FreeDeleter> pixels_;
  std::shared_ptr<const engine::PaintFrame> frame_;
  int width_ = 0;
  int height_ = 0;
};

class CefControl : public CefControlBase, public ui::IUIMessageFilter {
 public:
  CefControl() = default;
  ~CefControl() override;

  // ---- ui::Control -----------------------------------------------------------
  // Moves the message filter to the new window and gives the handler its handle.
  void SetWindow(ui::Window* window) override;
  // The engine renders at the control's size.
  void SetPos(const ui::UiRect& rc) override;
  void SetVisible(bool visible) override;
  void SetInternVisible(bool visible) override;
  // Kit focus changes become the engine's focus.
  void HandleMessage(const ui::EventArgs& msg) override;
  // One copy of the view, then at most one of the popup widget.
  void Paint(ui::RenderContext& ctx, const ui::UiRect& paint) override;

  // ---- CefControlBase --------------------------------------------------------
  // The developer tools of this control's browser, for the off-screen browser
  // control view; true always, nothing for any other kind of control.
  bool AttachDevTools(ui::Control* view) override;
  void RequestBrowser() override;

  // ---- HandlerDelegate (posted to the UI thread) -------------------------------
  void OnPaint(RefPtr<engine::Browser> browser, engine::PaintElementType type,
               const std::vector<engine::Rect>& dirty_rects, const void* buffer, int width, int height) override;
  // The same rules; the surface holds the frame instead of a copy of it.
  void OnPaintFrame(RefPtr<engine::Browser> browser, engine::PaintElementType type,
                    const std::vector<engine::Rect>& dirty_rects,
                    std::shared_ptr<const engine::PaintFrame> frame) override;
  void OnPopupShow(RefPtr<engine::Browser> browser, bool show) override;
  void OnPopupSize(RefPtr<engine::Browser> browser, const engine::Rect& rect) override;
  // The engine sized the view when it made it, before the control was laid
  // out: it hears the control's size again once the browser exists.
  void OnAfterCreated(RefPtr<engine::Browser> browser) override;

  // ---- ui::IUIMessageFilter: the host window's input (osr_input.cc) -------------
  ui::LRESULT MessageHandler(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;

  const PaintSurface& GetViewSurface() const { return view_surface; }
  const PaintSurface& GetPopupSurface() const { return popup_surface; }
  const engine::Rect& GetPopupRect() const { return popup_rect; }

 protected:
  void DoInit() override;

 private:
  // The engine hears whether the browser is shown.
  void NotifyHidden();
  // Copies a frame into surface, making it again when the size changed.
  static void CopyFrame(PaintSurface& surface, const void* buffer, int width, int height);
  // Whether a frame of the element type goes into a surface (popup rules).
  PaintSurface* SurfaceFor(engine::PaintElementType type);

  PaintSurface view_surface;
  PaintSurface popup_surface;
  // Where the popup widget lies in view coordinates; no width or height: none.
  engine::Rect popup_rect;
};

}  // namespace comp
