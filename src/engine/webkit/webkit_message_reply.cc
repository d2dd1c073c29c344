/*
 * Sends the client's answer back on the page's own message, at most once, and only while the
 * browser is open.
 */
#include "engine/webkit/webkit_message_reply.h"

#include <utility>

#include "base/string_util.h"
#include "engine/webkit/message_variant.h"
#include "engine/webkit/webkit_browser.h"

namespace engine::webkit {

UserMessageReply::UserMessageReply(WebKitUserMessage* message, std::weak_ptr<WebKitBrowser> browser)
    : message_(GObjectPtr<WebKitUserMessage>::Ref(message)), browser_(std::move(browser)) {}

bool UserMessageReply::Send(RefPtr<ProcessMessage> answer) {
  if (!message_ || !answer)
    return false;
  // Moving the message out makes later calls return false, even if this one fails below; a null
  // answer, refused above, leaves it for another try.
  GObjectPtr<WebKitUserMessage> message = std::move(message_);
  // The page of a closed browser gets nothing, as messages to it are dropped.
  auto browser = browser_.lock();
  if (!browser || browser->closed())
    return false;
  webkit_user_message_send_reply(
      message.get(),
      webkit_user_message_new(base::U8(answer->GetName()).c_str(), ListToVariant(*answer->GetArgumentList())));
  return true;
}

}  // namespace engine::webkit
