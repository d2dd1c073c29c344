#pragma once
// The client's settings: config.ini beside the executable (shipped with the
// client), then the player's own config.ini, whose keys replace the shipped
// file's one by one. Nothing is ever written back.
//
//   [mrvn]    uid, filename        the player's identifiers, passed to the portal
//   [client]  portal_host          host[:port] of the login page and customer service
//             pay_host             host[:port] of the payment pages
//             game_host            host[:port] of the game site (game page under /wd/)
//             title_code_page      code page of the game title in game URLs
//             offscreen            1: browsers render off-screen into their
//                                  controls; 0 or absent: as child windows
//             boss_key             the global shortcut that hides every window
//                                  and mutes the client, and brings them back;
//                                  empty: none
//             memory_limit_mb      MiB a page's web process aims to stay
//                                  under; past it the page is reloaded
//                                  (auto: half the machine's memory, at
//                                  least 4096; 0: the engine's defaults,
//                                  never ended)
//             memory_check_seconds how often the web process checks it
//             developer            1: the pages' developer tools (context-menu
//                                  inspector, the skin's btn_dev_tool); 0 or absent: none
//
// uid and filename follow the profile rules: empty when the file, section or
// key is missing, cut to their first 255 characters. A client setting that is
// missing takes its default; one that is empty, malformed or longer than 255
// characters keeps the value below it (the shipped file's, or the default)
// and adds a message to `messages`, which the client prints to standard error
// once at start.
//
//   ClientSettings settings = ReadClientSettings(dir + u"config.ini", folders.user_config);
//   for (const auto& m : settings.messages) base::PrintMessageLine(u"config.ini", m);
//
// A new setting is one more row in a table in settings.cc (host-like values,
// or 0/1 switches).

#include <cstdint>
#include <string>
#include <vector>

namespace app {

inline constexpr char16_t kDefaultPortalHost[] = u"127.0.0.1:18080";
inline constexpr char16_t kDefaultPayHost[] = u"127.0.0.1:18082";
inline constexpr char16_t kDefaultGameHost[] = u"127.0.0.1:18081";
inline constexpr char16_t kDefaultTitleCodePage[] = u"GBK";
inline constexpr char16_t kDefaultBossKey[] = u"Ctrl+Alt+Z";
// A share of the machine's memory (MemoryLimitMb): a fixed default either
// ends big games on a large machine or lets a small one run out.
inline constexpr char16_t kDefaultMemoryLimitMb[] = u"auto";
// The least "auto" gives: a large engine's WebAssembly heap (up to about
// 3 GiB) and the page around it.
inline constexpr int kMinAutoMemoryLimitMb = 4096;
inline constexpr char16_t kDefaultMemoryCheckSeconds[] = u"10";

struct ClientSettings {
  std::u16string uid;
  std::u16string filename;
  std::u16string portal_host = kDefaultPortalHost;
  std::u16string pay_host = kDefaultPayHost;
  std::u16string game_host = kDefaultGameHost;
  std::u16string title_code_page = kDefaultTitleCodePage;
  // The boss key as written ("Ctrl+Alt+Z"); empty: none (shortcut.h).
  std::u16string boss_key = kDefaultBossKey;
  // Decimal numbers as written (SettingNumber reads them).
  std::u16string memory_limit_mb = kDefaultMemoryLimitMb;
  std::u16string memory_check_seconds = kDefaultMemoryCheckSeconds;
  // Browsers render off-screen (the whole run); "offscreen" is 1.
  bool offscreen = false;
  // The pages offer the developer tools; "developer" is 1.
  bool developer = false;
  // One line per setting that was replaced by its default, for the user.
  std::vector<std::u16string> messages;
};

// Reads the settings from shipped_config, then from user_config over it (an
// empty path or a missing file: none).
ClientSettings ReadClientSettings(const std::u16string& shipped_config, const std::u16string& user_config = u"");

// True for "name", "name:port", "[v6]" and "[v6]:port" with a port of 1 to
// 65535 and a name of letters, digits, '.', '-' and '_': what a URL's
// authority holds, with no scheme, user, path, query or white space.
bool IsHostSetting(const std::u16string& value);
// True when iconv knows the code page (and it holds no iconv options).
bool IsKnownCodePage(const std::u16string& code_page);
// "auto", 0 (the engine's own), or 100 to 65536 MiB.
bool IsMemoryLimit(const std::u16string& value);
// The limit in MiB that memory_limit_mb stands for on a machine with
// machine_mb MiB of memory: "auto" is half of it, from 4096 to 65536.
int MemoryLimitMb(const std::u16string& value, uint64_t machine_mb);
// The machine's physical memory in MiB (0 when unknown).
uint64_t MachineMemoryMb();
// 1 to 3600 seconds.
bool IsMemoryCheckInterval(const std::u16string& value);
// A setting's decimal digits as a number; 0 for anything else.
int SettingNumber(const std::u16string& value);

// The process's settings: read from the current user folders' two files on
// first use (UI thread; the engine callbacks that read the hosts run there too).
const ClientSettings& CurrentSettings();
// Replaces the process's settings (tests).
void SetCurrentSettings(ClientSettings settings);

}  // namespace app
