#pragma once
// Script values and extensions of a web process on JavaScriptCore: the
// ScriptEngine that engine/v8.h forwards to. The web-process extension tells
// it which script context belongs to which frame (FindContext) and installs
// the registered extensions into every new context of the page's world.
//
// Values live on JavaScriptCore's C API: a page's strings are read as the
// UTF-16 they are (one copy) instead of through a per-character UTF-8
// conversion, and a value costs one protected reference rather than a GObject.

#include <JavaScriptCore/JavaScript.h>

#include <functional>

#include "engine/v8.h"

namespace engine::render {

// Finds our context object for a JavaScriptCore global context, or null.
using ContextLookup = std::function<RefPtr<V8Context>(JSGlobalContextRef)>;

// Installs the JavaScriptCore script engine (once per process).
void InstallScriptEngine(ContextLookup lookup);
// Runs every registered extension's script in a new context.
void InstallExtensions(JSGlobalContextRef context);
// Contexts entered by V8Context::Enter, innermost last.
void PushEnteredContext(JSGlobalContextRef context);
void PopEnteredContext(JSGlobalContextRef context);
// Wraps a value of context (protects it from collection while held).
RefPtr<V8Value> WrapValue(JSGlobalContextRef context, JSValueRef value);

}  // namespace engine::render
