#pragma once
// The login window's URLs and navigation rules: where the login page is,
// which of its navigations open the game, which are refused and which go ahead.
//
//   NavigationHosts hosts{u"portal:80", u"pay:80", u"game:80"};
//   ScreenLoginNavigation(u"http://game:80/wd/play?m=game|A|B", hosts);  // kOpenGame

#include <string>

namespace app {

// "http://" + portal host + "/game/s/wdAccess/?name=mrvn".
std::u16string MakePortalUrl(const std::u16string& portal_host);
// The portal URL, then "&uid=" uid "&suid=" filename, appended as read.
std::u16string MakeLoginUrl(const std::u16string& portal_url, const std::u16string& uid,
                            const std::u16string& filename);

// The text of a URL that asks for the game.
inline constexpr char16_t kOpenGameMarker[] = u"m=game";

struct NavigationHosts {
  std::u16string portal;
  std::u16string pay;
  std::u16string game;
};

enum class LoginNavigation {
  kAllow,     // the navigation goes ahead
  kOpenGame,  // cancelled here; the URL opens the game window
  kRefuse,    // cancelled
};

// The rules in their order, first match decides. Each substring test looks at
// the URL as written and at its normal form (NormalizeRequestUrl), so a URL
// cannot pass by being spelt another way; the hosts are normalised first:
//   "m=game"                                      → kOpenGame for the main
//                                                   frame over http(s), else kRefuse
//   "mg/s/new_server/", portal + "/kefu/", pay    → kRefuse
//   host is game, path not under "/wd/"           → kRefuse
//   game, but not game + "/wd/"                   → kRefuse
//   anything else                                 → kAllow
// An empty host matches nothing (an empty string would otherwise be found in
// every URL and refuse them all).
LoginNavigation ScreenLoginNavigation(const std::u16string& url, const NavigationHosts& hosts,
                                      bool main_frame = true);

// The URL as the engine will request it and the server will read it: scheme
// and host in lower case, the scheme's default port dropped, escapes of
// letters, digits and "-._~" decoded, "." and ".." path segments resolved,
// "\" read as "/" and tabs and line breaks dropped (web schemes), user info
// left out. Text without a scheme comes back as it is.
std::u16string NormalizeRequestUrl(const std::u16string& url);
// "LOCALHOST:80" → "localhost": a host setting in the form NormalizeRequestUrl
// gives an http URL's host.
std::u16string NormalizeHostSetting(const std::u16string& host);

// True for URLs that may be handed to the desktop's browser: http and https
// (scheme compared without regard to case), nothing else.
bool IsWebUrl(const std::u16string& url);

}  // namespace app
