/*
 * Checks the rules that let a navigation of the login page go ahead, refuse it or open the game,
 * together with the URL functions around them. The login URL is built in two steps, first the
 * portal page and then the identifiers. ScreenLoginNavigation is run over tables of URLs with a
 * shared set of hosts, then with empty hosts, with frames inside the page and with hosts in
 * unusual spellings. The last tests cover the normal form of a request URL and the check for web
 * addresses on their own.
 */
#include "app/login_rules.h"

#include <gtest/gtest.h>

#include "base/string_util.h"

namespace {

using app::LoginNavigation;

// The order is portal, payment, game. Names under .test are reserved, so no row can point to a
// real site.
const app::NavigationHosts kHosts{u"portal.test:8080", u"pay.test:8082", u"game.test:8081"};

TEST(LoginUrl, AppendsTheIdentifiersAsRead) {
  // The portal URL already carries "?name=mrvn", which is why the identifiers are joined with "&".
  const std::u16string portal = app::MakePortalUrl(u"portal.test:8080");
  EXPECT_EQ(portal, u"http://portal.test:8080/game/s/wdAccess/?name=mrvn");
  EXPECT_EQ(app::MakeLoginUrl(portal, u"10001", u"demo"),
            u"http://portal.test:8080/game/s/wdAccess/?name=mrvn&uid=10001&suid=demo");
  // Empty identifiers: "&uid=" directly followed by "&suid=".
  EXPECT_EQ(app::MakeLoginUrl(portal, u"", u""), u"http://portal.test:8080/game/s/wdAccess/?name=mrvn&uid=&suid=");
}

// What no rule refuses goes ahead, as about:blank and pages of other hosts show. A refused page is
// caught in its written or its normal form: "/%6befu/" is refused because it becomes "/kefu/". The
// "/wd/" exception must hold in both forms. "/wd/../admin" starts well but becomes "/admin", and
// "/w%64/news" becomes "/wd/news" but is not written so; both are refused. "/%2e%2e/x/wd/" becomes
// "/x/wd/", where "/wd/" is not at the start of the path.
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
      // A page elsewhere that mentions a game host "/wd/" page is allowed...
      {u"http://portal.test:8080/go?next=game.test:8081/wd/", LoginNavigation::kAllow},
      // ...but on the game host only the path counts, not the query or fragment.
      {u"http://game.test:8081/home?next=game.test:8081/wd/", LoginNavigation::kRefuse},
      {u"http://game.test:8081/admin#game.test:8081/wd/", LoginNavigation::kRefuse},
      // Other spellings of refused pages.
      {u"http://portal.test:8080/%6befu/", LoginNavigation::kRefuse},
      {u"http://portal.test:8080/%6Befu/x", LoginNavigation::kRefuse},
      {u"http://portal.test:8080/mg/s/%6eew_server/", LoginNavigation::kRefuse},
      {u"http://portal.test:8080/a/../kefu/", LoginNavigation::kRefuse},
      {u"http://portal.test:8080/a/%2e%2e/kefu/", LoginNavigation::kRefuse},
      {u"http://PORTAL.test:8080/kefu/", LoginNavigation::kRefuse},
      {u"http://PAY.TEST:8082/", LoginNavigation::kRefuse},
      {u"http://user@game.test:8081/home", LoginNavigation::kRefuse},
      {u"http://game.test:8081\\home", LoginNavigation::kRefuse},
      {u"http://game.test:8081/w%64/news", LoginNavigation::kRefuse},  // as written, not a "/wd/" page
      {u"http://game.test:8081/wd/../admin", LoginNavigation::kRefuse},
      {u"http://game.test:8081/%2e%2e/x/wd/", LoginNavigation::kRefuse},
      // An escaped "m" is still "m=game" to the server.
      {u"http://portal.test:8080/x?%6d=game", LoginNavigation::kOpenGame},
  };
  // The frame argument is left out here, and its default counts as the main frame; otherwise the
  // kOpenGame rows would be refused.
  for (const Case& c : cases)
    EXPECT_EQ(app::ScreenLoginNavigation(c.url, kHosts), c.expected) << base::UTF16ToUTF8(c.url);
}

// An empty string is found in any text, so a plain search for an empty payment host would refuse
// every page. An empty portal host would likewise turn its rule into a search for "/kefu/" on any
// site. A missing host therefore has to switch its rule off, while "m=game" needs no host and
// still opens the game.
TEST(LoginNavigationRules, EmptyHostsMatchNothing) {
  const app::NavigationHosts empty{u"", u"", u""};
  EXPECT_EQ(app::ScreenLoginNavigation(u"http://anything/kefu/", empty), LoginNavigation::kAllow);
  EXPECT_EQ(app::ScreenLoginNavigation(u"http://anything/", empty), LoginNavigation::kAllow);
  EXPECT_EQ(app::ScreenLoginNavigation(u"http://anything/?m=game", empty), LoginNavigation::kOpenGame);
  EXPECT_EQ(app::ScreenLoginNavigation(u"http://anything/", empty, false), LoginNavigation::kAllow);
}

