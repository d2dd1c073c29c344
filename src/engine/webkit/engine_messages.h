#pragma once
// The engine's own messages between the view and its web-process extension,
// beside the application's process messages. GLib only, for both processes.
//
//   "engine.main-frame"  page -> view: the main frame's identifier, "(x)", after
//                        each document load (WebKit has no view-side frame ids)
//   "engine.echo"        view -> page: answered at once with its own
//                        parameters (for measuring the channel)

#include <glib.h>

#include <cstdint>
#include <cstring>

namespace engine::webkit {

inline constexpr char kMainFrameMessage[] = "engine.main-frame";
inline constexpr char kEchoMessage[] = "engine.echo";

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

}  // namespace engine::webkit
