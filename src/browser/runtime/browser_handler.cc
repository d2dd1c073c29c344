/*
 * Receives the engine's callbacks for its browsers and hands them to one delegate, while keeping
 * the list of open browsers and the one now shown. Load, title, address and paint notices go
 * through PostToDelegate to the application's UI thread; callbacks that need an answer, or carry
 * an object to fill in or continue, call the delegate directly on the thread the engine used.
 * Creation and closing are posted too, so browser_list and current_browser change in tasks on the
 * application's UI thread. The view's size travels the other way: StoreViewRect moves to the
 * engine's UI thread, where GetViewRect then reports it.
 */
#include "browser/runtime/browser_handler.h"

#include <cstring>
#include <limits>

#include "base/thread_manager.h"
#include "browser/bridge/bridge_messages.h"
#include "browser/runtime/cef_manager.h"
#include "browser/runtime/focus_message.h"
#include "engine/runtime.h"

namespace comp {

// Runs f with the delegate of this moment on the application's UI thread. Arguments must be
// captured by value or by reference-counted pointer, since the engine's callback has returned by
// the time f runs.
template <typename F>
void BrowserHandler::PostToDelegate(F&& f) {
  HandlerDelegate* target = delegate;
  if (!target)
    return;
  std::weak_ptr<BrowserHandler> self = weak_from_this();
  // Two checks guard the late call: the delegate's weak callback drops the task once that delegate
  // is gone, and the comparison inside drops it when the handler has meanwhile been given another
  // delegate or none.
  base::ThreadManager::PostTask(base::kThreadUI,
                                target->ToWeakCallback([self, target, f = std::forward<F>(f)]() {
                                  // A handler that is already gone does not stop the delivery;
                                  // only a living one with a different delegate does.
                                  auto handler = self.lock();
                                  if (handler && handler->delegate != target)
                                    return;
                                  f(target);
                                }));
}

engine::RefPtr<engine::BrowserHost> BrowserHandler::CurrentHost() const {
  return current_browser ? current_browser->GetHost() : nullptr;
}

// Queues work for the next browser creation. An existing browser is not looked for, so a callback
// added after creation waits for another one; callers that already have a browser must act on it
// themselves.
base::UnregisterCallback BrowserHandler::RunAfterCreated(base::Closure callback) {
  return after_created_tasks.AddCallback(std::move(callback));
}

void BrowserHandler::CloseAllBrowser() {
  // The posted task works on its own copy, as browser_list shrinks on the other thread while
  // browsers close. The copy also keeps the browsers referenced until the task has run, and the
  // task needs nothing of the handler.
  std::vector<RefPtr<engine::Browser>> browsers = browser_list;
  engine::PostTask(engine::ThreadId::kUI, [browsers] {
    for (const auto& browser : browsers) {
      if (!browser)
        continue;
      // true forces the close, so the page is not asked. The entry leaves browser_list later,
      // through OnBeforeClose and OnBrowserClosedTask.
      if (auto host = browser->GetHost())
        host->CloseBrowser(true);
    }
  });
}

// ---- process messages --------------------------------------------------------

bool BrowserHandler::OnProcessMessageReceived(RefPtr<engine::Browser> browser, RefPtr<engine::Frame>,
                                              engine::ProcessId source_process,
                                              RefPtr<engine::ProcessMessage> message) {
  // Only our render side talks to us, with the protocol's argument types;
  // anything else is left unhandled and reaches nobody.
  if (!message || source_process != engine::ProcessId::kRenderer)
    return false;
  // Each decoder yields a value only for its own message, so the first match settles it. A matched
  // message counts as handled even without a delegate; one that no decoder accepts returns false.
  if (auto editable = DecodeFocusedNodeChanged(*message)) {
    focus_on_editable = *editable;
    return true;
  }
  if (auto call = DecodeCallCppFunction(*message)) {
    // The parameters (up to megabytes) move on: the message ends here. Its
    // way back goes with them, for the answer.
    if (delegate)
      delegate->OnCallCppFunction(call->name, std::move(call->params), call->callback_id, browser,
                                  message->GetReply());
    return true;
  }
  if (auto answer = DecodeExecuteCppCallback(*message)) {
    if (delegate)
      delegate->OnExecuteCppCallback(answer->callback_id, answer->result);
    return true;
  }
  return false;
}

// ---- life span ---------------------------------------------------------------

bool BrowserHandler::OnBeforePopup(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                                   const String& target_url, const String& target_frame_name,
                                   engine::WindowOpenDisposition target_disposition, bool user_gesture,
                                   const engine::PopupFeatures& popup_features, engine::WindowInfo& window_info,
                                   RefPtr<engine::Client>& client, engine::BrowserSettings& settings,
                                   RefPtr<engine::DictionaryValue>&, bool* no_javascript_access) {
  // Never a second browser: at most the target loads in the current one.
  if (!current_browser || target_url.empty())
    return true;
  // true in every path means no popup window. The delegate's answer decides only whether the
  // target loads here: false drops the URL, true lets it replace the page of current_browser,
  // which need not be the browser that asked.
  if (delegate && !delegate->OnBeforePopup(browser, frame, target_url, target_frame_name, target_disposition,
                                           user_gesture, popup_features, window_info, client, settings,
                                           no_javascript_access))
    return true;
  if (auto main_frame = current_browser->GetMainFrame())
    main_frame->LoadURL(target_url);
  return true;
}

// The browser is captured by reference-counted pointer and so stays valid until the task runs; the
// weak callback drops the task if the handler goes first.
void BrowserHandler::OnAfterCreated(RefPtr<engine::Browser> browser) {
  base::ThreadManager::PostTask(base::kThreadUI,
                                ToWeakCallback([this, browser] { OnBrowserCreatedTask(browser); }));
}

void BrowserHandler::OnBrowserCreatedTask(RefPtr<engine::Browser> browser) {
  browser_list.push_back(browser);
  // CurrentHost still means the previous browser here, so this hides the old one. Setting
  // current_browser first would hide the new one instead. For the first browser there is no host
  // and nothing to hide.
  if (auto host = CurrentHost())
    host->WasHidden(true);
  current_browser = browser;
  // Counted in the shared CefManager, so it spans all handlers; OnBrowserClosedTask takes the one
  // back.
  CefManager::Instance()->open_browser_count++;
  if (delegate)
    delegate->OnAfterCreated(browser);
  // A windowed browser has a view to place only from now on. Off-screen there is no child window,
  // so the step is left out.
  if (!CefManager::Instance()->IsOffscreenRendering() && delegate)
    delegate->UpdateViewPosition();
  // Runs last, when current_browser is set and the delegate has been told, so queued work finds
  // the new browser. Clearing makes each callback run for one creation only.
  after_created_tasks.Run();
  after_created_tasks.Clear();
}

void BrowserHandler::OnBeforeClose(RefPtr<engine::Browser> browser) {
  base::ThreadManager::PostTask(base::kThreadUI,
                                ToWeakCallback([this, browser] { OnBrowserClosedTask(browser); }));
}

// Removes the browser and, if it was the shown one, falls back to the most recently added of the
// rest. With A and B open and B shown, closing B makes A current, unhides it and reloads it;
// closing A leaves B untouched. With none left, current_browser becomes null.
void BrowserHandler::OnBrowserClosedTask(RefPtr<engine::Browser> browser) {
  CefManager::Instance()->open_browser_count--;
  for (auto it = browser_list.begin(); it != browser_list.end(); ++it) {
    if (!(*it) || !(*it)->IsSame(browser))
      continue;
    browser_list.erase(it);
    if (current_browser && current_browser->IsSame(browser)) {
      current_browser = browser_list.empty() ? nullptr : browser_list.back();
      if (current_browser) {
        if (auto host = current_browser->GetHost())
          host->WasHidden(false);
        current_browser->Reload();
      }
    }
    // The erase invalidated the iterator, so the loop must end here.
    break;
  }
  // Told last, so a delegate that asks the handler for its current browser already sees the
  // successor or null.
  if (delegate)
    delegate->OnBeforeClose(browser);
}

// ---- load and display ----------------------------------------------------------

void BrowserHandler::OnLoadingStateChange(RefPtr<engine::Browser> browser, bool is_loading, bool can_go_back,
                                          bool can_go_forward) {
  PostToDelegate([browser, is_loading, can_go_back, can_go_forward](HandlerDelegate* d) {
    d->OnLoadingStateChange(browser, is_loading, can_go_back, can_go_forward);
  });
}

void BrowserHandler::OnLoadStart(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                                 engine::TransitionType) {
  PostToDelegate([browser, frame](HandlerDelegate* d) { d->OnLoadStart(browser, frame); });
}

void BrowserHandler::OnLoadEnd(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame, int http_status_code) {
  PostToDelegate([browser, frame, http_status_code](HandlerDelegate* d) {
    d->OnLoadEnd(browser, frame, http_status_code);
  });
}

void BrowserHandler::OnLoadError(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                                 engine::ErrorCode error_code, const String& error_text, const String& failed_url) {
  PostToDelegate([browser, frame, error_code, error_text, failed_url](HandlerDelegate* d) {
    d->OnLoadError(browser, frame, error_code, error_text, failed_url);
  });
}

void BrowserHandler::OnAddressChange(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                                     const String& url) {
  PostToDelegate([browser, frame, url](HandlerDelegate* d) { d->OnAddressChange(browser, frame, url); });
}

void BrowserHandler::OnTitleChange(RefPtr<engine::Browser> browser, const String& title) {
  PostToDelegate([browser, title](HandlerDelegate* d) { d->OnTitleChange(browser, title); });
}

bool BrowserHandler::OnFullscreenModeChange(RefPtr<engine::Browser> browser, bool fullscreen) {
  // A browser kept hidden behind the shown one never takes the window.
  const bool shown = browser && current_browser && current_browser->IsSame(browser);
  // Only entering is refused for a hidden browser. Leaving is passed on for any browser, so that
  // the window can be put back even if another browser is shown by then.
  if (fullscreen && (!delegate || !shown))
    return false;
  return delegate && delegate->OnFullscreenModeChange(browser, fullscreen);
}

// ---- requests ------------------------------------------------------------------

bool BrowserHandler::OnBeforeBrowse(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                                    RefPtr<engine::Request> request, bool, bool is_redirect) {
  return delegate ? delegate->OnBeforeBrowse(browser, frame, request, is_redirect) : false;
}

bool BrowserHandler::OnQuotaRequest(RefPtr<engine::Browser>, const String&, int64_t new_size,
                                    RefPtr<engine::RequestCallback> callback) {
  // The limit itself is still granted, one byte more is refused. The answer goes through the
  // callback; the true returned below only says that the request was dealt with.
  if (callback)
    callback->Continue(new_size <= kMaxQuotaBytes);
  return true;
}

void BrowserHandler::OnRenderProcessTerminated(RefPtr<engine::Browser> browser, engine::TerminationStatus status) {
  PostToDelegate([browser, status](HandlerDelegate* d) { d->OnRenderProcessTerminated(browser, status); });
}

// ---- rendering -------------------------------------------------------------------

bool BrowserHandler::GetRootScreenRect(RefPtr<engine::Browser>, engine::Rect& rect) {
  // Read into a local first, so rect keeps the engine's value when the window has no rectangle to
  // give.
  engine::Rect root;
  if (!engine::GetRootWindowRect(host_window, &root))
    return false;
  rect = root;
  return true;
}

void BrowserHandler::GetViewRect(RefPtr<engine::Browser>, engine::Rect& rect) {
  if (delegate) {
    // The view's own coordinates start at 0,0, so only the size is taken from the stored edges:
    // left 10, top 20, right 810, bottom 620 gives 800 x 600. Without a delegate the host window's
    // client area serves instead.
    rect = engine::Rect{0, 0, view_rect.right - view_rect.left, view_rect.bottom - view_rect.top};
    return;
  }
  engine::Rect client;
  if (engine::GetClientRect(host_window, &client))
    rect = engine::Rect{0, 0, client.width, client.height};
}

bool BrowserHandler::GetScreenPoint(RefPtr<engine::Browser>, int view_x, int view_y, int& screen_x,
                                    int& screen_y) {
  if (!engine::IsWindow(host_window))
    return false;
  engine::Point point{view_x, view_y};
  if (!engine::ClientToScreen(host_window, &point))
    return false;
  screen_x = point.x;
  screen_y = point.y;
  return true;
}

void BrowserHandler::OnPopupShow(RefPtr<engine::Browser> browser, bool show) {
  PostToDelegate([browser, show](HandlerDelegate* d) { d->OnPopupShow(browser, show); });
}

void BrowserHandler::OnPopupSize(RefPtr<engine::Browser> browser, const engine::Rect& rect) {
  PostToDelegate([browser, rect](HandlerDelegate* d) { d->OnPopupSize(browser, rect); });
}

// Copies the frame, because the engine's buffer is valid only during this call while the delegate
// paints later on another thread.
void BrowserHandler::OnPaint(RefPtr<engine::Browser> browser, engine::PaintElementType type,
                             const std::vector<engine::Rect>& dirty_rects, const void* buffer, int width,
                             int height) {
  if (!delegate || !buffer || width <= 0 || height <= 0)
    return;
  // Four bytes per pixel: 800 x 600 makes 1,920,000. Two positive ints times 4 stay below 2^64, so
  // the product cannot wrap; the check after it rejects what size_t cannot hold and leaves room
  // for the n + 1 below.
  const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
  if (bytes >= std::numeric_limits<size_t>::max())
    return;
  const size_t n = static_cast<size_t>(bytes);
  // A buffer still held by an undelivered frame is left alone.
  if (!paint_buffer || paint_buffer.use_count() > 1) {
    // The new buffer starts at the old one's size, so it usually needs no further growth. The
    // posted task owns the old one and frees it when done.
    const size_t keep = paint_buffer ? paint_buffer->size() : 0;
    paint_buffer = std::make_shared<std::vector<uint8_t>>(keep);
  }
  // The buffer grows but does not shrink, so it may be longer than the frame. Receivers must work
  // from width and height, which travel with it.
  if (paint_buffer->size() < n)
    paint_buffer->resize(n + 1);
  std::memcpy(paint_buffer->data(), buffer, n);
  PostToDelegate([browser, type, dirty_rects, frame = paint_buffer, width, height](HandlerDelegate* d) {
    d->OnPaint(browser, type, dirty_rects, frame->data(), width, height);
  });
}

void BrowserHandler::OnPaintFrame(RefPtr<engine::Browser> browser, engine::PaintElementType type,
                                  const std::vector<engine::Rect>& dirty_rects,
                                  std::shared_ptr<const engine::PaintFrame> frame) {
  if (!delegate || !frame || !frame->IsValid())
    return;
  // No copy here: the shared pointer keeps the frame alive until the delegate has had it.
  PostToDelegate([browser, type, dirty_rects, frame = std::move(frame)](HandlerDelegate* d) {
    d->OnPaintFrame(browser, type, dirty_rects, frame);
  });
}

void BrowserHandler::OnCursorChange(RefPtr<engine::Browser>, engine::CursorHandle cursor, engine::CursorType type,
                                    const engine::CursorInfo&) {
  engine::SetWindowCursor(host_window, cursor, type);
}

void BrowserHandler::StoreViewRect(const ViewRect& rect) {
  // Called from another thread, it posts itself to the engine's UI thread, holding a shared
  // reference so that the handler outlives the trip. The handler must therefore be owned by a
  // shared_ptr.
  if (!engine::CurrentlyOn(engine::ThreadId::kUI)) {
    engine::PostTask(engine::ThreadId::kUI, [self = shared_from_this(), rect] { self->StoreViewRect(rect); });
    return;
  }
  // Stored before WasResized, which makes the engine ask GetViewRect for the size; the other way
  // round it could still get the old one.
  view_rect = rect;
  if (auto host = CurrentHost())
    host->WasResized();
}

// ---- context menu, downloads, dialogs ---------------------------------------------

void BrowserHandler::OnBeforeContextMenu(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                                         RefPtr<engine::ContextMenuParams> params, RefPtr<engine::MenuModel> model) {
  // Called directly, since the delegate must change the model before the engine shows the menu.
  if (delegate) {
    delegate->OnBeforeContextMenu(browser, frame, params, model);
    return;
  }
  constexpr int kPageOrFrame = engine::kContextMenuTypePage | engine::kContextMenuTypeFrame;
  // Without a delegate, a menu with the page or frame flag is emptied and so does not appear; one
  // with neither flag keeps its entries.
  if (params && model && (params->GetTypeFlags() & kPageOrFrame) != 0 && model->GetCount() > 0)
    model->Clear();
}

bool BrowserHandler::OnContextMenuCommand(RefPtr<engine::Browser> browser, RefPtr<engine::Frame> frame,
                                          RefPtr<engine::ContextMenuParams> params, int command_id,
                                          uint32_t event_flags) {
  return delegate ? delegate->OnContextMenuCommand(browser, frame, params, command_id, event_flags) : false;
}

void BrowserHandler::OnBeforeDownload(RefPtr<engine::Browser> browser, RefPtr<engine::DownloadItem> download_item,
                                      const String& suggested_name, RefPtr<engine::BeforeDownloadCallback> callback) {
  if (delegate)
    delegate->OnBeforeDownload(browser, download_item, suggested_name, callback);
}

void BrowserHandler::OnDownloadUpdated(RefPtr<engine::Browser> browser, RefPtr<engine::DownloadItem> download_item,
                                       RefPtr<engine::DownloadItemCallback> callback) {
  if (delegate)
    delegate->OnDownloadUpdated(browser, download_item, callback);
}

bool BrowserHandler::OnFileDialog(RefPtr<engine::Browser> browser, engine::FileDialogMode mode, const String& title,
                                  const String& default_file_path, const std::vector<String>& accept_filters,
                                  int selected_accept_filter, RefPtr<engine::FileDialogCallback> callback) {
  // false tells the engine the dialog was not handled here. A delegate that answers true takes
  // over the callback and owes it the result.
  return delegate ? delegate->OnFileDialog(browser, mode, title, default_file_path, accept_filters,
                                           selected_accept_filter, callback)
                  : false;
}

bool BrowserHandler::OnJSDialog(RefPtr<engine::Browser>, const String&, engine::JSDialogType, const String&,
                                const String&, RefPtr<engine::JSDialogCallback>, bool& suppress_message) {
  // Both values are needed together: suppress_message drops the page's alert, confirm or prompt
  // box, and false says that no dialog of our own will answer through the callback.
  suppress_message = true;
  return false;
}

}  // namespace comp
