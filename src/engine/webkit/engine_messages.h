#pragma once
// The engine's own messages between the view and its web-process extension,
// beside the application's process messages. GLib only, for both processes.
//
//   "engine.main-frame"  page -> view: the main frame's identifier, "(x)", after
//                        each document load (WebKit has no view-side frame ids)
//   "engine.echo"        either way: answered at once, on its reply, with
//                        its own parameters (for measuring the channel)
//   "engine.echo-from-page"  view -> page: "(is)", a count and a text: the
//                        page sends the view "engine.echo" "(s)" with the text
//                        that many times, each after the previous answer
//   "engine.hold-navigations"  view -> page: "(s)", the text whose requests
//                        the page holds back ("" holds none)
//   "engine.main-popup"  page -> view: "(s)", a URL the main frame itself is
//                        about to open in a new window
//   "engine.held-navigation"   page -> view: "(sbb)", a request held back: its
//                        URL, whether it was the main frame's document, and
//                        whether it followed a redirect
//   "engine.main-navigation"   page -> view: "(s)", a URL (holding the held
//                        text, or of a new document) that the main frame's own
//                        document (or one of its origin) is about to send the
//                        main frame to; sent before the view is asked about it

#include <glib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace engine::webkit {

inline constexpr char kMainFrameMessage[] = "engine.main-frame";
inline constexpr char kEchoMessage[] = "engine.echo";
inline constexpr char kEchoFromPageMessage[] = "engine.echo-from-page";
inline constexpr char kHoldNavigationsMessage[] = "engine.hold-navigations";
inline constexpr char kHeldNavigationMessage[] = "engine.held-navigation";
inline constexpr char kMainPopupMessage[] = "engine.main-popup";
inline constexpr char kMainNavigationMessage[] = "engine.main-navigation";

// The extension's start-up data, given to each new web process: whether
// plug-in content is allowed, the held texts of the browsers that exist
// (page id, text), whether the process is for a cross-origin isolated page
// (shared memory), and whether pages paint through the software rasterizer
// (no GPU). Each reader ignores data of another shape.
inline constexpr char kExtensionStartData[] = "(ba(ts)bb)";

inline bool IsMessage(const char* name, const char* message) { return name && std::strcmp(name, message) == 0; }

// A floating GVariant: the parameters of "engine.main-frame".
inline GVariant* EncodeMainFrame(int64_t frame_id) { return g_variant_new("(x)", static_cast<gint64>(frame_id)); }

// False for parameters of another shape.
inline bool DecodeMainFrame(GVariant* parameters, int64_t* frame_id) {
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(x)")))
    return false;
  gint64 id = 0;
  g_variant_get(parameters, "(x)", &id);
  *frame_id = id;
  return true;
}

// Navigations whose URL holds the browser's held text are not screened by the
// view, which cannot tell a page's frames apart; the page's process holds back
// their requests and reports each with its frame. Escaped letters, digits and
// "-._~" count as themselves, as they do for the server.
inline bool HoldsText(std::string_view url, std::string_view text) {
  if (text.empty())
    return false;
  if (url.find(text) != std::string_view::npos)
    return true;
  if (url.find('%') == std::string_view::npos)
    return false;
  auto hex = [](char c) {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    return -1;
  };
  std::string decoded;
  decoded.reserve(url.size());
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size() && hex(url[i + 1]) >= 0 && hex(url[i + 2]) >= 0) {
      const char c = static_cast<char>(hex(url[i + 1]) * 16 + hex(url[i + 2]));
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
          c == '_' || c == '~') {
        decoded.push_back(c);
        i += 2;
        continue;
      }
    }
    decoded.push_back(url[i]);
  }
  return decoded.find(text) != std::string::npos;
}

struct HeldNavigation {
  std::string url;
  bool main_frame = false;
  bool redirect = false;
};

inline GVariant* EncodeHeldNavigation(const HeldNavigation& held) {
  return g_variant_new("(sbb)", held.url.c_str(), held.main_frame, held.redirect);
}

inline bool DecodeHeldNavigation(GVariant* parameters, HeldNavigation* held) {
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sbb)")))
    return false;
  const char* url = nullptr;
  gboolean main_frame = FALSE, redirect = FALSE;
  g_variant_get(parameters, "(&sbb)", &url, &main_frame, &redirect);
  held->url = url ? url : "";
  held->main_frame = main_frame;
  held->redirect = redirect;
  return true;
}

}  // namespace engine::webkit
