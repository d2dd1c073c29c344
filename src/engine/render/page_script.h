#pragma once
// What the script watchers of the render process share: a weak reference to
// the page as the data of a native function that page script can keep alive
// longer than the page, a URL report to the view, and the call of a watcher's
// installer (a function expression that takes the native report function).

#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

namespace engine::render {

// A new weak reference to page; FreePageRef is its destroy function.
GWeakRef* NewPageRef(WebKitWebPage* page);
void FreePageRef(gpointer ref);

// The page of a reference from NewPageRef, with a reference of the caller's
// own, or null once the page is gone.
WebKitWebPage* PageOfRef(gpointer ref);

// Sends the view the message name with url as its only parameter.
void SendUrlToView(WebKitWebPage* page, const char* name, const char* url);

// Evaluates installer, a function expression, in context and calls it with
// report. Nothing happens when it does not evaluate to a function.
void RunInstaller(JSCContext* context, const char* installer, JSCValue* report);

}  // namespace engine::render
