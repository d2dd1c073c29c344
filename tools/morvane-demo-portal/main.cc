// morvane-demo-portal: serves the demo portal on the loopback hosts named in
// the client's config.ini until it is interrupted.
//
//   morvane-demo-portal [--config PATH] [--log]
//     --config  the client's settings (default: config.ini beside the executable)
//     --log     print one line per request
//     --autoplay  the game page plays by itself (for long runs)

#include <glib-unix.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_util.h"
#include "base/profile.h"
#include "base/string_util.h"
#include "portal.h"

namespace {

std::string ReadSetting(const std::u16string& file, const char16_t* key, const char16_t* fallback) {
  return base::UTF16ToUTF8(base::GetPrivateProfileString(u"client", key, fallback, file));
}

gboolean OnSignal(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  std::u16string config = base::GetExecutableDirectory() + u"config.ini";
  bool log = false;
  bool autoplay = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc) {
      config = base::UTF8ToUTF16(argv[++i]);
    } else if (std::strcmp(argv[i], "--log") == 0) {
      log = true;
    } else if (std::strcmp(argv[i], "--autoplay") == 0) {
      autoplay = true;
    } else {
      std::fprintf(stderr, "usage: %s [--config PATH] [--log] [--autoplay]\n", argv[0]);
      return 2;
    }
  }
  demo::PortalHosts hosts;
  hosts.portal = ReadSetting(config, u"portal_host", u"127.0.0.1:18080");
  hosts.game = ReadSetting(config, u"game_host", u"127.0.0.1:18081");
  hosts.pay = ReadSetting(config, u"pay_host", u"127.0.0.1:18082");
  const std::string code_page = ReadSetting(config, u"title_code_page", u"GBK");

  demo::DemoPortal portal(hosts, code_page);
  portal.set_log_requests(log);
  portal.set_autoplay(autoplay);
  std::string error;
  if (!portal.Start(&error)) {
    std::fprintf(stderr, "morvane-demo-portal: %s\n", error.c_str());
    return 1;
  }
  std::printf("demo portal: login page http://%s/game/s/wdAccess/?name=mrvn, game http://%s/wd/play\n",
              hosts.portal.c_str(), hosts.game.c_str());
  std::fflush(stdout);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_unix_signal_add(SIGINT, OnSignal, loop);
  g_unix_signal_add(SIGTERM, OnSignal, loop);
  g_main_loop_run(loop);
  portal.Stop();
  g_main_loop_unref(loop);
  return 0;
}
