#pragma once
// What the tests of the real engine share: the UI thread's loop, the engine
// started once per test program in a folder of its own, a page server on
// 127.0.0.1 with a free port, and the screen read back from the X server.
//
//   static integration::EngineEnv* env;
//   static void SetUpTestSuite() { env = new integration::EngineEnv(ServePage, false); }
//   static void TearDownTestSuite() { delete env; }
//   ... ASSERT_TRUE(env->started()); load env->Url("/page") ...

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <libsoup/soup.h>

#include <cstdlib>
#include <string>

#include "base/message_loop.h"
#include "base/string_util.h"
#include "base/thread_manager.h"
#include "browser/runtime/cef_manager.h"
#include "engine/app.h"
#include "private_display.h"

namespace integration {

class EngineEnv {
 public:
  EngineEnv(SoupServerCallback serve, bool offscreen) : loop_(base::MessageLoop::Type::kUI) {
    // A display of the test program's own, unless GTK already has one.
    if (!gdk_display_get_default())
      UseOwnDisplay();
    base::ThreadManager::RegisterThread(base::kThreadUI);
    gchar* dir = g_dir_make_tmp("morvane-engine-XXXXXX", nullptr);
    cache_dir_ = std::string(dir) + "/cef_temp/";
    g_free(dir);
    settings_.resources_dir_path = u"" MORVANE_DIST_DIR "/cef/";
    // The engine's tests open the developer tools too; the client does only with developer=1.
    settings_.developer_tools_enabled = 1;
    started_ = comp::CefManager::Instance()->StartEngine(base::UTF8ToUTF16(cache_dir_), settings_, offscreen);
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server_, nullptr, serve, nullptr, nullptr);
    soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
    if (GSList* uris = soup_server_get_uris(server_)) {
      char* base = g_uri_to_string(static_cast<GUri*>(uris->data));
      base_url_ = base;
      g_free(base);
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
  }
  ~EngineEnv() {
    comp::CefManager::Instance()->StopEngine();
    soup_server_disconnect(server_);
    g_object_unref(server_);
    base::ThreadManager::UnregisterThread();
  }
  EngineEnv(const EngineEnv&) = delete;
  EngineEnv& operator=(const EngineEnv&) = delete;

  bool started() const { return started_; }
  // "http://127.0.0.1:PORT/", empty when the server could not listen.
  const std::string& base_url() const { return base_url_; }
  // The URL of a path that starts with '/'.
  std::string Url(const std::string& path) const { return base_url_ + path.substr(1); }
  const std::string& cache_dir() const { return cache_dir_; }

 private:
  base::MessageLoop loop_;
  engine::Settings settings_;
  std::string cache_dir_;
  std::string base_url_;
  SoupServer* server_ = nullptr;
  bool started_ = false;
};

struct Rgb {
  int r, g, b;
};

// A pixel of the screen, as the X server shows it.
inline Rgb ScreenPixel(int x, int y) {
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
  if (!shot)
    return {-1, -1, -1};
  const guchar* p = gdk_pixbuf_get_pixels(shot);
  Rgb rgb{p[0], p[1], p[2]};
  g_object_unref(shot);
  return rgb;
}

inline bool Near(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) < 16 && std::abs(a.g - b.g) < 16 && std::abs(a.b - b.b) < 16;
}

// Saves a screen rectangle as a PNG when MORVANE_TEST_SHOTS names a folder,
// for a person to look at.
inline void SaveShot(const char* name, int x, int y, int width, int height) {
  const char* dir = g_getenv("MORVANE_TEST_SHOTS");
  if (!dir || width <= 0 || height <= 0)
    return;
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, width, height);
  if (!shot)
    return;
  gdk_pixbuf_save(shot, (std::string(dir) + "/" + name + ".png").c_str(), "png", nullptr, nullptr);
  g_object_unref(shot);
}

}  // namespace integration
