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
  EXPECT_EQ(url.rfind("http://127.0.0.1:3/wd/play?m=game&sid=1&uid=a%20b%26c|Morvane|", 0), 0u) << url;
  // "双线一区" in GBK.
  EXPECT_EQ(url.substr(url.rfind('|') + 1), "%CB%AB%CF%DF%D2%BB%C7%F8");
}

TEST(DemoPortal, EscapesHtml) {
  EXPECT_EQ(demo::HtmlEscape("<a href='x'>\"&\"</a>"), "&lt;a href=&#39;x&#39;&gt;&quot;&amp;&quot;&lt;/a&gt;");
}

}  // namespace
