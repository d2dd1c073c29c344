#include "app/login_rules.h"

#include <gtest/gtest.h>

#include "base/string_util.h"

namespace {

using app::LoginNavigation;

const app::NavigationHosts kHosts{u"portal.test:8080", u"pay.test:8082", u"game.test:8081"};

TEST(LoginUrl, AppendsTheIdentifiersAsRead) {
  const std::u16string portal = app::MakePortalUrl(u"portal.test:8080");
  EXPECT_EQ(portal, u"http://portal.test:8080/game/s/wdAccess/?name=mrvn");
  EXPECT_EQ(app::MakeLoginUrl(portal, u"10001", u"demo"),
            u"http://portal.test:8080/game/s/wdAccess/?name=mrvn&uid=10001&suid=demo");
  // Empty identifiers: "&uid=" directly followed by "&suid=".
  EXPECT_EQ(app::MakeLoginUrl(portal, u"", u""), u"http://portal.test:8080/game/s/wdAccess/?name=mrvn&uid=&suid=");
}

TEST(LoginNavigationRules, FirstMatchingRuleDecides) {
  struct Case {
    const char16_t* url;
    LoginNavigation expected;
  } cases[] = {
      // The login page itself and other portal pages go ahead.
      {u"http://portal.test:8080/game/s/wdAccess/?name=mrvn&uid=1&suid=2", LoginNavigation::kAllow},
      {u"http://portal.test:8080/game/s/help/", LoginNavigation::kAllow},
      {u"about:blank", LoginNavigation::kAllow},
      // "m=game" anywhere wins over every later rule.
      {u"http://game.test:8081/wd/play?m=game&sid=1|A|B", LoginNavigation::kOpenGame},
      {u"http://portal.test:8080/game/s/help/#m=game|A|B", LoginNavigation::kOpenGame},
      {u"http://pay.test:8082/pay/?m=game", LoginNavigation::kOpenGame},
      {u"http://game.test:8081/home?m=game", LoginNavigation::kOpenGame},
      {u"http://portal.test:8080/mg/s/new_server/?m=game", LoginNavigation::kOpenGame},
      // Refused pages.
      {u"http://portal.test:8080/mg/s/new_server/", LoginNavigation::kRefuse},
      {u"http://elsewhere.test/a/mg/s/new_server/x", LoginNavigation::kRefuse},
      {u"http://portal.test:8080/kefu/", LoginNavigation::kRefuse},
      {u"http://portal.test:8080/kefu/online", LoginNavigation::kRefuse},
      {u"http://pay.test:8082/pay/", LoginNavigation::kRefuse},
      {u"http://portal.test:8080/go?to=http://pay.test:8082/", LoginNavigation::kRefuse},  // payment host in the query
      {u"http://portal.test:8080/#pay.test:8082", LoginNavigation::kRefuse},
      {u"http://game.test:8081/home", LoginNavigation::kRefuse},
      {u"http://game.test:8081/", LoginNavigation::kRefuse},
      {u"http://game.test:8081/WD/news", LoginNavigation::kRefuse},  // case-sensitive
      // The game host's "/wd/" pages go ahead.
      {u"http://game.test:8081/wd/news", LoginNavigation::kAllow},
      // Plain substring semantics: "/kefu/" must follow the portal host directly.
      {u"http://portal.test:8080/x/kefu/", LoginNavigation::kAllow},
      {u"http://other.test/kefu/", LoginNavigation::kAllow},
      // A URL that merely mentions a game host "/wd/" page elsewhere is allowed.
      {u"http://game.test:8081/home?next=game.test:8081/wd/", LoginNavigation::kAllow},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::ScreenLoginNavigation(c.url, kHosts), c.expected) << base::UTF16ToUTF8(c.url);
}

TEST(LoginNavigationRules, EmptyHostsMatchNothing) {
  const app::NavigationHosts empty{u"", u"", u""};
  EXPECT_EQ(app::ScreenLoginNavigation(u"http://anything/kefu/", empty), LoginNavigation::kAllow);
  EXPECT_EQ(app::ScreenLoginNavigation(u"http://anything/", empty), LoginNavigation::kAllow);
  EXPECT_EQ(app::ScreenLoginNavigation(u"http://anything/?m=game", empty), LoginNavigation::kOpenGame);
}

TEST(WebUrl, OnlyHttpAndHttps) {
  struct Case {
    const char16_t* url;
    bool ok;
  } cases[] = {
      {u"http://a/", true},         {u"HTTPS://a/", true},      {u"https://a/b?c", true},
      {u"file:///etc/passwd", false}, {u"javascript:alert(1)", false}, {u"ftp://a/", false},
      {u"http:/a", false},          {u" http://a/", false},     {u"", false},
      {u"mailto:a@b", false},       {u"httpx://a", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::IsWebUrl(c.url), c.ok) << base::UTF16ToUTF8(c.url);
}

}  // namespace
