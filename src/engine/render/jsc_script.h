#pragma once
// Script values and extensions of a web process on JavaScriptCore: the
// ScriptEngine that engine/v8.h forwards to. The web-process extension tells
// it which script context belongs to which frame (FindContext) and installs
// the registered extensions into every new context of the page's world.

#include <jsc/jsc.h>

#include <functional>

#include "engine/v8.h"

namespace engine::render {

// Finds our context object for a JavaScriptCore context, or null.
using ContextLookup = std::function<RefPtr<V8Context>(JSCContext*)>;

// Installs the JavaScriptCore script engine (once per process).
void InstallScriptEngine(ContextLookup lookup);
// Runs every registered extension's script in a new context.
void InstallExtensions(JSCContext* context);
// Contexts entered by V8Context::Enter, innermost last.
void PushEnteredContext(JSCContext* context);
void PopEnteredContext(JSCContext* context);
// Wraps a JavaScriptCore value (takes a reference of its own).
RefPtr<V8Value> WrapValue(JSCValue* value);

}  // namespace engine::render
