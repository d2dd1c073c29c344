/*
 * Checks the demo portal without opening a socket: requests are built by hand and given to Serve,
 * and the address parser, link builder and HTML escaper are called directly. The three addresses
 * passed to the portal differ only in their port, which shows in a link which site it leads to.
 */
#include "portal.h"

#include <gtest/gtest.h>

namespace {

TEST(DemoPortal, AcceptsOnlyLoopbackHosts) {
  struct Case {
    const char* input;
    bool ok;
    const char* host;
    unsigned port;
  } cases[] = {
      {"127.0.0.1:18080", true, "127.0.0.1", 18080},
      {"localhost:80", true, "127.0.0.1", 80},
      {"127.0.0.2:9000", true, "127.0.0.2", 9000},
      {"0.0.0.0:18080", false, "", 0},       // every interface: refused
      {"192.168.1.5:18080", false, "", 0},   // not loopback
      {"example.com:80", false, "", 0},
      {"127.0.0.1", false, "", 0},           // no port
      {"127.0.0.1:", false, "", 0},
      {"127.0.0.1:0", false, "", 0},
      {"127.0.0.1:65536", false, "", 0},
      {"127.0.0.1:80x", false, "", 0},
      {":80", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string host;
    unsigned port = 0;
    EXPECT_EQ(demo::ParseLoopbackHost(c.input, &host, &port), c.ok) << c.input;
    if (c.ok) {
      EXPECT_EQ(host, c.host) << c.input;
      EXPECT_EQ(port, c.port) << c.input;
    }
  }
}

TEST(DemoPortal, GameUrlCarriesTitleInTheCodePage) {
  demo::DemoPortal portal({"127.0.0.1:1", "127.0.0.1:2", "127.0.0.1:3"});
  const std::string url = portal.GameUrl("a b&c");
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // The space and the ampersand of the title must be escaped, or they would break the query.
  EXPECT_EQ(url.rfind("http://127.0.0.1:3/wd/play?m=game&sid=1&uid=a%20b%26c|Morvane|", 0), 0u) << url;
  // "双线一区" in GBK.
  EXPECT_EQ(url.substr(url.rfind('|') + 1), "%CB%AB%CF%DF%D2%BB%C7%F8");
}

TEST(DemoPortal, RoutesByLongestPathAndAnswers404Otherwise) {
  demo::DemoPortal portal({"127.0.0.1:1", "127.0.0.1:2", "127.0.0.1:3"});
  // The handler sets no status, so the 200 expected below is the response's default.
  portal.AddRoute(demo::Site::kGame, "/wd/swf/", [](const demo::Request& r, demo::Response* out) {
    out->content_type = "application/x-shockwave-flash";
    out->body = r.path;
  });
  struct Case {
    demo::Site site;
    const char* path;
    unsigned status;
    const char* type_prefix;
  } cases[] = {
      {demo::Site::kGame, "/wd/swf/a.swf", 200, "application/x-shockwave-flash"},  // added route wins over "/wd/"
      {demo::Site::kGame, "/wd/play", 200, "text/html"},
      {demo::Site::kGame, "/wd/news", 200, "text/html"},
      {demo::Site::kPortal, "/game/s/wdAccess", 200, "text/html"},  // "/x/" also serves "/x"
      {demo::Site::kPortal, "/game/s/wdAccessX", 404, "text/html"},
      {demo::Site::kPortal, "/report", 204, "text/plain"},
      {demo::Site::kPay, "/anything", 200, "text/html"},
      {demo::Site::kPortal, "/nothing-here", 404, "text/html"},
  };
  for (const Case& c : cases) {
    demo::Request request;
    request.site = c.site;
    request.path = c.path;
    const demo::Response response = portal.Serve(request);
    EXPECT_EQ(response.status, c.status) << c.path;
    // Only the start is compared, which leaves room for a charset after the type.
    EXPECT_EQ(response.content_type.rfind(c.type_prefix, 0), 0u) << c.path << " " << response.content_type;
  }
}

TEST(DemoPortal, LoginPageOffersEveryServerAndEveryRuleLink) {
  demo::DemoPortal portal({"127.0.0.1:1", "127.0.0.1:2", "127.0.0.1:3"});
  demo::Request request;
  request.path = "/game/s/wdAccess/";
  // The uid decodes to <b>, so the page must escape it after decoding the query.
  request.query = "name=mrvn&uid=%3Cb%3E&suid=";
  const std::string html = portal.Serve(request).body;
  EXPECT_NE(html.find("&lt;b&gt;"), std::string::npos);  // the uid is shown escaped
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  // Ampersands inside links appear as &amp; because the links are searched for in the HTML source,
  // not as a browser would follow them.
  for (const char* needle : {"m=game&amp;sid=1", "m=game&amp;sid=2", "m=game&amp;sid=3", "127.0.0.1:1/kefu/",
                             "127.0.0.1:2/pay/", "127.0.0.1:1/mg/s/new_server/", "127.0.0.1:3/home",
                             "127.0.0.1:3/wd/news", "target='_blank'", "ShowMessageBox", "进入游戏"})
    EXPECT_NE(html.find(needle), std::string::npos) << needle;
}

// The ampersand must be replaced without touching the entities made for the other characters, or <
// would end up as &amp;lt;.
TEST(DemoPortal, EscapesHtml) {
  EXPECT_EQ(demo::HtmlEscape("<a href='x'>\"&\"</a>"), "&lt;a href=&#39;x&#39;&gt;&quot;&amp;&quot;&lt;/a&gt;");
}

}  // namespace
