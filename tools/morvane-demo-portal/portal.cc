/*
 * Runs one libsoup server for each site and answers every request from a single route table. The
 * constructor fills that table, and Start then opens the servers, each tied to its site by a
 * heap-allocated binding that travels as the handler's user data. A request comes in through
 * HandleMessage, which turns the libsoup message into a plain Request, records it, and passes it
 * to Serve; the Response that comes back is copied onto the message. Stop undoes Start, and also
 * cleans up when Start fails halfway. The text helpers build the URLs and markup that the pages
 * use.
 */
#include "portal.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace demo {
namespace {

// One per listening server: which site it serves.
struct Binding {
  DemoPortal* portal;
  Site site;
};

// Shared by all portals in the process. The elements are pointers so that a binding keeps its
// address when the vector grows, because libsoup holds that address as handler data.
std::vector<std::unique_ptr<Binding>>& Bindings() {
  static std::vector<std::unique_ptr<Binding>> bindings;
  return bindings;
}

bool RouteMatches(const std::string& route, const std::string& path) {
  // A route ending in a slash also matches its own path without the slash: "/wd/swf/" takes
  // "/wd/swf/a" and "/wd/swf", but not "/wd/swfx".
  if (!route.empty() && route.back() == '/')
    return path.compare(0, route.size(), route) == 0 || path + "/" == route;
  return path == route;
}

}  // namespace

const char* SiteName(Site site) {
  switch (site) {
    case Site::kPortal: return "portal";
    case Site::kPay: return "pay";
    case Site::kGame: return "game";
  }
  return "?";
}

std::string Request::Param(const char* name) const {
  std::string result;
  GHashTable* table = soup_form_decode(query.c_str());
  if (table) {
    // The table owns the value, so it is copied into result before the table is released.
    if (const char* value = static_cast<const char*>(g_hash_table_lookup(table, name)))
      result = value;
    g_hash_table_unref(table);
  }
  return result;
}

bool ParseLoopbackHost(const std::string& host_port, std::string* host, unsigned* port) {
  const size_t colon = host_port.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= host_port.size())
    return false;
  const std::string name = host_port.substr(0, colon);
  const std::string digits = host_port.substr(colon + 1);
  // At most five digits keeps std::stoul from overflowing, and the digit check keeps it from
  // throwing; 99999 gets this far and is turned away by the range check below.
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5)
    return false;
  const unsigned long value = std::stoul(digits);
  if (value == 0 || value > 65535)
    return false;
  GInetAddress* address = g_inet_address_new_from_string(name.c_str());
  const bool loopback = name == "localhost" || (address && g_inet_address_get_is_loopback(address));
  if (address)
    g_object_unref(address);
  if (!loopback)
    return false;
  *host = name == "localhost" ? "127.0.0.1" : name;
  *port = static_cast<unsigned>(value);
  return true;
}

