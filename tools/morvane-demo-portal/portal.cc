#include "portal.h"

#include <cstdio>
#include <cstring>

namespace demo {
namespace {

constexpr char kStyle[] = R"(<style>
  html,body{margin:0;height:100%;font-family:"Noto Sans CJK SC",sans-serif;}
  body{background:linear-gradient(160deg,#1d2a44,#3b2340);color:#f3ead8;}
  .panel{box-sizing:border-box;width:100%;height:100%;padding:18px 26px;}
  h1{margin:0 0 10px;font-size:22px;color:#f5c86b;letter-spacing:2px;}
  .who{font-size:13px;color:#c9bda4;margin-bottom:14px;}
  a.btn,button{display:inline-block;margin:4px 6px 4px 0;padding:8px 16px;border:1px solid #f5c86b;
    border-radius:4px;background:#5a3b1a;color:#fff3d6;text-decoration:none;font-size:14px;cursor:pointer;}
  a.btn.main{background:#c0782a;font-size:18px;padding:10px 28px;}
  .links a{color:#9fc4ff;font-size:13px;margin-right:12px;}
  #status{margin-top:10px;font-size:12px;color:#9de0a0;min-height:16px;}
</style>)";

// Calls the client's native function through the page bridge when the page runs inside the client.
constexpr char kBridgeScript[] = R"(<script>
function showMessage(text) {
  var status = document.getElementById('status');
  if (!window.NimCefWebInstance) { status.textContent = 'not inside the client: ' + text; return; }
  NimCefWebInstance.call('ShowMessageBox', text, function (error, result) {
    status.textContent = error ? ('error: ' + JSON.stringify(error)) : ('answer: ' + JSON.stringify(result));
  });
}
</script>)";

void Respond(SoupServerMessage* msg, unsigned status, const std::string& html) {
  soup_server_message_set_status(msg, status, nullptr);
  soup_server_message_set_response(msg, "text/html; charset=utf-8", SOUP_MEMORY_COPY, html.data(), html.size());
}

std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + HtmlEscape(title) + "</title>" + kStyle +
         kBridgeScript + "</head><body><div class='panel'>" + body + "</div></body></html>";
}

std::string QueryValue(GHashTable* query, const char* key) {
  if (!query)
    return {};
  const char* value = static_cast<const char*>(g_hash_table_lookup(query, key));
  return value ? value : "";
}

std::string Url(const std::string& host, const std::string& path) { return "http://" + host + path; }

}  // namespace

bool ParseLoopbackHost(const std::string& host_port, std::string* host, unsigned* port) {
  const size_t colon = host_port.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= host_port.size())
    return false;
  const std::string name = host_port.substr(0, colon);
  const std::string digits = host_port.substr(colon + 1);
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
  std::string bytes = converted ? std::string(converted, written) : utf8;
  g_free(converted);
  std::string out;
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
    : hosts_(std::move(hosts)), title_code_page_(std::move(title_code_page)) {}

DemoPortal::~DemoPortal() { Stop(); }

std::string DemoPortal::GameUrl(const std::string& uid) const {
  // The two texts after the bars become the game window's title, "A-B".
  gchar* escaped_uid = g_uri_escape_string(uid.c_str(), nullptr, FALSE);
  std::string url = Url(hosts_.game, "/wd/play?m=game&sid=1&uid=") + escaped_uid + "|" +
                    PercentEncode("Morvane", title_code_page_.c_str()) + "|" +
                    PercentEncode("双线一区", title_code_page_.c_str());
  g_free(escaped_uid);
  return url;
}

bool DemoPortal::Start(std::string* error) {
  struct Binding {
    const std::string* host_port;
    SoupServerCallback handler;
  } bindings[] = {{&hosts_.portal, &DemoPortal::HandlePortal},
                  {&hosts_.pay, &DemoPortal::HandlePay},
                  {&hosts_.game, &DemoPortal::HandleGame}};
  for (const Binding& binding : bindings) {
    std::string host;
    unsigned port = 0;
    if (!ParseLoopbackHost(*binding.host_port, &host, &port)) {
      *error = "not a loopback host:port: \"" + *binding.host_port + "\"";
      Stop();
      return false;
    }
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, binding.handler, this, nullptr);
    GInetAddress* address = g_inet_address_new_from_string(host.c_str());
    GSocketAddress* socket_address = g_inet_socket_address_new(address, port);
    GError* listen_error = nullptr;
    const bool ok = soup_server_listen(server, socket_address, static_cast<SoupServerListenOptions>(0), &listen_error);
    g_object_unref(socket_address);
    g_object_unref(address);
    servers_.push_back(server);
    if (!ok) {
      *error = "cannot listen on " + *binding.host_port + ": " + (listen_error ? listen_error->message : "unknown");
      if (listen_error)
        g_error_free(listen_error);
      Stop();
      return false;
    }
  }
  return true;
}

void DemoPortal::Stop() {
  for (SoupServer* server : servers_) {
    soup_server_disconnect(server);
    g_object_unref(server);
  }
  servers_.clear();
}

void DemoPortal::HandlePortal(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query,
                              gpointer self) {
  auto* portal = static_cast<DemoPortal*>(self);
  const PortalHosts& h = portal->hosts_;
  const std::string p = path;
  if (p == "/game/s/wdAccess/" || p == "/game/s/wdAccess") {
    const std::string uid = QueryValue(query, "uid");
    const std::string suid = QueryValue(query, "suid");
    std::string body =
        "<h1>墨梵 · Morvane</h1>"
        "<div class='who'>玩家 uid: <b id='uid'>" + HtmlEscape(uid) + "</b> &nbsp; 存档: <b id='suid'>" +
        HtmlEscape(suid) + "</b></div>"
        "<a class='btn main' id='start' href='" + HtmlEscape(portal->GameUrl(uid)) + "'>进入游戏</a>"
        "<button id='hello' onclick=\"showMessage('欢迎回到 Morvane!')\">测试提示</button>"
        "<div class='links'>"
        "<a id='news' href='" + HtmlEscape(Url(h.game, "/wd/news")) + "'>游戏公告</a>"
        "<a id='kefu' href='" + HtmlEscape(Url(h.portal, "/kefu/")) + "'>客服中心</a>"
        "<a id='kefu_popup' target='_blank' href='" + HtmlEscape(Url(h.portal, "/kefu/")) + "'>客服(新窗口)</a>"
        "<a id='pay' href='" + HtmlEscape(Url(h.pay, "/pay/")) + "'>充值</a>"
        "<a id='new_server' href='" + HtmlEscape(Url(h.portal, "/mg/s/new_server/")) + "'>新服</a>"
        "<a id='site' href='" + HtmlEscape(Url(h.game, "/home")) + "'>官网</a>"
        "</div><div id='status'></div>";
    Respond(msg, SOUP_STATUS_OK, Page("Morvane 登录", body));
  } else if (p.rfind("/kefu/", 0) == 0) {
    Respond(msg, SOUP_STATUS_OK, Page("客服中心", "<h1>客服中心</h1><p>customer service</p>"));
  } else if (p.rfind("/mg/s/new_server/", 0) == 0) {
    Respond(msg, SOUP_STATUS_OK, Page("新服", "<h1>新服</h1><p>new server list</p>"));
  } else {
    Respond(msg, SOUP_STATUS_NOT_FOUND, Page("404", "<h1>404</h1>"));
  }
}

void DemoPortal::HandlePay(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer) {
  Respond(msg, SOUP_STATUS_OK, Page("充值中心", "<h1>充值中心</h1><p>payment</p>"));
}

void DemoPortal::HandleGame(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self) {
  auto* portal = static_cast<DemoPortal*>(self);
  const std::string p = path;
  if (p == "/wd/play") {
    const std::string body =
        "<h1>Morvane · 双线一区</h1>"
        "<canvas id='world' width='960' height='420' style='width:100%;max-width:960px;border:1px solid #f5c86b;"
        "background:#0d1526'></canvas><br>"
        "<button id='hello' onclick=\"showMessage('游戏内提示')\">测试提示</button>"
        "<a class='btn' id='pay' href='" + HtmlEscape(Url(portal->hosts_.pay, "/pay/")) + "'>充值</a>"
        "<a class='btn' id='forum' target='_blank' href='" + HtmlEscape(Url(portal->hosts_.game, "/wd/forum")) +
        "'>论坛(新窗口)</a><div id='status'></div>"
        "<script>"
        "var c=document.getElementById('world').getContext('2d'),t=0;"
        "function frame(){t+=0.02;c.fillStyle='#0d1526';c.fillRect(0,0,960,420);"
        "for(var i=0;i<40;i++){var x=480+Math.cos(t+i)*(60+i*8),y=210+Math.sin(t*1.3+i)*(30+i*4);"
        "c.fillStyle='hsl('+(i*9+t*40)%360+',70%,60%)';c.beginPath();c.arc(x,y,6,0,7);c.fill();}"
        "requestAnimationFrame(frame);}frame();"
        "</script>";
    Respond(msg, SOUP_STATUS_OK, Page("Morvane", body));
  } else if (p.rfind("/wd/", 0) == 0) {
    Respond(msg, SOUP_STATUS_OK, Page("Morvane", "<h1>Morvane</h1><p>" + HtmlEscape(p) + "</p>"));
  } else {
    Respond(msg, SOUP_STATUS_OK, Page("Morvane 官网", "<h1>Morvane 官网</h1><p>game site</p>"));
  }
}

}  // namespace demo
