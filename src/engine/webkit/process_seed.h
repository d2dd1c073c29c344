#pragma once
// The first page's web process, started as soon as the web context exists.
// A web process takes tens of milliseconds to start (the sandbox and its bus
// proxy, the engine's libraries, the extension); started with the context,
// it gets ready while the client builds its first window, instead of after.
// The first view made afterwards is related to the seed view and so opens in
// its process; the seed view then goes, and the process is that view's alone.
//
//   ProcessSeed seed;
//   seed.Start(context);                      // once the context is set up
//   WebKitWebView* view = seed.TakeView();    // the first view; null later
//   if (!view) view = webkit_web_view_new_with_context(context);
//
// The seed view loads only about:blank and is never shown.

#include <webkit2/webkit2.h>

namespace engine::webkit {

class ProcessSeed {
 public:
  ProcessSeed() = default;
  ProcessSeed(const ProcessSeed&) = delete;
  ProcessSeed& operator=(const ProcessSeed&) = delete;
  ~ProcessSeed() { Release(); }

  void Start(WebKitWebContext* context);
  // A new view in the seed's web process (floating, as webkit_web_view_new
  // gives it), or null when there is no seed (never started, or taken).
  WebKitWebView* TakeView();
  // Lets the seed go without using it.
  void Release();

 private:
  WebKitWebView* seed_ = nullptr;  // owned (sunk) while held
};

}  // namespace engine::webkit
