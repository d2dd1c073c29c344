// The portal's own pages: the login page that fills the launcher's frame
// (560x460), a help page to come back from, and the pages the client refuses
// (customer service, payment, new server, the game site's home).

#include <string>

#include "portal.h"

namespace demo {
namespace {

// Builds the portal's HTML pages as strings and registers the handlers that return them. Page
// wraps each body in the shared style and bridge script; SimplePage adds a heading, a text and a
// back link for the short notices. The login handler writes a ready-made game URL into each server
// option, and the page's own script navigates to the chosen one. AddDemoPages is the entry point:
// it works out the login address once and hands it to the other pages as their way back. Page
// scripts send their events to "/report" on whichever host served them.
constexpr char kStyle[] = R"(<style>
  html,body{margin:0;height:100%;font-family:"Noto Sans CJK SC","Noto Sans SC",sans-serif;}
  body{background:#12151d;color:#efe6d2;}
  a{color:#f2c46b;}
  .panel{box-sizing:border-box;max-width:760px;margin:0 auto;padding:28px 32px;}
  h1{margin:0 0 14px;font-size:22px;color:#e8b04b;letter-spacing:2px;}
  p{line-height:1.7;color:#c9bda4;}
  .btn{display:inline-block;margin:4px 6px 4px 0;padding:7px 16px;border:1px solid #e8b04b;border-radius:4px;
    background:#3a2a14;color:#fff3d6;text-decoration:none;font-size:14px;cursor:pointer;font-family:inherit;}
  .btn:hover{background:#5a3f1c;} .btn:active{background:#2a1d0c;}
  #status{font-size:12px;color:#9de0a0;min-height:16px;}
</style>)";

// The bridge helper every page has: calls the client's "ShowMessageBox" and
// reports the answer to the page's own server, so the answer is visible
// outside the client.
constexpr char kBridgeScript[] = R"(<script>
function report(event, detail) {
  new Image().src = '/report?event=' + encodeURIComponent(event) + '&detail=' + encodeURIComponent(detail || '');
}
function showMessage(text) {
  var status = document.getElementById('status');
  if (!window.NimCefWebInstance) {
    if (status) status.textContent = '（不在客户端中）' + text;
    report('no-bridge', text);
    return;
  }
  NimCefWebInstance.call('ShowMessageBox', text, function (error, result) {
    var answer = error ? 'error:' + JSON.stringify(error) : JSON.stringify(result);
    if (status) status.textContent = error ? '调用失败' : '已提示';
    report('bridge-answer', answer);
  });
}
</script>)";

// The login page is laid out for exactly 560x460 (the login window's size), so
// it reads as the launcher's own panel; every element sits at a fixed place.
constexpr char kLoginStyle[] = R"(<style>
  html,body{width:560px;height:460px;overflow:hidden;}
  body{background:radial-gradient(circle at 85% 10%,#3b2a12 0,#1b1f2a 45%,#12151d 100%) no-repeat;position:relative;}
  option{background:#0d1017;color:#efe6d2;}
  .frame{position:absolute;left:0;top:0;width:558px;height:458px;border:1px solid #6d5226;}
  .head{position:absolute;left:28px;top:20px;right:28px;height:40px;border-bottom:1px solid #3a3222;}
  .head h1{font-size:20px;margin:0;line-height:32px;}
  .head .news{position:absolute;right:0;top:8px;font-size:12px;color:#c9bda4;text-decoration:none;}
  .head .news:hover{color:#f2c46b;}
  form{position:absolute;left:28px;top:76px;width:504px;margin:0;}
  .row{height:44px;display:flex;align-items:center;}
  .row label{width:64px;font-size:14px;color:#c9bda4;}
  .row select{-webkit-appearance:none;appearance:none;background-image:linear-gradient(45deg,transparent 50%,#e8b04b 50%),
    linear-gradient(135deg,#e8b04b 50%,transparent 50%);background-position:calc(100% - 18px) 13px,calc(100% - 12px) 13px;
    background-size:6px 6px;background-repeat:no-repeat;}
  .row input[type=text],.row select{flex:1;height:32px;box-sizing:border-box;padding:0 10px;font-size:14px;
    color:#efe6d2;background-color:#0d1017;border:1px solid #4a3d25;border-radius:3px;font-family:inherit;}
  .row input:focus,.row select:focus{outline:none;border-color:#e8b04b;}
  .check{font-size:12px;color:#a8a08c;height:30px;display:flex;align-items:center;gap:6px;padding-left:64px;}
  #start{position:absolute;left:28px;top:262px;width:504px;height:56px;border:0;border-radius:6px;cursor:pointer;
    font-size:22px;font-weight:bold;letter-spacing:8px;color:#2a1800;font-family:inherit;
    background:linear-gradient(#f6d27e,#e8b04b 55%,#c9932f);box-shadow:0 2px 10px rgba(232,176,75,.35);}
  #start:hover{background:linear-gradient(#fbe09a,#f2c46b 55%,#d9a23c);}
  #start:active{background:linear-gradient(#c9932f,#e8b04b);}
  #hello{position:absolute;left:28px;top:330px;width:152px;height:30px;margin:0;padding:0;}
  #status{position:absolute;left:196px;top:337px;width:336px;}
  .links{position:absolute;left:28px;top:378px;width:504px;display:grid;grid-template-columns:repeat(7,72px);}
  .links a{display:block;height:28px;line-height:28px;text-align:center;font-size:12px;color:#9fb8e0;text-decoration:none;}
  .links a:hover{color:#f2c46b;text-decoration:underline;}
  .foot{position:absolute;left:28px;right:28px;top:424px;font-size:11px;color:#6f6a5e;}
</style>)";

// One choice in the login page's server list. Both fields go into GameUrl as well as into the
// option itself.
struct Server {
  int id;
  // Written into the option as raw HTML, so it must hold no markup characters such as < or &.
  const char* name;
};
// Array order is the order of the drop-down. No option is marked selected, so the browser
// preselects the first, and pressing the start button without choosing opens server 1. The third
// name is also written out in the login headline, the news and the new-server notice, so a rename
// has to reach those texts too.
constexpr Server kServers[] = {{1, "双线一区"}, {2, "电信二区"}, {3, "网通三区"}};

void AddLoginPage(DemoPortal* portal) {
  auto handler = [portal](const Request& request, Response* out) {
    // Goes into two places: through GameUrl into each option's address, and escaped into the
    // account field as its starting value.
    const std::string uid = request.Param("uid");
    const std::string suid = request.Param("suid");
    std::string options;
    for (const Server& server : kServers) {
      // For id 2 this gives value='2', the game address in data-url, and 电信二区 as the visible text.
      // The browser undoes the HTML escaping when it parses the attribute, so dataset.url hands
      // enterGame the plain URL.
      options += "<option value='" + std::to_string(server.id) + "' data-url='" +
                 HtmlEscape(portal->GameUrl(uid, server.id, server.name)) + "'>" + server.name + "</option>";
    }
    // Seven links fill the seven 72px columns of the 504px row. An eighth would wrap to a second
    // row from 406px to 434px and run into the footer at 424px.
    const std::string links =
        "<a id='news2' href='" + HtmlEscape(portal->SiteUrl(Site::kGame, "/wd/news")) + "'>游戏公告</a>"
        "<a id='kefu' href='" + HtmlEscape(portal->SiteUrl(Site::kPortal, "/kefu/")) + "'>客服中心</a>"
        "<a id='kefu_popup' target='_blank' href='" + HtmlEscape(portal->SiteUrl(Site::kPortal, "/kefu/online")) +
        "'>在线客服</a>"
        "<a id='pay' href='" + HtmlEscape(portal->SiteUrl(Site::kPay, "/pay/")) + "'>充值中心</a>"
        "<a id='new_server' href='" + HtmlEscape(portal->SiteUrl(Site::kPortal, "/mg/s/new_server/")) + "'>新服预约</a>"
        "<a id='site' href='" + HtmlEscape(portal->SiteUrl(Site::kGame, "/home")) + "'>官方网站</a>"
        "<a id='help' href='" + HtmlEscape(portal->SiteUrl(Site::kPortal, "/game/s/help/")) + "'>帮助</a>";
    // The start button lies outside the form and is tied to it by form='login', so a click and
    // Enter in a text field both go through onsubmit. enterGame returns false, which cancels the
    // browser's own submission after the new address is set. The closing script comes last, after
    // the elements it works with. Heights are tight: three 44px rows and the 30px check line end
    // at 238px, and the button starts at 262px, so another row would slide under it.
    const std::string body =
        "<div class='frame'></div>"
        "<div class='head'><h1>账号登录</h1>"
        "<a class='news' id='news' href='" + HtmlEscape(portal->SiteUrl(Site::kGame, "/wd/news")) +
        "'>【公告】新服「网通三区」今日开启 ›</a></div>"
        "<form id='login' autocomplete='off' onsubmit='return enterGame()'>"
        "<div class='row'><label for='uid'>账　号</label><input type='text' id='uid' name='uid' value='" +
        HtmlEscape(uid) + "' placeholder='未设置账号'></div>"
        "<div class='row'><label for='suid'>存　档</label><input type='text' id='suid' name='suid' value='" +
        HtmlEscape(suid) + "' placeholder='默认存档'></div>"
        "<div class='row'><label for='server'>服务器</label><select id='server' name='server'>" + options +
        "</select></div>"
        "<div class='check'><input type='checkbox' id='remember' checked><label for='remember'>记住账号</label></div>"
        "</form>"
        "<button id='start' type='submit' form='login'>进入游戏</button>"
        "<button class='btn' id='hello' onclick=\"showMessage('欢迎回到 Morvane！')\">测试提示</button>"
        "<div id='status'></div>"
        "<div class='links'>" + links + "</div>"
        "<div class='foot'>Morvane 演示门户 · 本地运行 · 适龄提示：12+</div>"
        "<script>"
        "function enterGame(){var s=document.getElementById('server');"
        "location.href=s.options[s.selectedIndex].dataset.url;return false;}"
        "report('login-loaded', location.search);"
        "window.addEventListener('load', function () { report('login-load-end', ''); });"
        "</script>";
    out->body = Page("Morvane 登录", kLoginStyle, body);
  };
  // The path must match the login address built in AddDemoPages and the one main.cc prints; the
  // query is not part of it.
  portal->AddRoute(Site::kPortal, "/game/s/wdAccess/", handler);
}

// Title and back_url are escaped here, but text is inserted as markup: callers may use <br> and
// must escape request data themselves. The back link returns through the browser history when
// there is an earlier entry, and returning false then stops the href. With a history of one entry,
// such as a fresh window, the href is followed instead.
std::string SimplePage(const std::string& title, const std::string& text, const std::string& back_url) {
  return Page(title, "",
              "<div class='panel'><h1>" + HtmlEscape(title) + "</h1><p>" + text + "</p><a class='btn' id='back' href='" +
                  HtmlEscape(back_url) +
                  "' onclick='if(history.length>1){history.back();return false;}'>返回</a></div>");
}

}  // namespace

// Only the title is escaped; head_extra and body must arrive as finished markup. head_extra
// follows kStyle so that a page can override shared rules, and the bridge script precedes the body
// so that inline scripts can call it while the page is still being parsed.
std::string Page(const std::string& title, const std::string& head_extra, const std::string& body) {
  return "<!DOCTYPE html><html lang='zh-CN'><head><meta charset='utf-8'><title>" + HtmlEscape(title) + "</title>" +
         kStyle + head_extra + kBridgeScript + "</head><body>" + body + "</body></html>";
}

void AddDemoPages(DemoPortal* portal) {
  AddLoginPage(portal);
  // Captured by value in the handlers below, since this local is gone by the time a request
  // arrives.
  const std::string login = portal->SiteUrl(Site::kPortal, "/game/s/wdAccess/?name=mrvn");

  // Answers the pages' reports (the requests log keeps them).
  auto report = [](const Request&, Response* out) {
    // 204 means no content: the script sends a report by setting an image's src and never looks at
    // the result.
    out->status = 204;
    out->content_type = "text/plain";
  };
  // The script uses the relative address '/report', which resolves to the host of the current
  // page, so each of the three sites needs the route.
  for (Site site : {Site::kPortal, Site::kPay, Site::kGame})
    portal->AddRoute(site, "/report", report);

  // The plain page: allowed in the login window, explains the road and leads back.
  portal->AddRoute(Site::kPortal, "/game/s/help/", [portal, login](const Request&, Response* out) {
    // Escapes the URL alone; id, text and extra are pasted as they are, and extra must bring its
    // own leading space, as in " target='_blank'".
    const auto link = [](const std::string& id, const std::string& url, const std::string& text,
                         const std::string& extra = "") {
      return "<li><a id='" + id + "' href='" + HtmlEscape(url) + "'" + extra + ">" + text + "</a></li>";
    };
    // Points back at the help page itself. A browser does not send the fragment to the server, so
    // following it in an ordinary browser stays on this page. In GBK, 帮助 takes two bytes per
    // character, B0 EF and D6 FA, unlike the page's own UTF-8.
    const std::string fragment_game = portal->SiteUrl(Site::kPortal, "/game/s/help/") + "#m=game|Morvane|" +
                                      PercentEncode("帮助", "GBK");
    out->body = Page(
        "帮助", "<style>html,body{overflow:auto}.panel{padding:18px 24px}li{margin:4px 0;font-size:13px}</style>",
        "<div class='panel'><h1>帮助</h1>"
        "<p>登录页只走一条路：进入游戏会打开游戏窗口，客服、充值、新服和官网页面不会在登录框里打开，"
        "新窗口链接会交给系统浏览器。</p><ul>" +
            link("h_game_fragment", fragment_game, "片段里带 m=game（打开游戏窗口）") +
            link("h_pay_query",
                 portal->SiteUrl(Site::kPortal, "/game/s/help/go?to=http://" + portal->hosts().pay + "/pay/"),
                 "查询里带充值域名（拒绝）") +
            link("h_wd", portal->SiteUrl(Site::kGame, "/wd/news"), "游戏站 /wd/ 页面（允许）") +
            link("h_popup", portal->SiteUrl(Site::kGame, "/wd/forum"), "论坛（新窗口，系统浏览器）",
                 " target='_blank'") +
            "</ul><a class='btn' id='back' href='" + HtmlEscape(login) + "'>返回登录</a>"
            "<button class='btn' id='hello' onclick=\"showMessage('帮助页的提示')\">测试提示</button>"
            "<div id='status'></div></div>");
  });

  portal->AddRoute(Site::kPortal, "/kefu/", [login](const Request&, Response* out) {
    out->body = SimplePage("客服中心", "在线客服 9:00–22:00。客户端不会在登录框里打开本页。", login);
  });
  portal->AddRoute(Site::kPortal, "/mg/s/new_server/", [login](const Request&, Response* out) {
    out->body = SimplePage("新服预约", "「网通三区」今日 20:00 开启。", login);
  });
  // The login and game pages link to "/pay/" on this host, so this root route has to answer for
  // longer paths too.
  portal->AddRoute(Site::kPay, "/", [login](const Request&, Response* out) {
    out->body = SimplePage("充值中心", "演示门户不收款。", login);
  });
  portal->AddRoute(Site::kGame, "/", [login](const Request& request, Response* out) {
    // The path comes from the request and SimplePage does not escape its text, so it is escaped
    // here.
    out->body = SimplePage("Morvane 官网", "游戏站 " + HtmlEscape(request.path) + "。", login);
  });
  portal->AddRoute(Site::kGame, "/wd/", [login](const Request& request, Response* out) {
    // An exact comparison: "/wd/news" gives the news, while "/wd/forum" gets the general page that
    // shows its path.
    const bool news = request.path == "/wd/news";
    out->body = SimplePage(news ? "游戏公告" : "Morvane",
                           news ? "1. 新服「网通三区」今日开启。<br>2. 元宝雨活动进行中。"
                                : "游戏站页面 " + HtmlEscape(request.path) + "。",
                           login);
  });
}

}  // namespace demo
