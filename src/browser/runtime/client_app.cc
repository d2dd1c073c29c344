#include "browser/runtime/client_app.h"

#include "browser/bridge/bridge_messages.h"
#include "browser/runtime/focus_message.h"
#include "engine/browser.h"
#include "engine/runtime.h"

namespace comp {

namespace {

// A function-local static is built on first use, so a hook can be stored even during another
// file's static initialisation.
RenderBridgeFactory& BridgeFactory() {
  static RenderBridgeFactory factory;
  return factory;
}

BridgeExtensionInstaller& ExtensionInstaller() {
  static BridgeExtensionInstaller installer;
  return installer;
}

}  // namespace

void ClientApp::SetRenderBridgeFactory(RenderBridgeFactory factory) { BridgeFactory() = std::move(factory); }

void ClientApp::SetBridgeExtensionInstaller(BridgeExtensionInstaller installer) {
  ExtensionInstaller() = std::move(installer);
}

void ClientApp::OnBeforeCommandLineProcessing(const engine::String& process_type, engine::CommandLine* command_line) {
  if (!process_type.empty() || !command_line)
    return;
  command_line->AppendSwitch(u"--enable-npapi");
  command_line->AppendSwitch(u"--plugin-policy=allow");
  command_line->AppendSwitchWithValue(u"ppapi-flash-version", u"99.0.0.999");
  // Relative and without an extension; the engine layer resolves it.
  command_line->AppendSwitchWithValue(u"ppapi-flash-path", u"plugins\\pepflashplayer32_29_0_0_171");
  command_line->AppendSwitch(u"--enable-system-flash");
  command_line->AppendSwitch(u"process-per-site");
  command_line->AppendSwitchWithValue(u"enable-webgl", u"1");
  command_line->AppendSwitchWithValue(u"ignore-gpu-blacklist", u"1");
  command_line->AppendSwitchWithValue(u"high-dpi-support", u"1");
  command_line->AppendSwitchWithValue(u"force-device-scale-factor", u"1");
  if (offscreen_rendering) {
    command_line->AppendSwitch(u"disable-surfaces");
    command_line->AppendSwitch(u"enable-begin-frame-scheduling");
  }
}

void ClientApp::OnRegisterCustomSchemes(engine::SchemeRegistrar*) {
  cookie_schemes.push_back(u"http");
  cookie_schemes.push_back(u"https");
}

void ClientApp::OnContextInitialized() {
  if (auto manager = engine::CookieManager::GetGlobalManager())
    manager->SetSupportedSchemes(cookie_schemes, true);
}

void ClientApp::EnsureRenderBridge() {
  // An empty std::function throws when called, hence the test. An existing registry is kept, so a
  // factory set later has no effect on it.
  if (!render_bridge && BridgeFactory())
    render_bridge = BridgeFactory()();
}

void ClientApp::OnWebKitInitialized() {
  // Must come first: the installer receives the registry, which is still null if no factory was
  // set.
  EnsureRenderBridge();
  if (ExtensionInstaller())
    ExtensionInstaller()(render_bridge);
}

void ClientApp::OnBrowserCreated(engine::RefPtr<engine::Browser>) { EnsureRenderBridge(); }

void ClientApp::OnContextReleased(engine::RefPtr<engine::Browser>, engine::RefPtr<engine::Frame> frame,
                                  engine::RefPtr<engine::V8Context>) {
  if (!render_bridge || !frame)
    return;
  render_bridge->DropPageCallbacksOfFrame(frame);
  render_bridge->UnregisterPageFunctionsOfFrame(frame);
}

void ClientApp::OnFocusedNodeChanged(engine::RefPtr<engine::Browser> browser, engine::RefPtr<engine::Frame>,
                                     engine::RefPtr<engine::DOMNode> node) {
  const bool editable = node && node->IsEditable();
  // Only changes are sent: moving from an input to a textarea sends nothing, moving on to a link
  // sends false.
  if (editable == last_focus_editable)
    return;
  last_focus_editable = editable;
  if (!browser)
    return;
  auto message = EncodeFocusedNodeChanged(editable);
  // Always through the main frame, whichever frame holds the focus.
  if (auto main_frame = browser->GetMainFrame())
    main_frame->SendProcessMessage(engine::ProcessId::kBrowser, message);
}

bool ClientApp::OnProcessMessageReceived(engine::RefPtr<engine::Browser> browser, engine::RefPtr<engine::Frame>,
                                         engine::ProcessId source_process,
                                         engine::RefPtr<engine::ProcessMessage> message) {
  // Bridge answers and calls come only from the browser process, and only
  // with the argument types of the protocol; anything else is ignored.
  if (!message || !browser || source_process != engine::ProcessId::kBrowser)
    return false;
  if (!render_bridge)
    return false;
  // Declared outside the if so that it outlives the answer, whose result is passed on as a
  // string_view.
  std::string storage;
  if (auto answer = DecodeExecuteJsCallback(*message, &storage)) {
    render_bridge->RunPageCallback(answer->callback_id, answer->has_error, answer->result);
  } else if (auto call = DecodeCallJsFunction(*message)) {
    // An id of -1 selects the main frame, 7 looks up frame 7; if that frame is gone, the call is
    // dropped.
    engine::RefPtr<engine::Frame> target =
        call->frame_id < 0 ? browser->GetMainFrame() : browser->GetFrame(static_cast<int64_t>(call->frame_id));
    if (target)
      render_bridge->CallPageFunction(call->name, call->params, target, call->callback_id);
  }
  return false;
}

}  // namespace comp
