#include "engine/render/held_requests.h"

#include <map>
#include <string_view>

#include "engine/webkit/engine_messages.h"

namespace engine::render {
namespace {

std::map<uint64_t, std::string>& HeldTexts() {
  static auto* texts = new std::map<uint64_t, std::string>();
  return *texts;
}

std::string_view WithoutFragment(const char* url) {
  std::string_view text = url ? url : "";
  return text.substr(0, text.find('#'));
}

gboolean OnSendRequest(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse* redirected, gpointer) {
  auto it = HeldTexts().find(webkit_web_page_get_id(page));
  const char* uri = webkit_uri_request_get_uri(request);
  // A page with no entry sends everything.
  if (it == HeldTexts().end() || !uri || !webkit::HoldsText(uri, it->second))
    return FALSE;
  // The page's URL follows the main frame's provisional load; after a redirect
  // it is still the URL that was redirected.
  const char* asked = redirected ? webkit_uri_response_get_uri(redirected) : uri;
  webkit::HeldNavigation held;
  held.url = uri;
  // If /a redirects to /b, /a is compared with the page's URL while held.url is /b. Fragments are
  // ignored on both sides.
  held.main_frame = WithoutFragment(asked) == WithoutFragment(webkit_web_page_get_uri(page));
  held.redirect = redirected != nullptr;
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(webkit::kHeldNavigationMessage, webkit::EncodeHeldNavigation(held)), nullptr,
      nullptr, nullptr);
  return TRUE;  // never sent
}

}  // namespace

void ReadHeldTexts(GVariant* init_data) {
  if (!init_data || !g_variant_is_of_type(init_data, G_VARIANT_TYPE(engine::webkit::kExtensionStartData)))
    return;
  GVariant* list = g_variant_get_child_value(init_data, 1);
  GVariantIter iter;
  g_variant_iter_init(&iter, list);
  guint64 page_id = 0;
  const char* text = nullptr;
  while (g_variant_iter_next(&iter, "(t&s)", &page_id, &text))
    HeldTexts()[page_id] = text ? text : "";
  g_variant_unref(list);
}

void SetHeldText(uint64_t page_id, std::string text) {
  // An empty text removes the entry, which ends holding for the page.
  if (text.empty())
    HeldTexts().erase(page_id);
  else
    HeldTexts()[page_id] = std::move(text);
}

void ForgetHeldText(uint64_t page_id) { HeldTexts().erase(page_id); }

bool PageHoldsUrl(uint64_t page_id, const char* url) {
  auto it = HeldTexts().find(page_id);
  return url && it != HeldTexts().end() && webkit::HoldsText(url, it->second);
}

void WatchRequests(WebKitWebPage* page) { g_signal_connect(page, "send-request", G_CALLBACK(OnSendRequest), nullptr); }

}  // namespace engine::render
