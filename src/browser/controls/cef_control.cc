/*
 * Keeps an off-screen browser's last frames and paints them in a kit control. A frame comes in
 * through OnPaint, which copies it, or OnPaintFrame, which holds it; SurfaceFor picks the surface,
 * and Invalidate leads to Paint, which draws the view and then the popup. Position, visibility and
 * focus go the other way, to the engine through browser_handler, which is made during DoInit.
 * popup_rect links the popup methods: OnPopupSize fills it, OnPopupShow empties it, and SurfaceFor
 * and Paint take an empty one to mean no popup.
 */
#include "browser/controls/cef_control.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/thread_manager.h"
#include "ui/event.h"
#include "ui/render_context.h"
#include "ui/window.h"

namespace comp {

// ---- PaintSurface -------------------------------------------------------------

void PaintSurface::FreeDeleter::operator()(uint8_t* p) const { std::free(p); }

// The width and height stay as they were, so a matching size alone does not prove there are
// pixels; CopyFrame tests OwnsPixels as well.
void PaintSurface::Release() {
  pixels_.reset();
  frame_.reset();
}

bool PaintSurface::Adopt(std::shared_ptr<const engine::PaintFrame> frame) {
  Release();
  if (!frame || !frame->IsValid())
    return false;
  // Read before the move below, which leaves the frame parameter null.
  width_ = frame->width();
  height_ = frame->height();
  frame_ = std::move(frame);
  return true;
}

bool PaintSurface::Recreate(int width, int height) {
  Release();
  if (width <= 0 || height <= 0)
    return false;
  // Taken in 64 bits, where even two largest ints times 4 do not wrap. 30000 x 20000 gives
  // 2,400,000,000 bytes, above the int limit of 2,147,483,647, so that size is refused.
  const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
  // Rows are addressed with int offsets by the painters.
  if (bytes > static_cast<uint64_t>(std::numeric_limits<int>::max()))
    return false;
  // calloc: zeroed, and large blocks come as fresh zero pages.
  pixels_.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1)));
  if (!pixels_)
    return false;
  width_ = width;
  height_ = height;
  return true;
}

// ---- CefControl -----------------------------------------------------------------

CefControl::~CefControl() {
  if (browser_handler) {
    if (browser_handler->CurrentBrowser()) {
      browser_handler->CloseAllBrowser();
    } else {
      // A browser still on its way is closed once it arrives, so that it is
      // not left open and counted with nobody to show it.
      // The engine keeps the handler alive as the browser's client till then.
      std::weak_ptr<BrowserHandler> weak = browser_handler;
      // The closure holds the handler and not this, because the control is gone by the time it
      // runs. A strong pointer would make the handler own itself for as long as it kept the
      // closure.
      browser_handler->RunAfterCreated([weak] {
        if (auto handler = weak.lock())
          handler->CloseAllBrowser();
      });
    }
    // Detached in every case: the engine calls the delegate synchronously.
    browser_handler->AttachHostWindow(nullptr);
    browser_handler->AttachDelegate(nullptr);
    browser_handler.reset();
  }
  if (ui::Window* window = GetWindow())
    window->RemoveMessageFilter(this);
  view_surface.Release();
  popup_surface.Release();
}

void CefControl::DoInit() {
  // The filter goes on with the browser's client, once.
  if (!browser_handler) {
    if (ui::Window* window = GetWindow())
      window->AddMessageFilter(this);
  }
  // Makes browser_handler, so the test above has to come first: after this call it would find a
  // handler and the filter would not be added.
  InitBrowserAndBridge();
  CefControlBase::DoInit();
}

void CefControl::RequestBrowser() {
  if (!browser_handler || browser_handler->CurrentBrowser())
    return;
  engine::WindowInfo info;
  info.SetAsWindowless(GetHostWindowHandle());
  engine::BrowserHost::CreateBrowser(info, browser_handler, u"", engine::BrowserSettings(), nullptr);
}

