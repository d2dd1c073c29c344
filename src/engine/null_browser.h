#pragma once
// A browser that does nothing: no page, no frames, no client; every query
// answers false, zero or empty and every operation is ignored. Browsers that
// are only partly real (the developer tools' window, a render process's
// page, test and benchmark stand-ins) derive from it and override what they
// have.
//
//   class ToolsBrowser : public engine::NullBrowser {
//     int GetIdentifier() const override { return 7; }
//   };
//   auto browser = std::make_shared<ToolsBrowser>();  // its own host

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/browser.h"

namespace engine {

class NullBrowser : public Browser, public BrowserHost, public std::enable_shared_from_this<NullBrowser> {
 public:
  // Browser
  RefPtr<BrowserHost> GetHost() override { return shared_from_this(); }
  int GetIdentifier() const override { return 0; }
  bool IsSame(const RefPtr<Browser>& that) const override { return that.get() == static_cast<const Browser*>(this); }
  RefPtr<Frame> GetMainFrame() override { return nullptr; }
  RefPtr<Frame> GetFrame(int64_t) override { return nullptr; }
  std::vector<int64_t> GetFrameIdentifiers() override { return {}; }
  bool CanGoBack() const override { return false; }
  bool CanGoForward() const override { return false; }
  void GoBack() override {}
  void GoForward() override {}
  bool IsLoading() const override { return false; }
  void Reload() override {}
  void StopLoad() override {}

  // BrowserHost
  RefPtr<Browser> GetBrowser() override { return shared_from_this(); }
  RefPtr<Client> GetClient() override { return nullptr; }
  RefPtr<RequestContext> GetRequestContext() override { return nullptr; }
  WindowHandle GetWindowHandle() override { return nullptr; }
  bool IsWindowRenderingDisabled() override { return false; }
  void CloseBrowser(bool) override {}
  void SetAudioMuted(bool) override {}
  bool IsAudioMuted() override { return false; }
  void SetFocus(bool) override {}
  void WasHidden(bool) override {}
  void WasResized() override {}
  void Invalidate(PaintElementType) override {}
  void ShowDevTools(const WindowInfo&, RefPtr<Client>, const BrowserSettings&, const Point&) override {}
  void CloseDevTools() override {}
  bool HasDevTools() override { return false; }
  void SendKeyEvent(const KeyEvent&) override {}
  void SendMouseClickEvent(const MouseEvent&, MouseButtonType, bool, int) override {}
  void SendMouseMoveEvent(const MouseEvent&, bool) override {}
  void SendMouseWheelEvent(const MouseEvent&, int, int) override {}
  void SendFocusEvent(bool) override {}
  void SendCaptureLostEvent() override {}
};

}  // namespace engine