// A URL with "m=game" that may not open the game is refused, not passed on to the later rules. So
// about:blank goes ahead in the first table but "about:blank#m=game" does not. The scheme is
// compared without regard to case, as the "HTTPS:" row shows.
TEST(LoginNavigationRules, OnlyTheMainFrameOverTheWebOpensTheGame) {
  struct Case {
    const char16_t* url;
    // False stands for a frame inside the page. The same game URL is listed with both values, so
    // this flag alone changes the result.
    bool main_frame;
    LoginNavigation expected;
  } cases[] = {
      {u"http://game.test:8081/wd/play?m=game|A|B", true, LoginNavigation::kOpenGame},
      {u"HTTPS://portal.test:8080/help/#m=game", true, LoginNavigation::kOpenGame},
      // A frame inside the page: refused, nothing opens.
      {u"http://game.test:8081/wd/play?m=game|A|B", false, LoginNavigation::kRefuse},
      {u"http://ads.test/x?ref=m=game|EVIL|TITLE", false, LoginNavigation::kRefuse},
      // Other schemes never open it.
      {u"data:text/html,m=game", true, LoginNavigation::kRefuse},
      {u"blob:http://portal.test:8080/1#m=game", true, LoginNavigation::kRefuse},
      {u"about:blank#m=game", true, LoginNavigation::kRefuse},
      {u"javascript:'m=game'", true, LoginNavigation::kRefuse},
      // Without "m=game" a frame is screened as the page is.
      {u"http://ads.test/banner", false, LoginNavigation::kAllow},
      {u"http://pay.test:8082/", false, LoginNavigation::kRefuse},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::ScreenLoginNavigation(c.url, kHosts, c.main_frame), c.expected)
        << base::UTF16ToUTF8(c.url) << (c.main_frame ? " (main frame)" : " (frame)");
}

TEST(LoginNavigationRules, HostSettingsAreReadInTheirNormalForm) {
  // The engine lower-cases hosts and drops default ports before the rules see a URL.
  const app::NavigationHosts upper{u"Portal.Test:80", u"LOCALHOST:18082", u"GAME.test:080"};
  // Port 18082 is not a default port, so it stays in the setting and in the URL; only the case of
  // the host differs.
  EXPECT_EQ(app::ScreenLoginNavigation(u"http://localhost:18082/pay/", upper), LoginNavigation::kRefuse);
  EXPECT_EQ(app::ScreenLoginNavigation(u"http://portal.test/kefu/", upper), LoginNavigation::kRefuse);
  EXPECT_EQ(app::ScreenLoginNavigation(u"http://game.test/home", upper), LoginNavigation::kRefuse);
  EXPECT_EQ(app::ScreenLoginNavigation(u"http://game.test/wd/news", upper), LoginNavigation::kAllow);
  // A setting has no scheme, and port 80 is dropped from it as the default of http.
  EXPECT_EQ(app::NormalizeHostSetting(u"LOCALHOST:80"), u"localhost");
  // The colons inside the brackets belong to the IPv6 address; only the number after "]" is a
  // port.
  EXPECT_EQ(app::NormalizeHostSetting(u"[::1]:8080"), u"[::1]:8080");
}

// Escapes are decoded only where the meaning stays the same. "%6B%65fu" becomes "kefu", but "%2F"
// and "%3f" stay, since a decoded "/" or "?" would split the URL differently, and "%25" stays
// because a bare "%" could start a new escape. In "/a/./b/../../c/" the two ".." remove "b" and
// then "a", which leaves "/c/"; at the root a further ".." has no effect. Backslashes turn into
// slashes in the path but not in the query.
TEST(RequestUrl, IsWhatTheNetworkSends) {
  struct Case {
    const char16_t* url;
    // Text without a scheme, about: URLs and the empty string are expected back unchanged.
    const char16_t* normal;
  } cases[] = {
      {u"HTTP://Example.COM:80/a/b?c#d", u"http://example.com/a/b?c#d"},
      {u"https://example.com:443/", u"https://example.com/"},
      {u"https://example.com:80/", u"https://example.com:80/"},
      {u"http://example.com:0080/", u"http://example.com/"},
      {u"http://example.com", u"http://example.com/"},
      {u"http://example.com./x", u"http://example.com/x"},
      {u"http://u:p@example.com/x", u"http://example.com/x"},
      {u"http://example.com/%6B%65fu/%2F%3f", u"http://example.com/kefu/%2F%3f"},
      {u"http://example.com/a/./b/../../c/", u"http://example.com/c/"},
      {u"http://example.com/a/..", u"http://example.com/"},
      {u"http://example.com/../../x", u"http://example.com/x"},
      {u"http://example.com\\a\\b?x\\y", u"http://example.com/a/b?x\\y"},
      {u"http://exa\tmple.com/k\nefu/", u"http://example.com/kefu/"},
      {u"http://[::1]:80/", u"http://[::1]/"},
      {u"http://example.com/?q=%41%25", u"http://example.com/?q=A%25"},
      {u"http://example.com/%", u"http://example.com/%"},
      {u"about:blank#m=game", u"about:blank#m=game"},
      {u"no scheme here", u"no scheme here"},
      {u"", u""},
  };
  // Both sides are converted to UTF-8 so that a failure prints readable text.
  for (const Case& c : cases)
    EXPECT_EQ(base::UTF16ToUTF8(app::NormalizeRequestUrl(c.url)), base::UTF16ToUTF8(c.normal))
        << base::UTF16ToUTF8(c.url);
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