void CefControl::SetWindow(ui::Window* window) {
  if (!browser_handler) {
    CefControlBase::SetWindow(window);
    return;
  }
  // Taken before the base class replaces it; afterwards the old window could no longer be reached
  // to remove the filter.
  ui::Window* old = GetWindow();
  if (old && old != window)
    old->RemoveMessageFilter(this);
  CefControlBase::SetWindow(window);
  if (window)
    window->AddMessageFilter(this);
  // Has to follow the base call, since GetHostWindowHandle reads the window just set. With a null
  // window the handler gets a null handle.
  browser_handler->AttachHostWindow(GetHostWindowHandle());
}

void CefControl::SetPos(const ui::UiRect& rc) {
  CefControlBase::SetPos(rc);
  if (browser_handler) {
    // Read back from the base class rather than taken from rc, so the engine hears the place the
    // control really holds.
    const ui::UiRect& pos = GetPos();
    browser_handler->StoreViewRect(BrowserHandler::ViewRect{pos.left, pos.top, pos.right, pos.bottom});
  }
}

void CefControl::NotifyHidden() {
  // Either flag alone hides the browser: visible true with intern-visible false gives
  // WasHidden(true). The setters call this after the base class has stored the new value. Before
  // the browser exists nothing is sent.
  if (auto host = browser_handler ? browser_handler->CurrentHost() : nullptr)
    host->WasHidden(!(IsVisible() && IsInternVisible()));
}

void CefControl::SetVisible(bool visible) {
  CefControlBase::SetVisible(visible);
  NotifyHidden();
}

void CefControl::SetInternVisible(bool visible) {
  CefControlBase::SetInternVisible(visible);
  NotifyHidden();
}

void CefControl::HandleMessage(const ui::EventArgs& msg) {
  if (auto host = browser_handler ? browser_handler->CurrentHost() : nullptr) {
    if (msg.type == ui::kEventSetFocus)
      host->SendFocusEvent(true);
    else if (msg.type == ui::kEventKillFocus)
      host->SendFocusEvent(false);
  }
  CefControlBase::HandleMessage(msg);
}

void CefControl::CopyFrame(PaintSurface& surface, const void* buffer, int width, int height) {
  // A surface that holds an adopted frame has no pixels to write to, so it is made again even when
  // the size is the same.
  if (surface.GetWidth() != width || surface.GetHeight() != height || !surface.OwnsPixels())
    surface.Recreate(width, height);
  // Checked again because Recreate can fail, and then the frame is dropped. The buffer must hold
  // the full size: 800 x 600 means 1,920,000 bytes read.
  if (surface.OwnsPixels() && surface.GetWidth() == width && surface.GetHeight() == height)
    std::memcpy(surface.GetWritablePixels(), buffer, surface.GetByteSize());
}

PaintSurface* CefControl::SurfaceFor(engine::PaintElementType type) {
  if (type == engine::PaintElementType::kView)
    return &view_surface;
  // A popup frame needs the view under it and a place to go.
  if (type == engine::PaintElementType::kPopup && view_surface.IsValid() && popup_rect.width > 0 &&
      popup_rect.height > 0)
    return &popup_surface;
  // Null tells OnPaint and OnPaintFrame to drop the frame, for instance a popup frame that comes
  // before OnPopupSize; they still ask for a repaint.
  return nullptr;
}

void CefControl::OnPaint(RefPtr<engine::Browser>, engine::PaintElementType type, const std::vector<engine::Rect>&,
                         const void* buffer, int width, int height) {
  if (!buffer)
    return;
  if (PaintSurface* surface = SurfaceFor(type))
    CopyFrame(*surface, buffer, width, height);
  Invalidate();
}

void CefControl::OnPaintFrame(RefPtr<engine::Browser>, engine::PaintElementType type,
                              const std::vector<engine::Rect>&, std::shared_ptr<const engine::PaintFrame> frame) {
  if (!frame || !frame->IsValid())
    return;
  if (PaintSurface* surface = SurfaceFor(type))
    surface->Adopt(std::move(frame));
  Invalidate();
}

