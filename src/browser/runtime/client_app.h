#pragma once
// The application object every process hands to the engine. In the browser
// process it adds the command-line switches and the cookie schemes; in a
// render process it creates the bridge registry, drops a frame's bridge state
// when its script context goes, reports whether the focused element takes
// text, and routes the browser's bridge messages to the registry.

#include <memory>
#include <vector>

#include "browser/runtime/render_bridge.h"
#include "engine/app.h"

namespace comp {

class ClientApp : public engine::App, public engine::BrowserProcessHandler, public engine::RenderProcessHandler {
 public:
  // offscreen_rendering: the browser process draws its pages off-screen,
  // which takes switches of its own.
  explicit ClientApp(bool offscreen_rendering = false) : offscreen_rendering(offscreen_rendering) {}

  // engine::App
  void OnBeforeCommandLineProcessing(const engine::String& process_type, engine::CommandLine* command_line) override;
  void OnRegisterCustomSchemes(engine::SchemeRegistrar* registrar) override;
  engine::ResourceBundleHandler* GetResourceBundleHandler() override { return nullptr; }
  engine::BrowserProcessHandler* GetBrowserProcessHandler() override { return this; }
  engine::RenderProcessHandler* GetRenderProcessHandler() override { return this; }

  // engine::BrowserProcessHandler
  void OnContextInitialized() override;
  void OnBeforeChildProcessLaunch(engine::CommandLine*) override {}
  void OnRenderProcessThreadCreated() override {}
  void* GetPrintHandler() override { return nullptr; }
  void OnScheduleMessagePumpWork(int64_t) override {}

  // engine::RenderProcessHandler
  void OnRenderThreadCreated() override {}
  void OnWebKitInitialized() override;
  void OnBrowserCreated(engine::RefPtr<engine::Browser> browser) override;
  void OnBrowserDestroyed(engine::RefPtr<engine::Browser>) override {}
  void* GetLoadHandler() override { return nullptr; }
  void OnContextCreated(engine::RefPtr<engine::Browser>, engine::RefPtr<engine::Frame>,
                        engine::RefPtr<engine::V8Context>) override {}
  void OnContextReleased(engine::RefPtr<engine::Browser> browser, engine::RefPtr<engine::Frame> frame,
                         engine::RefPtr<engine::V8Context> context) override;
  void OnUncaughtException(engine::RefPtr<engine::Browser>, engine::RefPtr<engine::Frame>,
                           engine::RefPtr<engine::V8Context>, engine::RefPtr<engine::V8Exception>) override {}
  void OnFocusedNodeChanged(engine::RefPtr<engine::Browser> browser, engine::RefPtr<engine::Frame> frame,
                            engine::RefPtr<engine::DOMNode> node) override;
  bool OnProcessMessageReceived(engine::RefPtr<engine::Browser> browser, engine::RefPtr<engine::Frame> frame,
                                engine::ProcessId source_process,
                                engine::RefPtr<engine::ProcessMessage> message) override;

  // The page bridge plugs its registry and script extension in here (once per
  // process, before the engine starts). Without them the render side keeps no
  // bridge state and registers no extension.
  static void SetRenderBridgeFactory(RenderBridgeFactory factory);
  static void SetBridgeExtensionInstaller(BridgeExtensionInstaller installer);

  const std::vector<engine::String>& cookie_schemes_for_testing() const { return cookie_schemes; }
  const std::shared_ptr<RenderBridge>& render_bridge_for_testing() const { return render_bridge; }

 private:
  void EnsureRenderBridge();

  std::shared_ptr<RenderBridge> render_bridge;
  std::vector<engine::String> cookie_schemes;
  bool last_focus_editable = false;
  bool offscreen_rendering = false;
};

}  // namespace comp
