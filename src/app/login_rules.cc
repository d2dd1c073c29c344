#include "app/login_rules.h"

namespace app {
namespace {

bool Contains(const std::u16string& text, const std::u16string& part) {
  return !part.empty() && text.find(part) != std::u16string::npos;
}

}  // namespace

std::u16string MakePortalUrl(const std::u16string& portal_host) {
  return u"http://" + portal_host + u"/game/s/wdAccess/?name=mrvn";
}

std::u16string MakeLoginUrl(const std::u16string& portal_url, const std::u16string& uid,
                            const std::u16string& filename) {
  return portal_url + u"&uid=" + uid + u"&suid=" + filename;
}

LoginNavigation ScreenLoginNavigation(const std::u16string& url, const NavigationHosts& hosts) {
  if (Contains(url, u"m=game"))
    return LoginNavigation::kOpenGame;
  if (Contains(url, u"mg/s/new_server/") || (!hosts.portal.empty() && Contains(url, hosts.portal + u"/kefu/")) ||
      Contains(url, hosts.pay))
    return LoginNavigation::kRefuse;
  if (Contains(url, hosts.game) && !Contains(url, hosts.game + u"/wd/"))
    return LoginNavigation::kRefuse;
  return LoginNavigation::kAllow;
}

bool IsWebUrl(const std::u16string& url) {
  auto starts_with_ci = [&url](std::u16string_view prefix) {
    if (url.size() < prefix.size())
      return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      char16_t c = url[i];
      if (c >= u'A' && c <= u'Z')
        c = static_cast<char16_t>(c - u'A' + u'a');
      if (c != prefix[i])
        return false;
    }
    return true;
  };
  return starts_with_ci(u"http://") || starts_with_ci(u"https://");
}

}  // namespace app