void CefControl::OnAfterCreated(RefPtr<engine::Browser> browser) {
  if (browser_handler) {
    const ui::UiRect& pos = GetPos();
    // Sent before the base class runs cb_after_created, so the handler has the real size by the
    // time that callback acts on the browser.
    browser_handler->StoreViewRect(BrowserHandler::ViewRect{pos.left, pos.top, pos.right, pos.bottom});
  }
  CefControlBase::OnAfterCreated(browser);
}

void CefControl::OnPopupShow(RefPtr<engine::Browser> browser, bool show) {
  if (show)
    return;  // the place comes with OnPopupSize
  // The empty rectangle is what hides the popup; popup_surface keeps its old pixels, but Paint no
  // longer draws them.
  popup_rect = engine::Rect();
  if (auto host = browser ? browser->GetHost() : nullptr)
    host->Invalidate(engine::PaintElementType::kView);
}

void CefControl::OnPopupSize(RefPtr<engine::Browser>, const engine::Rect& rect) {
  if (rect.width > 0 && rect.height > 0)
    popup_rect = rect;
}

void CefControl::Paint(ui::RenderContext& ctx, const ui::UiRect& paint) {
  CefControlBase::Paint(ctx, paint);
  // The surface can outlive the browser, so a last frame is not painted once there is no current
  // browser.
  if (!IsVisible() || !view_surface.IsValid() || !browser_handler || !browser_handler->CurrentBrowser())
    return;
  const ui::UiRect& rc = GetPos();
  // Pass 1: the view, one to one from its top-left corner.
  ctx.BlitPixels(rc, view_surface.GetPixels(), view_surface.GetWidth(), view_surface.GetHeight(), ui::UiPoint{0, 0});
  // Pass 2: the popup widget over it; a part above or left of the view is cut.
  if (popup_rect.width > 0 && popup_rect.height > 0 && popup_surface.IsValid()) {
    // With popup_rect.x at -10, src.x becomes 10 and x becomes 0: the first ten columns are
    // skipped and the eleventh lands on the view's left edge.
    ui::UiPoint src{0, 0};
    int x = popup_rect.x, y = popup_rect.y;
    if (x < 0) {
      src.x = -x;
      x = 0;
    }
    if (y < 0) {
      src.y = -y;
      y = 0;
    }
    const ui::UiRect dest{rc.left + x, rc.top + y, rc.left + x + popup_rect.width, rc.top + y + popup_rect.height};
    ctx.BlitPixels(dest, popup_surface.GetPixels(), popup_surface.GetWidth(), popup_surface.GetHeight(), src);
  }
}

bool CefControl::AttachDevTools(ui::Control* view) {
  auto* view_control = dynamic_cast<CefControl*>(view);
  if (devtools_attached || !view_control)
    return true;
  auto host = browser_handler ? browser_handler->CurrentHost() : nullptr;
  auto view_host = view_control->browser_handler ? view_control->browser_handler->CurrentHost() : nullptr;
  if (host && view_host) {
    engine::WindowInfo info;
    info.SetAsWindowless(GetHostWindowHandle());
    // The view's client receives the events of the tools' browser, so its frames reach
    // view_control and not this control.
    host->ShowDevTools(info, view_host->GetClient(), engine::BrowserSettings(), engine::Point());
    SetDevToolsAttached(true);
    NotifyDevToolsVisible(true);
    return true;
  }
  if (view_control->browser_handler) {
    // Once the view's browser exists, again from a fresh UI task; both weak
    // tokens drop it when either control is gone.
    view_control->browser_handler->RunAfterCreated(view_control->ToWeakCallback([this, view_control,
                                                                                self_alive = GetWeakFlag()] {
      if (self_alive.expired())
        return;
      base::ThreadManager::PostTask(
          base::kThreadUI, ToWeakCallback([this, view_control, view_alive = view_control->GetWeakFlag()] {
            if (!view_alive.expired())
              AttachDevTools(view_control);
          }));
    }));
  }
  return true;
}

}  // namespace comp
