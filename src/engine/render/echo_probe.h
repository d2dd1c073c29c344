#pragma once
// The page side of the engine's round-trip probes (engine_messages.h): the
// view's "engine.echo" is answered at once as it came, and on
// "engine.echo-from-page" the page sends the view "engine.echo" the asked
// number of times, each after the previous answer, so that the channel's
// reply is measured in the direction the bridge's calls take.

#include <webkit2/webkit-web-extension.h>

namespace engine::render {

// True when user_message was one of the probes (and is handled).
bool HandleEchoProbe(WebKitWebPage* page, WebKitUserMessage* user_message);

}  // namespace engine::render
