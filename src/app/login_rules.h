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

// The rules in their order, first match decides; every test is a plain,
// case-sensitive substring search over the whole URL:
//   "m=game"                                      → kOpenGame
//   "mg/s/new_server/", portal + "/kefu/", pay    → kRefuse
//   game, but not game + "/wd/"                   → kRefuse
//   anything else                                 → kAllow
// An empty host matches nothing (an empty string would otherwise be found in
// every URL and refuse them all).
LoginNavigation ScreenLoginNavigation(const std::u16string& url, const NavigationHosts& hosts);

// True for URLs that may be handed to the desktop's browser: http and https
// (scheme compared without regard to case), nothing else.
bool IsWebUrl(const std::u16string& url);

}  // namespace app
