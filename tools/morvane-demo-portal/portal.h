#pragma once
// A small stand-in for the game's portal, served on loopback so the client can
// run its whole road (login page, game page, refused pages) on a machine with
// no network. Each of the three hosts is "127.0.0.1:PORT" and gets a server.

#include <string>
#include <vector>

#include <libsoup/soup.h>

namespace demo {

struct PortalHosts {
  std::string portal;  // login page and customer-service pages
  std::string pay;     // payment pages
  std::string game;    // game site: the game page and the "/wd/" pages
};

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

  // Listens on the three hosts; false (with a message) when one cannot be used.
  bool Start(std::string* error);
  void Stop();

  // The URL of the game page that the login page's start button opens.
  std::string GameUrl(const std::string& uid) const;
  const PortalHosts& hosts() const { return hosts_; }

 private:
  static void HandlePortal(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer self);
  static void HandlePay(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer self);
  static void HandleGame(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer self);

  PortalHosts hosts_;
  std::string title_code_page_;
  std::vector<SoupServer*> servers_;
};

}  // namespace demo
