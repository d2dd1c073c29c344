#pragma once
// A small stand-in for the game's portal, served on loopback so the client can
// run its whole road (login page, game page, refused pages) on a machine with
// no network. Each of the three hosts is "127.0.0.1:PORT" and gets a server.
//
// Pages are routes: a site, a path and a handler. The demo's own pages are
// added by the constructor (pages.cc, game_page.cc); more content is added the
// same way without touching the server code:
//
//   portal.AddRoute(demo::Site::kGame, "/wd/swf/", [](const demo::Request& r, demo::Response* out) {
//     out->content_type = "application/x-shockwave-flash";
//     out->body = ReadFile(r.path);
//   });
//
// Every request is recorded (requests()), so tests can see what reached the
// server and what did not.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <libsoup/soup.h>

namespace demo {

struct PortalHosts {
  std::string portal;  // login page and customer-service pages
  std::string pay;     // payment pages
  std::string game;    // game site: the game page and the "/wd/" pages
};

enum class Site { kPortal, kPay, kGame };
const char* SiteName(Site site);

struct Request {
  Site site = Site::kPortal;
  std::string path;   // decoded path
  std::string query;  // the raw query as it came on the wire ("" when none)
  std::string cookie;  // the Cookie header as it came ("" when none)
  std::string Param(const char* name) const;  // one decoded query value, "" when missing
};

struct Response {
  unsigned status = 200;
  std::string content_type = "text/html; charset=utf-8";
  std::string body;
  std::string location;  // set for a redirect status
  std::vector<std::pair<std::string, std::string>> headers;  // more headers (Set-Cookie may repeat)
};

// Fills a response for one request. Runs on the thread that runs the default
// GLib main context.
using RouteHandler = std::function<void(const Request&, Response*)>;

// Splits "127.0.0.1:18080" into host and port; only loopback hosts are accepted,
// so the demo never listens on a public interface.
bool ParseLoopbackHost(const std::string& host_port, std::string* host, unsigned* port);

// Percent-encodes text for the title part of the game URL, in the given code page.
std::string PercentEncode(const std::string& utf8, const char* code_page);
// Escapes text for HTML element content and attribute values.
std::string HtmlEscape(const std::string& text);

class DemoPortal {
 public:
  explicit DemoPortal(PortalHosts hosts, std::string title_code_page = "GBK");
  ~DemoPortal();
  DemoPortal(const DemoPortal&) = delete;
  DemoPortal& operator=(const DemoPortal&) = delete;

  // A path ending in "/" serves everything below it, any other path only
  // itself; the longest matching route wins, a later route replaces an equal one.
  void AddRoute(Site site, const std::string& path, RouteHandler handler);

  // Listens on the three hosts; false (with a message) when one cannot be used.
  bool Start(std::string* error);
  void Stop();

  // The URL of the game page for a server: "m=game" in the query and the two
  // title texts after bars, percent-encoded in the title code page.
  std::string GameUrl(const std::string& uid, int server_id, const std::string& server_name) const;
  // The first server's game URL.
  std::string GameUrl(const std::string& uid) const;
  std::string SiteUrl(Site site, const std::string& path) const;
  const std::string& HostOf(Site site) const;
  const PortalHosts& hosts() const { return hosts_; }

  // Every request served so far, in arrival order.
  const std::vector<Request>& requests() const { return requests_; }
  // Called for every request as it arrives (before it is answered).
  void SetRequestObserver(std::function<void(const Request&)> observer) { observer_ = std::move(observer); }
  // Writes one line per request to standard output.
  void set_log_requests(bool log) { log_requests_ = log; }
  // The game page plays by itself (moves, clicks, a toast every 3 s): for long runs.
  void set_autoplay(bool autoplay) { autoplay_ = autoplay; }
  bool autoplay() const { return autoplay_; }

  // Serves one request through the routes (also what the servers call).
  Response Serve(const Request& request) const;

 private:
  struct Route {
    Site site;
    std::string path;
    RouteHandler handler;
  };
  static void HandleMessage(SoupServer* server, SoupServerMessage* msg, const char* path, GHashTable* query,
                            gpointer self);

  PortalHosts hosts_;
  std::string title_code_page_;
  std::vector<Route> routes_;
  std::vector<SoupServer*> servers_;
  std::vector<Site> server_sites_;
  std::vector<Request> requests_;
  std::function<void(const Request&)> observer_;
  bool log_requests_ = false;
  bool autoplay_ = false;
};

// The demo's pages (pages.cc) and game (game_page.cc); the constructor adds both.
void AddDemoPages(DemoPortal* portal);
void AddGamePages(DemoPortal* portal);
// The game's Flash banner (flash_banner.cc): a generated SWF on the game site
// and the <embed> markup that shows it at the game page's top-right corner.
constexpr char kFlashBannerPath[] = "/wd/swf/banner.swf";
constexpr int kFlashBannerWidth = 200, kFlashBannerHeight = 120;
constexpr uint32_t kFlashBannerStage = 0x7A1F1F, kFlashBannerGold = 0xF5C86B;
void AddFlashPages(DemoPortal* portal);
std::string FlashBannerHtml(const DemoPortal& portal);

// A complete HTML document with the demo's look and the bridge helper script.
std::string Page(const std::string& title, const std::string& head_extra, const std::string& body);

}  // namespace demo
