// morvane-demo-portal: serves the demo portal on the loopback hosts of the
// client's settings until it is interrupted.
//
//   morvane-demo-portal [--config PATH] [--log]
//     --config  the settings file to read (default: the client's, as it reads
//               them: config.ini beside the executable, then the player's own)
//     --log     print one line per request
//     --autoplay  the game page plays by itself (for long runs)
//     --until-eof also stop when standard input ends: a starter that holds the
//                 pipe's other end stops the portal by ending, however it ends

#include <glib-unix.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "app/settings.h"
#include "app/user_folders.h"
#include "base/file_util.h"
#include "base/string_util.h"
#include "portal.h"

namespace {

gboolean OnSignal(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

// Standard input's end (or an error on it) stops the portal; what is written is ignored.
gboolean OnInput(gint fd, GIOCondition, gpointer loop) {
  char buffer[256];
  const ssize_t n = read(fd, buffer, sizeof(buffer));
  if (n > 0 || (n < 0 && errno == EINTR))
    return G_SOURCE_CONTINUE;
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  std::u16string config;
  bool log = false;
  bool autoplay = false;
  bool until_eof = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc) {
      config = base::UTF8ToUTF16(argv[++i]);
    } else if (std::strcmp(argv[i], "--log") == 0) {
      log = true;
    } else if (std::strcmp(argv[i], "--autoplay") == 0) {
      autoplay = true;
    } else if (std::strcmp(argv[i], "--until-eof") == 0) {
      until_eof = true;
    } else {
      std::fprintf(stderr, "usage: %s [--config PATH] [--log] [--autoplay] [--until-eof]\n", argv[0]);
      return 2;
    }
  }
  const app::UserFolders folders = app::ResolveUserFolders(base::GetExecutableDirectory(), u"");
  const app::ClientSettings settings = config.empty()
                                           ? app::ReadClientSettings(folders.shipped_config, folders.user_config)
                                           : app::ReadClientSettings(config);
  for (const std::u16string& message : settings.messages)
    base::PrintMessageLine(u"morvane-demo-portal", message);
  demo::PortalHosts hosts;
  hosts.portal = base::UTF16ToUTF8(settings.portal_host);
  hosts.game = base::UTF16ToUTF8(settings.game_host);
  hosts.pay = base::UTF16ToUTF8(settings.pay_host);
  const std::string code_page = base::UTF16ToUTF8(settings.title_code_page);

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
  if (until_eof)
    g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnInput, loop);
  g_main_loop_run(loop);
  portal.Stop();
  g_main_loop_unref(loop);
  return 0;
}
