#pragma once
// The way back of a page's message in the browser process: an answer goes to
// the page on the WebKitUserMessage's own reply (webkit_user_message_send_reply),
// not as a message of its own. The page's side hands the reply to its process
// application as a message from the browser (render_extension.cc).

#include <webkit2/webkit2.h>

#include <memory>

#include "engine/values.h"
#include "engine/webkit/gobject_ptr.h"

namespace engine::webkit {

class WebKitBrowser;

class UserMessageReply : public ProcessMessageReply {
 public:
  // Keeps message until it is answered or this reply goes (WebKit then tells
  // the page that nobody answered).
  UserMessageReply(WebKitUserMessage* message, std::weak_ptr<WebKitBrowser> browser);
  bool Send(RefPtr<ProcessMessage> answer) override;

 private:
  GObjectPtr<WebKitUserMessage> message_;  // null once answered
  std::weak_ptr<WebKitBrowser> browser_;
};

}  // namespace engine::webkit
