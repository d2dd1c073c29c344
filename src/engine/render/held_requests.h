#pragma once
// The page side of held navigations: requests whose URL holds the text the
// view set for the page are cancelled before they leave the process, and each
// is reported to the view with whether the main frame's document asked for it.
// The view cannot tell frames apart; here the main frame's document request is
// the one whose URL is the page's (provisional) URL.
//
//   ReadHeldTexts(init_data);        // at start: texts of pages that exist
//   WatchRequests(page);             // for each page created
//   SetHeldText(page_id, "m=game");  // on the view's message

#include <glib.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <string>

namespace engine::render {

// The "a(ts)" member of the extension's start-up data (kExtensionStartData); other shapes are ignored.
void ReadHeldTexts(GVariant* init_data);
void SetHeldText(uint64_t page_id, std::string text);
void WatchRequests(WebKitWebPage* page);
void ForgetHeldText(uint64_t page_id);
// Whether url holds the text the view set for the page.
bool PageHoldsUrl(uint64_t page_id, const char* url);

}  // namespace engine::render