std::string PercentEncode(const std::string& utf8, const char* code_page) {
  gsize written = 0;
  gchar* converted = g_convert(utf8.data(), utf8.size(), code_page, "UTF-8", nullptr, &written, nullptr);
  // If the text cannot be converted to the code page, its UTF-8 bytes are encoded instead.
  std::string bytes = converted ? std::string(converted, written) : utf8;
  g_free(converted);
  std::string out;
  // The bytes must be unsigned: a negative char would be widened and print as more than two hex
  // digits. A space becomes %20 and a bar becomes %7C, so a server name cannot add a separator to
  // the game URL.
  for (unsigned char c : bytes) {
    if (g_ascii_isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Each source character is looked at once, so the ampersands of the inserted entities are not
    // escaped again. The single quote matters because FlashBannerHtml puts its attribute values in
    // single quotes.
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

DemoPortal::DemoPortal(PortalHosts hosts, std::string title_code_page)
    : hosts_(std::move(hosts)), title_code_page_(std::move(title_code_page)) {
  AddDemoPages(this);
  AddGamePages(this);
  AddFlashPages(this);
}

// Harmless after an explicit Stop, which leaves no servers or bindings of this portal behind.
DemoPortal::~DemoPortal() { Stop(); }

void DemoPortal::AddRoute(Site site, const std::string& path, RouteHandler handler) {
  // Keeping each site and path pair unique means two different matches in Serve never have the
  // same length.
  for (Route& route : routes_) {
    if (route.site == site && route.path == path) {
      route.handler = std::move(handler);
      return;
    }
  }
  routes_.push_back({site, path, std::move(handler)});
}

const std::string& DemoPortal::HostOf(Site site) const {
  switch (site) {
    case Site::kPay: return hosts_.pay;
    case Site::kGame: return hosts_.game;
    case Site::kPortal: break;
  }
  return hosts_.portal;
}

std::string DemoPortal::SiteUrl(Site site, const std::string& path) const { return "http://" + HostOf(site) + path; }

std::string DemoPortal::GameUrl(const std::string& uid, int server_id, const std::string& server_name) const {
  // The two texts after the bars become the game window's title, "A-B".
  gchar* escaped_uid = g_uri_escape_string(uid.c_str(), nullptr, FALSE);
  // The uid is escaped too, so the only bare bars are the two added here. For uid "u1" and server
  // 1 the query starts "m=game&sid=1&uid=u1|Morvane|".
  std::string url = SiteUrl(Site::kGame, "/wd/play?m=game&sid=" + std::to_string(server_id) + "&uid=") +
                    escaped_uid + "|" + PercentEncode("Morvane", title_code_page_.c_str()) + "|" +
                    PercentEncode(server_name, title_code_page_.c_str());
  g_free(escaped_uid);
  return url;
}

std::string DemoPortal::GameUrl(const std::string& uid) const { return GameUrl(uid, 1, "双线一区"); }

Response DemoPortal::Serve(const Request& request) const {
  // With routes "/wd/" and "/wd/swf/", the path "/wd/swf/a" matches both and goes to the second, 8
  // characters against 4.
  const Route* best = nullptr;
  for (const Route& route : routes_) {
    if (route.site == request.site && RouteMatches(route.path, request.path) &&
        (!best || route.path.size() > best->path.size()))
      best = &route;
  }
  Response response;
  if (!best) {
    response.status = 404;
    response.body = Page("404", "", "<div class='panel'><h1>404</h1><p>没有这个页面。</p></div>");
    return response;
  }
  best->handler(request, &response);
  return response;
}

bool DemoPortal::Start(std::string* error) {
  const Site sites[] = {Site::kPortal, Site::kPay, Site::kGame};
  for (Site site : sites) {
    const std::string& host_port = HostOf(site);
    std::string host;
    unsigned port = 0;
    if (!ParseLoopbackHost(host_port, &host, &port)) {
      *error = "not a loopback host:port: \"" + host_port + "\"";
      Stop();
      return false;
    }
    // The binding has to exist before the handler is added, since its address is the handler's
    // data.
    Bindings().push_back(std::make_unique<Binding>(Binding{this, site}));
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, &DemoPortal::HandleMessage, Bindings().back().get(), nullptr);
    GInetAddress* address = g_inet_address_new_from_string(host.c_str());
    GSocketAddress* socket_address = g_inet_socket_address_new(address, port);
    GError* listen_error = nullptr;
    const bool ok = soup_server_listen(server, socket_address, static_cast<SoupServerListenOptions>(0), &listen_error);
    g_object_unref(socket_address);
    g_object_unref(address);
    // Stored before the result is checked, so that Stop also releases a server that failed to
    // listen.
    servers_.push_back(server);
    if (!ok) {
      *error = "cannot listen on " + host_port + ": " + (listen_error ? listen_error->message : "unknown");
      if (listen_error)
        g_error_free(listen_error);
      Stop();
      return false;
    }
  }
  return true;
}

void DemoPortal::Stop() {
  // Servers are disconnected and released before the bindings are erased, because their handlers
  // point at them. Only this portal's bindings go; another portal's stay.
  for (SoupServer* server : servers_) {
    soup_server_disconnect(server);
    g_object_unref(server);
  }
  servers_.clear();
  std::erase_if(Bindings(), [this](const std::unique_ptr<Binding>& b) { return b->portal == this; });
}

void DemoPortal::HandleMessage(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
  auto* binding = static_cast<Binding*>(data);
  DemoPortal* portal = binding->portal;
  Request request;
  request.site = binding->site;
  request.path = path ? path : "/";
  if (GUri* uri = soup_server_message_get_uri(msg)) {
    if (const char* query = g_uri_get_query(uri))
      request.query = query;
  }
  if (const char* cookie = soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "Cookie"))
    request.cookie = cookie;
  // Recorded before the request is answered, so paths that end in a 404 are listed as well.
  portal->requests_.push_back(request);
  if (portal->log_requests_) {
    std::printf("%s %s%s%s\n", SiteName(request.site), request.path.c_str(), request.query.empty() ? "" : "?",
                request.query.c_str());
    std::fflush(stdout);
  }
  if (portal->observer_)
    portal->observer_(request);

  const Response response = portal->Serve(request);
  soup_server_message_set_status(msg, response.status, nullptr);
  if (!response.location.empty())
    soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Location", response.location.c_str());
  soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Cache-Control", "no-store");
  // Appended rather than replaced, so that a repeated name such as Set-Cookie keeps each of its
  // values.
  for (const auto& [name, value] : response.headers)
    soup_message_headers_append(soup_server_message_get_response_headers(msg), name.c_str(), value.c_str());
  // The body belongs to the local response, which is gone when this function returns, so libsoup
  // has to take a copy.
  soup_server_message_set_response(msg, response.content_type.c_str(), SOUP_MEMORY_COPY, response.body.data(),
                                   response.body.size());
}

}  // namespace demo
