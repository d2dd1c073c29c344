// The login page keeps what a browser keeps, and hostile frames get no more
// than a browser gives them, against the real client: pages on the portal's
// hosts and on two sites of the test's own (another origin on 127.0.0.1, and
// another site on 127.0.0.2), watched from outside through the servers' logs,
// the pages' reports and the X windows.
//
// Each behaviour has a twin row that shows the other side of the same rule
// (a diverted navigation keeps the page's loads, an allowed one takes them;
// a frame of another site without a click is refused, after one it goes).
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "client_harness.h"

namespace {

using demo::DemoPortal;
using demo::Site;
using test::ClientHarness;
using test::kGameTitle;
using test::kLoginTitle;
using test::XWindow;

// Far longer than the 100 ms after which RoundsPage sends its main frame away, so each of a
// round's loads is still unanswered when the navigation is tried. The row for an allowed
// navigation adds its margin to this value: 2000 + 1500 = 3500 ms.
constexpr int kSlowAnswerMs = 2000;

// A site of the test's own on a loopback address: pages answered at once,
// "/slow/..." after 2 s (readable from any origin); what arrived and which
// answers were written out in full are recorded, as "path?query".
class TestSite {
 public:
  explicit TestSite(std::string address) : address_(std::move(address)) {}
  // Slow requests can outlive the site, because their timers are not cancelled and hold a
  // reference to the message. Clearing the back pointers first makes those timers and signal
  // handlers skip the site; it has to come before the disconnect, which may already free messages
  // and run FreePending.
  ~TestSite() {
    for (Pending* pending : pending_)
      pending->site = nullptr;
    if (server_) {
      soup_server_disconnect(server_);
      g_object_unref(server_);
    }
  }
  // The server's handler and the Pending records hold this object's address, and the destructor
  // drops the one reference to server_, so a copy would leave both wrong.
  TestSite(const TestSite&) = delete;
  TestSite& operator=(const TestSite&) = delete;

  // Listens on a port the system picks and reads it back; until this has returned true, Origin()
  // and Url() give port 0. A failed listen is recorded as a test failure here, so callers need
  // only stop.
  bool Start() {
    server_ = soup_server_new(nullptr, nullptr);
    // The null path makes this the handler for all paths; Handle does the routing itself.
    soup_server_add_handler(server_, nullptr, &TestSite::Handle, this, nullptr);
    // Takes a numeric address, not a host name: nothing is looked up here.
    GInetAddress* inet = g_inet_address_new_from_string(address_.c_str());
    // Port 0 asks for any free port, so several sites, and several test runs, can listen side by
    // side on the same address.
    GSocketAddress* socket_address = g_inet_socket_address_new(inet, 0);
    GError* error = nullptr;
    const bool ok = soup_server_listen(server_, socket_address, static_cast<SoupServerListenOptions>(0), &error);
    g_object_unref(socket_address);
    g_object_unref(inet);
    if (!ok) {
      ADD_FAILURE() << "cannot listen on " << address_ << ": " << (error ? error->message : "");
      g_clear_error(&error);
      return false;
    }
    // The list and the URIs in it belong to the caller, hence the full free below. One listening
    // address was given, so the first entry carries the port.
    GSList* uris = soup_server_get_uris(server_);
    if (uris)
      port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    return port_ > 0;
  }

  std::string Origin() const { return "http://" + address_ + ":" + std::to_string(port_); }
  std::string Url(const std::string& path) const { return Origin() + path; }
  // The key is the path without a query: a page added as "/phish" also answers "/phish?click".
  // Adding a path again replaces its page, which lets a login page that is built per request add
  // its frames each time.
  void AddPage(const std::string& path, std::string html) { pages_[path] = std::move(html); }
  // Substring match over all requests in order of arrival, including those answered with 404, so a
  // test can watch for an address without adding a page for it.
  std::vector<std::string> Arrived(const std::string& contains) const { return Matching(arrived_, contains); }
  // Only "/slow/" requests are ever listed here, and only once their body has been written out;
  // ordinary pages show up in Arrived() alone.
  std::vector<std::string> Answered(const std::string& contains) const { return Matching(answered_, contains); }

 private:
  // One slow request between its arrival and its answer. The message owns the record and frees it
  // through FreePending; site becomes null when the TestSite goes first.
  struct Pending {
    TestSite* site;
    SoupServerMessage* msg;
    std::string line;
    bool gone = false;  // the other side hung up first
  };

  static std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& contains) {
    std::vector<std::string> result;
    for (const std::string& line : lines) {
      if (line.find(contains) != std::string::npos)
        result.push_back(line);
    }
    return result;
  }

  // Runs for each request. The line is recorded before any routing, so a request counts as arrived
  // whatever its answer turns out to be.
  static void Handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<TestSite*>(data);
    // Null when the address has no "?", in which case the recorded line is the bare path;
    // otherwise it reads like "/slow/xhr?r=3".
    const char* query = g_uri_get_query(soup_server_message_get_uri(msg));
    const std::string line = std::string(path) + (query ? std::string("?") + query : "");
    self->arrived_.push_back(line);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    // The login page is of another origin than this site. Without this header its XHR would end in
    // onerror and its fetch would be rejected, and RoundsPage would report both as lost although
    // the navigation did them no harm.
    soup_message_headers_replace(headers, "Access-Control-Allow-Origin", "*");
    // Keeps a repeated load from being answered out of the browser's cache, where the server's log
    // would miss it.
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    if (g_str_has_prefix(path, "/slow/")) {
      auto* pending = new Pending{self, msg, line};
      // Lets the destructor reach the records that are still open; FreePending takes them out
      // again.
      self->pending_.push_back(pending);
      // The record lives as long as the message, whose answer is written after the unpause.
      g_object_set_data_full(G_OBJECT(msg), "test-pending", pending, &TestSite::FreePending);
      // Keeps the message, and with it the record, alive until the timer fires even if the client
      // hangs up before that. AnswerSlow gives this reference back.
      g_object_ref(msg);
      // A load that the browser cancels closes its connection; the mark then stops AnswerSlow from
      // answering a message nobody reads.
      g_signal_connect(msg, "disconnected", G_CALLBACK(+[](SoupServerMessage*, gpointer p) {
                         static_cast<Pending*>(p)->gone = true;
                       }),
                       pending);
      // Counting at this point, and not when the answer is set, is what makes Answered() mean
      // "written in full": a load cut off earlier does not get into the list.
      g_signal_connect(msg, "wrote-body", G_CALLBACK(+[](SoupServerMessage*, gpointer p) {
                         auto* done = static_cast<Pending*>(p);
                         if (done->site && !done->gone)
                           done->site->answered_.push_back(done->line);
                       }),
                       pending);
      // Without the pause the server would send the response as soon as this handler returns. The
      // timer below sets the answer and resumes the message.
      soup_server_message_pause(msg);
      g_timeout_add(kSlowAnswerMs, &TestSite::AnswerSlow, pending);
      return;
    }
    // A missing page is an ordinary case: rows send frames to addresses they never add, and look
    // in Arrived() for whether the request was made.
    auto page = self->pages_.find(path);
    if (page == self->pages_.end()) {
      soup_server_message_set_status(msg, 404, nullptr);
      return;
    }
    soup_server_message_set_status(msg, 200, nullptr);
    // Copied, because AddPage may replace the stored string while this response is still being
    // written.
    soup_server_message_set_response(msg, "text/html; charset=utf-8", SOUP_MEMORY_COPY, page->second.data(),
                                     page->second.size());
  }

  // Fires once per slow request. If the site has gone or the client hung up, all that is left to
  // do is to drop the reference.
  static gboolean AnswerSlow(gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    if (pending->site && !pending->gone) {
      // A 1x1 PNG serves the image loads; the other kinds read "ok".
      static const unsigned char kPng[] = {
          0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
          0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x04, 0x00, 0x00, 0x00, 0xb5, 0x1c, 0x0c, 0x02, 0x00,
          0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x64, 0x60, 0x00, 0x00, 0x00, 0x06, 0x00,
          0x02, 0x30, 0x81, 0xd0, 0x2f, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
      soup_server_message_set_status(pending->msg, 200, nullptr);
      // The kind is told by the recorded line: "/slow/img.png?r=3" gets the picture, so that the
      // image's onload runs, while "/slow/xhr?r=3" gets the text that the page compares with "ok".
      // Both bodies have static storage and need no copy.
      if (pending->line.find(".png") != std::string::npos)
        soup_server_message_set_response(pending->msg, "image/png", SOUP_MEMORY_STATIC,
                                         reinterpret_cast<const char*>(kPng), sizeof(kPng));
      else
        soup_server_message_set_response(pending->msg, "text/plain", SOUP_MEMORY_STATIC, "ok", 2);
      // Status and body have to be in place by now, since resuming lets the server write them.
      soup_server_message_unpause(pending->msg);
    }
    // May be the last reference, and then FreePending deletes the record at once, so pending must
    // not be touched after this line.
    g_object_unref(pending->msg);
    return G_SOURCE_REMOVE;
  }

  // Called when the message is finalized. Removing the entry keeps the destructor from writing
  // into a freed record; with the site already gone there is no list left to update.
  static void FreePending(gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    if (pending->site)
      std::erase(pending->site->pending_, pending);
    delete pending;
  }

  std::string address_;
  int port_ = 0;
  SoupServer* server_ = nullptr;
  std::map<std::string, std::string> pages_;
  std::vector<std::string> arrived_, answered_;
  // Not owned: the messages own the records, and the list exists for the destructor to clear their
  // site pointers.
  std::vector<Pending*> pending_;
};

// The detail of every report of event, decoded, in order.
std::vector<std::string> ReportDetails(ClientHarness& client, const std::string& event) {
  // One entry per report, in order, even where the detail is missing or does not decode, so
  // indexes and counts match those of Reports().
  std::vector<std::string> details;
  for (const std::string& report : client.Reports(event)) {
    const size_t at = report.find("&detail=");
    // Skips the 8 characters of "&detail=" and takes all the rest of the line:
    // "&detail=1%3Axhr%3Dok" gives "1:xhr=ok". The decoder returns null for a malformed escape,
    // which becomes an empty string below.
    gchar* decoded = g_uri_unescape_string(at == std::string::npos ? "" : report.c_str() + at + 8, nullptr);
    details.push_back(decoded ? decoded : "");
    g_free(decoded);
  }
  return details;
}

// A login page of the portal with the demo's report() helper; it reports
// "login-loaded" as the demo's own does, then runs script.
std::string LoginPage(const std::string& script, const std::string& body = "") {
  // The body stands before the script, so its frames and links exist when the script runs. The
  // text of both goes in as it is.
  return demo::Page("Morvane 登录", "",
                    "<h1>login</h1><div id='status'></div>" + body + "<script>report('login-loaded', location.search);" +
                        script + "</script>");
}

// For a JavaScript string or an HTML attribute. Nothing is escaped, so the text must hold no
// single quote, backslash or line break.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// ---- the login page's loads across a diverted navigation ---------------------------------

struct KeepCase {
  const char* name;
  // Selects the configuration with offscreen=1; the other rows leave the harness's own in place.
  bool offscreen;
  int rounds;
  // A function, not a string, because the portal's addresses are known only once the client has
  // started; it is called while the login page is being served.
  std::function<std::string(const DemoPortal&)> target;  // where the login page sends its main frame
  std::function<void(ClientHarness&, TestSite&, int rounds)> check;
};

// Each round the page starts an XHR, a fetch, an image and a beacon that the
// slow site answers after 2 s, sends its main frame to target 100 ms later,
// reports what its callbacks saw ("N:xhr=ok,fetch=ok,img=ok") and reloads
// itself for the next round.
std::string RoundsPage(const std::string& slow_origin, const std::string& target, int rounds) {
  // The round number lives in sessionStorage, which survives the page's own reload: the first load
  // reads nothing and becomes round 1. The loads start 300 ms after the load event, the navigation
  // follows at 400 ms and the answers come at about 2300 ms, so all of them span the attempt. For
  // each kind the first outcome counts, and the report goes out when all three are in. The beacon
  // has no callback a page could watch, so it is left out of the report and checked from the
  // server's side.
  return LoginPage(
      "var n = Number(sessionStorage.round || 0) + 1; sessionStorage.round = n;"
      "window.addEventListener('load', function () { setTimeout(function () {"
      "  var done = {}, kinds = ['xhr', 'fetch', 'img'], slow = " + Quoted(slow_origin) + " + '/slow/';"
      "  function got(kind, ok) {"
      "    if (kind in done) return; done[kind] = ok ? 'ok' : 'lost';"
      "    if (Object.keys(done).length < kinds.length) return;"
      "    report('round', n + ':' + kinds.map(function (k) { return k + '=' + done[k]; }).join(','));"
      "    if (n < " + std::to_string(rounds) + ") setTimeout(function () { location.reload(); }, 200);"
      "    else report('rounds-done', String(n));"
      "  }"
      "  var x = new XMLHttpRequest(); x.open('GET', slow + 'xhr?r=' + n);"
      "  x.onload = function () { got('xhr', x.status === 200 && x.responseText === 'ok'); };"
      "  x.onerror = x.onabort = function () { got('xhr', false); }; x.send();"
      "  fetch(slow + 'fetch?r=' + n).then(function (r) { return r.text(); })"
      "    .then(function (t) { got('fetch', t === 'ok'); }, function () { got('fetch', false); });"
      "  var i = new Image(); i.onload = function () { got('img', true); };"
      "  i.onerror = function () { got('img', false); }; i.src = slow + 'img.png?r=' + n;"
      "  navigator.sendBeacon(slow + 'beacon?r=' + n, 'round ' + n);"
      "  setTimeout(function () { location.href = " + Quoted(target) + "; }, 100);"
      "}, 300); });");
}

// A round takes about 300 + 2000 + 200 ms plus the reload, so 6 s each and 20 s on top leave room:
// 20 rounds may take 140 s.
void ExpectEveryRoundKeptItsLoads(ClientHarness& client, TestSite& slow, int rounds) {
  ASSERT_TRUE(client.WaitForReports("rounds-done", 1, rounds * 6000 + 20000)) << "the rounds did not finish";
  const std::vector<std::string> details = ReportDetails(client, "round");
  // Fatal because the loop below indexes by round; a missing or doubled report would also shift
  // every later round.
  ASSERT_EQ(details.size(), static_cast<size_t>(rounds));
  for (int n = 1; n <= rounds; ++n)
    EXPECT_EQ(details[n - 1], std::to_string(n) + ":xhr=ok,fetch=ok,img=ok") << "round " << n;
  client.Pump(500);  // the last beacon's answer
  // The server's view of the same loads, and the sole evidence for the beacons. The "?" ends the
  // name in the substring match, and each kind must have been answered once per round.
  for (const char* kind : {"xhr", "fetch", "img.png", "beacon"})
    EXPECT_EQ(slow.Answered(std::string("/slow/") + kind + "?").size(), static_cast<size_t>(rounds))
        << kind << ": not every request was answered in full";
}

// Four rows whose target must not take the page away, with the window on and off screen, and one
// whose target must. That last one has a single round, as the page is gone before it could start a
// second.
const std::vector<KeepCase>& KeepCases() {
  static const std::vector<KeepCase> cases = {
      {"TheGameUrlKeepsTheLoginPagesLoads", false, 20, [](const DemoPortal& p) { return p.GameUrl("10001"); },
       [](ClientHarness& client, TestSite& slow, int rounds) {
         // A fatal failure inside a helper returns from the helper alone; this wrapper ends the
         // row's check as well.
         ASSERT_NO_FATAL_FAILURE(ExpectEveryRoundKeptItsLoads(client, slow, rounds));
         EXPECT_TRUE(client.FindWindow(kGameTitle)) << "the game window did not open";
         // The page sends its main frame to the game address 20 times, yet a single request may
         // reach the game's host. A second one would mean that the login view loaded the game too.
         EXPECT_EQ(client.Requests("game /wd/play").size(), 1u) << "one game page, in the game window only";
       }},
      {"TheGameUrlKeepsTheLoginPagesLoadsOffScreen", true, 20,
       [](const DemoPortal& p) { return p.GameUrl("10001"); },
       [](ClientHarness& client, TestSite& slow, int rounds) {
         ASSERT_NO_FATAL_FAILURE(ExpectEveryRoundKeptItsLoads(client, slow, rounds));
         EXPECT_TRUE(client.FindWindow(kGameTitle)) << "the game window did not open";
       }},
      {"ARefusedUrlKeepsTheLoginPagesLoads", false, 20,
       [](const DemoPortal& p) { return p.SiteUrl(Site::kPortal, "/kefu/"); },
       [](ClientHarness& client, TestSite& slow, int rounds) {
         ASSERT_NO_FATAL_FAILURE(ExpectEveryRoundKeptItsLoads(client, slow, rounds));
         // The page's callbacks cannot tell whether the target was fetched behind its back, so the
         // portal's log is asked.
         EXPECT_TRUE(client.Requests("portal /kefu/").empty()) << "the refused page was loaded";
         EXPECT_TRUE(client.FindWindow(kLoginTitle));
       }},
      {"ARefusedUrlKeepsTheLoginPagesLoadsOffScreen", true, 20,
       [](const DemoPortal& p) { return p.SiteUrl(Site::kPay, "/pay/"); },
       [](ClientHarness& client, TestSite& slow, int rounds) {
         ASSERT_NO_FATAL_FAILURE(ExpectEveryRoundKeptItsLoads(client, slow, rounds));
         EXPECT_TRUE(client.Requests("pay /pay/").empty()) << "the refused page was loaded";
       }},
      // The twin: a navigation that goes ahead takes the old page and its loads along.
      {"AnAllowedNavigationLeavesThePageAndItsLoads", false, 1,
       [](const DemoPortal& p) { return p.SiteUrl(Site::kPortal, "/game/s/help/"); },
       [](ClientHarness& client, TestSite&, int) {
         // Shows that the navigation really took place; without it, the missing report below could
         // simply mean that the page never ran.
         ASSERT_TRUE(client.WaitUntil([&] { return !client.Requests("portal /game/s/help/").empty(); }, 10000))
             << "the page did not navigate";
         // 3500 ms, past the moment the slow answers fall due, so that finding no report means
         // something.
         client.Pump(kSlowAnswerMs + 1500);
         EXPECT_TRUE(client.Reports("round").empty()) << "the old page's callbacks ran after it was left";
       }},
  };
  return cases;
}

// googletest finds this by argument type and prints the row's name; otherwise it would dump the
// struct's bytes.
void PrintTo(const KeepCase& row, std::ostream* out) { *out << row.name; }

class DivertedNavigations : public testing::TestWithParam<KeepCase> {};

TEST_P(DivertedNavigations, LeaveTheLoginPageAndItsLoadsAlone) {
  if (!std::getenv("DISPLAY"))
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const KeepCase& row = GetParam();
  // Declared before the client and therefore destroyed after it: the route below refers to the
  // site for as long as the client runs.
  TestSite slow("127.0.0.1");
  ASSERT_TRUE(slow.Start());
  ClientHarness client;
  if (row.offscreen)
    client.SetConfig("[mrvn]\nuid=10001\nfilename=demo\n[client]\nportal_host={portal}\npay_host={pay}\n"
                     "game_host={game}\ntitle_code_page=GBK\noffscreen=1\n");
  // Serves the same page for each reload. What tells the rounds apart is kept in the page's
  // sessionStorage, not here.
  client.AddRoute(Site::kPortal, "/game/s/wdAccess/", [&](const demo::Request&, demo::Response* out) {
    out->body = RoundsPage(slow.Origin(), row.target(client.portal()), row.rounds);
  });
  XWindow launcher, login;
  ASSERT_TRUE(client.StartToLogin(&launcher, &login));
  row.check(client, slow, row.rounds);
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, DivertedNavigations, testing::ValuesIn(KeepCases()),
                         [](const testing::TestParamInfo<KeepCase>& info) { return std::string(info.param.name); });

// ---- hostile frames and pages, second round ---------------------------------------------------

// What a row's pages and checks work with.
struct FrameRun {
  ClientHarness& client;
  TestSite& other_origin;  // 127.0.0.1 on a port of its own: another origin, the same site
  TestSite& other_site;    // 127.0.0.2: another site
  // Both windows are empty until StartToLogin returns. The login page is served during that call,
  // so a row's login_page must not use them; act and check may.
  XWindow launcher;
  XWindow login;

  // Takes a point relative to the login window's corner as it stood at the start; the position is
  // not looked up again.
  void ClickLogin(int x, int y) { client.Click(login.x + x, login.y + y); }
  // A report to the portal from a page of any site.
  std::string ReportScript() const {
    // An image request crosses origins without needing permission to read the answer, so it works
    // from any frame. Its query has the same form as the one ReportDetails takes apart, and a
    // missing detail is sent as empty.
    return "function rep(e, d) { new Image().src = " + Quoted(client.portal().SiteUrl(Site::kPortal, "/report")) +
           " + '?event=' + e + '&detail=' + encodeURIComponent(d || ''); }";
  }
};

// The steps run in the order of the fields, with login_page called whenever the login page is
// requested, possibly more than once. check is reached only if act had no fatal failure, so act
// asserts that the attempt was really made and check judges what came of it.
struct FrameCase {
  const char* name;
  std::function<void(ClientHarness&)> prepare;  // before the client starts; may be empty
  // The login page's markup and script; the sites' pages are added here too.
  std::function<std::string(FrameRun&)> login_page;
  std::function<void(FrameRun&)> act;
  std::function<void(FrameRun&)> check;
};

// An ad frame over the login page's upper part (560x300), where the tests click.
constexpr int kFrameX = 280, kFrameY = 150;
// Fixed to the window's corner and above the page's own content, so a click at (280, 150), the
// middle of 560x300, lands in the frame wherever the page's text ends up.
std::string AdFrame(const std::string& src) {
  return "<iframe src=" + Quoted(src) +
         " style='position:fixed;left:0;top:0;width:560px;height:300px;border:0;z-index:9'></iframe>";
}
// An ad page: script runs after its load; a click anywhere in it runs on_click.
std::string AdPage(FrameRun& run, const std::string& script, const std::string& on_click) {
  // The click handler is in place at once, while script waits until 300 ms after the load event.
  // Either text may be empty, which makes the page passive in that respect. The fixed body height
  // lets the document fill the frame and take the click.
  return "<body style='margin:0;height:300px;background:#fc0'><script>" + run.ReportScript() +
         "window.addEventListener('load', function () { setTimeout(function () {" + script + "}, 300); });"
         "document.addEventListener('click', function () {" + on_click + "});</script>ad</body>";
}
// The login page reports "alive" with its path every 300 ms.
constexpr char kAlive[] = "setInterval(function () { report('alive', location.pathname); }, 300);";

// Needs a login page that includes kAlive. Reports sent so far prove nothing about now, so four
// new ones are awaited, about 1200 ms of life; then the paths of all reports since the start are
// compared, which shows whether another page reported in between.
void ExpectLoginPageStays(FrameRun& run) {
  const size_t alive = run.client.Reports("alive").size();
  EXPECT_TRUE(run.client.WaitForReports("alive", alive + 4, 5000)) << "the login page went";
  for (const std::string& path : ReportDetails(run.client, "alive"))
    EXPECT_EQ(path, "/game/s/wdAccess/");
  EXPECT_TRUE(run.client.FindWindow(kLoginTitle)) << "the login window went";
}

// Any window of the client that is a print dialog.
bool APrintDialogIsUp(ClientHarness& client) {
  // Either the English or the Chinese title counts, so the answer does not hang on the language of
  // the desktop.
  return !client.FindWindows("Print").empty() || !client.FindWindows("打印").empty();
}

// "/go" on the portal answers with a redirect to the game.
void AddRedirectToTheGame(ClientHarness& client) {
  // Registered before the client starts, when the portal has no address yet; the game's address is
  // therefore asked for inside the handler, on each request.
  client.AddRoute(Site::kPortal, "/go", [&client](const demo::Request&, demo::Response* out) {
    out->status = 302;
    out->location = client.portal().GameUrl("10001");
  });
}

// A null prepare means the row needs no route beyond the login page. Rows that expect nothing to
// happen first prove that the attempt was made, or wait long enough for its effect to show.
const std::vector<FrameCase>& FrameCases() {
  static const std::vector<FrameCase> cases = {
      {"AnAdFrameOfAnotherOriginNeverOpensTheGame", nullptr,
       [](FrameRun& run) {
         // Two attempts from one frame: its own page at load, without a click, and the real game
         // address on the click. No page is added for "/phish", as Arrived() records the request
         // anyway.
         run.other_origin.AddPage(
             "/ad", AdPage(run, "top.location.href = " + Quoted(run.other_origin.Url("/phish?m=game|EVIL|Ad")) + ";",
                           "top.location.href = " + Quoted(run.client.portal().GameUrl("10001")) + ";"));
         return LoginPage(kAlive, AdFrame(run.other_origin.Url("/ad")));
       },
       [](FrameRun& run) {
         // Gives the frame time to load and to run its 300 ms script before the click; the longer
         // wait afterwards gives a wrongly opened window time to appear.
         run.client.Pump(1500);
         run.ClickLogin(kFrameX, kFrameY);
         run.client.Pump(2500);
       },
       [](FrameRun& run) {
         EXPECT_FALSE(run.client.FindWindow(kGameTitle)) << "the ad frame opened the game";
         EXPECT_FALSE(run.client.FindWindow("EVIL")) << "the ad frame opened a window of its own";
         EXPECT_TRUE(run.client.Requests("game /wd/play").empty());
         EXPECT_TRUE(run.other_origin.Arrived("/phish").empty()) << "the ad's page was loaded";
         ExpectLoginPageStays(run);
       }},

      {"AnAdFrameOfAnotherSiteNeverOpensTheGameEvenAfterAClick", nullptr,
       [](FrameRun& run) {
         // The address differs from the one in the later row where the click does let the frame
         // navigate just in its query, "?m=game|EVIL|Ad" against "?click"; this one must be
         // refused in spite of the click.
         run.other_site.AddPage("/ad", AdPage(run, "", "top.location.href = " +
                                                           Quoted(run.other_site.Url("/phish?m=game|EVIL|Ad")) + ";"));
         return LoginPage(kAlive, AdFrame(run.other_site.Url("/ad")));
       },
       [](FrameRun& run) {
         run.client.Pump(1500);
         run.ClickLogin(kFrameX, kFrameY);
         run.client.Pump(2500);
       },
       [](FrameRun& run) {
         EXPECT_FALSE(run.client.FindWindow("EVIL")) << "the ad frame opened the game window on its page";
         EXPECT_TRUE(run.other_site.Arrived("/phish").empty()) << "the ad's page was loaded";
         ExpectLoginPageStays(run);
       }},

      // The twin: the login page's own document opens the game.
      {"TheLoginPagesOwnDocumentOpensTheGame", nullptr,
       [](FrameRun& run) {
         // The frame is kept but does nothing, so the row differs from the ones above in who
         // navigates, not in how the page is built.
         run.other_origin.AddPage("/ad", AdPage(run, "", ""));
         return LoginPage("setTimeout(function () { location.href = " + Quoted(run.client.portal().GameUrl("10001")) +
                              "; }, 1000);",
                          AdFrame(run.other_origin.Url("/ad")));
       },
       [](FrameRun& run) { ASSERT_TRUE(run.client.WaitForWindow(kGameTitle)) << "no game window"; },
       [](FrameRun& run) {
         EXPECT_TRUE(run.client.WaitForNoWindow(kLoginTitle, 5000)) << "the login window stays over the game";
       }},

      // A redirect to the game is already under way when it is seen: the
      // page's process tells whose load it was.
      {"TheLoginPagesOwnRedirectToTheGameOpensIt", &AddRedirectToTheGame,
       [](FrameRun&) { return LoginPage("setTimeout(function () { location.href = '/go'; }, 800);"); },
       [](FrameRun& run) { ASSERT_TRUE(run.client.WaitForWindow(kGameTitle)) << "no game window"; },
       [](FrameRun& run) {
         // The window can show before its page is requested, so the request is awaited first; the
         // 500 ms then give a second one, from the login view, time to turn up.
         EXPECT_TRUE(run.client.WaitUntil([&] { return !run.client.Requests("game /wd/play").empty(); }, 10000));
         run.client.Pump(500);
         EXPECT_EQ(run.client.Requests("game /wd/play").size(), 1u) << "the game page, in the game window only";
       }},

      {"AFramesRedirectToTheGameStaysRefused", &AddRedirectToTheGame,
       [](FrameRun&) {
         // The frame requests "/go" while the page is being parsed; the report 2.5 s later merely
         // marks that the redirect has had its time.
         return LoginPage(std::string(kAlive) + "setTimeout(function () { report('framed', ''); }, 2500);",
                          "<iframe src='/go'></iframe>");
       },
       [](FrameRun& run) { ASSERT_TRUE(run.client.WaitForReports("framed", 1)); },
       [](FrameRun& run) {
         EXPECT_FALSE(run.client.FindWindow(kGameTitle)) << "the frame's redirect opened the game";
         EXPECT_TRUE(run.client.Requests("game /wd/play").empty());
         ExpectLoginPageStays(run);
       }},

      {"AnAdFramesTopNavigationRedirectedToTheGameNeverOpensIt", &AddRedirectToTheGame,
       [](FrameRun& run) {
         // The ad aims the top page at the portal's own "/go", not at the game. That navigation
         // does go ahead, so the login page is left and the row has neither kAlive nor a check
         // that the page stays.
         run.other_origin.AddPage(
             "/ad", AdPage(run,
                           // The report goes out before the top page's loads are cut short.
                           "rep('ad-tried', ''); setTimeout(function () { top.location.href = " +
                               Quoted(run.client.portal().SiteUrl(Site::kPortal, "/go")) + "; }, 300);",
                           ""));
         return LoginPage("", AdFrame(run.other_origin.Url("/ad")));
       },
       [](FrameRun& run) {
         ASSERT_TRUE(run.client.WaitForReports("ad-tried", 1)) << "the ad frame did not run";
         // Makes sure the redirect was really served; with no request at all, the checks below
         // would pass without testing anything.
         ASSERT_TRUE(run.client.WaitUntil([&] { return !run.client.Requests("portal /go").empty(); }, 5000))
             << "the top page did not go to the redirect";
         run.client.Pump(2000);
       },
       [](FrameRun& run) {
         EXPECT_FALSE(run.client.FindWindow(kGameTitle)) << "the ad's redirect opened the game";
         EXPECT_TRUE(run.client.Requests("game /wd/play").empty());
       }},

      {"AFrameOfAnotherSiteLeavesTheTopPageAloneWithoutAClick", nullptr,
       [](FrameRun& run) {
         run.other_site.AddPage("/ad", AdPage(run, "rep('ad-tried', ''); top.location.href = " +
                                                       Quoted(run.other_site.Url("/phish?load")) + ";",
                                              ""));
         return LoginPage(kAlive, AdFrame(run.other_site.Url("/ad")));
       },
       [](FrameRun& run) {
         // The report is sent just before the navigation is tried, so an empty log afterwards
         // means a refusal and not a frame that failed to run.
         ASSERT_TRUE(run.client.WaitForReports("ad-tried", 1)) << "the ad frame did not run";
         run.client.Pump(1500);
       },
       [](FrameRun& run) {
         EXPECT_TRUE(run.other_site.Arrived("/phish").empty()) << "the frame replaced the login page";
         ExpectLoginPageStays(run);
       }},

      // The twin: after the player's click in it, the frame may navigate the top page.
      {"AFrameOfAnotherSiteNavigatesTheTopPageAfterTheClickInIt", nullptr,
       [](FrameRun& run) {
         run.other_site.AddPage("/phish", "<title>Morvane 登录</title>phish");
         run.other_site.AddPage(
             "/ad", AdPage(run, "", "top.location.href = " + Quoted(run.other_site.Url("/phish?click")) + ";"));
         return LoginPage(kAlive, AdFrame(run.other_site.Url("/ad")));
       },
       [](FrameRun& run) {
         run.client.Pump(1500);
         run.ClickLogin(kFrameX, kFrameY);
       },
       [](FrameRun& run) {
         EXPECT_TRUE(run.client.WaitUntil([&] { return !run.other_site.Arrived("/phish?click").empty(); }, 5000))
             << "the click did not let the frame navigate the top page";
       }},

      {"AfterTheClickTheLoginRulesStillScreenTheFramesNavigation", nullptr,
       [](FrameRun& run) {
         // The click allows the frame to navigate the top page, so what stops this one is the rule
         // about the address. Setting location.href does not end the script, and the report behind
         // it still goes out.
         run.other_site.AddPage("/ad", AdPage(run, "", "top.location.href = " +
                                                           Quoted(run.client.portal().SiteUrl(Site::kPay, "/pay/")) +
                                                           "; rep('ad-clicked', '');"));
         return LoginPage(kAlive, AdFrame(run.other_site.Url("/ad")));
       },
       [](FrameRun& run) {
         run.client.Pump(1500);
         run.ClickLogin(kFrameX, kFrameY);
         ASSERT_TRUE(run.client.WaitForReports("ad-clicked", 1)) << "the click did not reach the frame";
         run.client.Pump(1000);
       },
       [](FrameRun& run) {
         EXPECT_TRUE(run.client.Requests("pay /pay/").empty()) << "the pay host was reached";
         ExpectLoginPageStays(run);
       }},

      {"PrintOpensNoDialogAndTheScriptGoesOn",
       [](ClientHarness& client) {
         // The report follows print() directly, so a call that blocks on a dialog would hold it
         // back.
         client.AddRoute(Site::kGame, "/wd/play", [](const demo::Request&, demo::Response* out) {
           out->body = demo::Page("game", "",
                                  "<script>window.addEventListener('load', function () { setTimeout(function () {"
                                  "  window.print(); report('game-printed', '');"
                                  "}, 500); });</script>game");
         });
       },
       [](FrameRun& run) {
         // The login page, a frame of another origin in it, the game page and
         // the hidden login page over the running game each print.
         run.other_origin.AddPage("/ad", AdPage(run, "window.print(); rep('frame-printed', '');", ""));
         // Counted from the first print, the game is opened after 1.5 s and the second print comes
         // at 5 s, when the game has been up for some 3.5 s and the login window is hidden. This
         // relies on the diverted navigation leaving the page's timers running.
         return LoginPage("window.addEventListener('load', function () { setTimeout(function () {"
                          "  window.print(); report('login-printed', '');"
                          "  setTimeout(function () { location.href = " +
                              Quoted(run.client.portal().GameUrl("10001")) +
                              "; }, 1500);"
                              "  setTimeout(function () { window.print(); report('hidden-printed', ''); }, 5000);"
                              "}, 500); });",
                          AdFrame(run.other_origin.Url("/ad")));
       },
       [](FrameRun& run) {
         bool dialog = false;
         run.client.WaitUntil(
             [&] {
               // Looks on every pass and remembers a hit: a dialog that came and went before the
               // last report would escape a single look at the end.
               dialog = dialog || APrintDialogIsUp(run.client);
               return !run.client.Reports("hidden-printed").empty();
             },
             15000);
         EXPECT_FALSE(dialog) << "a print dialog came up";
       },
       [](FrameRun& run) {
         // Exactly one report each: none would mean a print() that did not return, two a page that
         // was loaded again.
         for (const char* printed : {"login-printed", "frame-printed", "game-printed", "hidden-printed"})
           EXPECT_EQ(run.client.Reports(printed).size(), 1u) << printed << ": the script stood still after print()";
         EXPECT_TRUE(run.client.FindWindow(kGameTitle));
         EXPECT_FALSE(APrintDialogIsUp(run.client));
       }},

      {"OtherProgramsSchemesLeaveThePageWhereItStands", nullptr,
       [](FrameRun& run) {
         (void)run;
         // The six addresses are tried at 600, 900 and so on up to 2100 ms, and the final report
         // comes at 600 + 1800 + 500 = 2900 ms. The link covers the spot where ClickLogin clicks,
         // to try the same kind of address with a real click too.
         return LoginPage(std::string(kAlive) +
                              "var urls = ['tencent://message/?uin=10001&Site=qq&Menu=yes', 'steam://run/10',"
                              "  'mailto:kefu@example.com', 'magnet:?xt=urn:btih:0123456789abcdef',"
                              "  'smb://127.0.0.1/share', 'ftp://127.0.0.1/file'];"
                              "urls.forEach(function (url, i) { setTimeout(function () { location.href = url; }, 600 + 300 * i); });"
                              "setTimeout(function () { report('schemes-done', location.href); }, 600 + 300 * urls.length + 500);",
                          "<a href='tencent://message/?uin=10001&Site=qq&Menu=yes' style='position:fixed;left:0;top:0;"
                          "width:560px;height:300px;display:block;background:#fc0'>QQ</a>");
       },
       [](FrameRun& run) {
         ASSERT_TRUE(run.client.WaitForReports("schemes-done", 1));
         // After the script's attempts, so that schemes-done describes those alone; the click is
         // judged by the checks that follow.
         run.ClickLogin(kFrameX, kFrameY);
         run.client.Pump(1000);
       },
       [](FrameRun& run) {
         EXPECT_NE(ReportDetails(run.client, "schemes-done").at(0).find("/game/s/wdAccess/"), std::string::npos);
         ExpectLoginPageStays(run);
         EXPECT_TRUE(run.client.OpenedInBrowser().empty()) << "another program was started";
       }},

      // The twin: a click on a web link still leaves the page.
      {"AClickOnAWebLinkStillLeavesThePage", nullptr,
       [](FrameRun&) {
         // Same place and size as the link in the row above, so the address is what makes the
         // difference.
         return LoginPage(kAlive, "<a href='/game/s/help/' style='position:fixed;left:0;top:0;width:560px;"
                                  "height:300px;display:block;background:#fc0'>help</a>");
       },
       [](FrameRun& run) {
         run.client.Pump(1000);
         run.ClickLogin(kFrameX, kFrameY);
       },
       [](FrameRun& run) {
         EXPECT_TRUE(run.client.WaitUntil([&] { return !run.client.Requests("portal /game/s/help/").empty(); }, 5000))
             << "the link was not followed";
       }},

      {"A200MiBBridgeArgumentIsAnsweredWithAnError", nullptr,
       [](FrameRun&) {
         // 200 << 20 is 209,715,200 characters, far over the 32 MiB named in the expected answer.
         // The prefix records which of the callback's two outcomes occurred, and the long timeout
         // allows for building and handling a text of that size.
         return LoginPage(
             "window.addEventListener('load', function () { setTimeout(function () {"
             "  NimCefWebInstance.call('ShowMessageBox', 'x'.repeat(200 << 20), function (error, result) {"
             "    report('answer', (error ? 'error:' : 'ok:') + JSON.stringify(result)); });"
             "}, 500); });");
       },
       [](FrameRun& run) { ASSERT_TRUE(run.client.WaitForReports("answer", 1, 60000)) << "no answer"; },
       [](FrameRun& run) {
         EXPECT_EQ(ReportDetails(run.client, "answer").at(0),
                   "error:{\"message\":\"Parameters too large (more than 32 MiB).\"}");
         EXPECT_TRUE(run.client.FindWindows("^Toast$").empty()) << "the text was carried to the client";
         // The windows still answer the player: the launcher moves where it is dragged.
         EXPECT_TRUE(run.client.LauncherFollowsMove(run.launcher));
       }},
  };
  return cases;
}

void PrintTo(const FrameCase& row, std::ostream* out) { *out << row.name; }

class HostileFrames : public testing::TestWithParam<FrameCase> {};

TEST_P(HostileFrames, GetNoMoreThanABrowserGivesThem) {
  if (!std::getenv("DISPLAY"))
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const FrameCase& row = GetParam();
  // The port does not count towards a site but does towards an origin: the first differs from the
  // portal in origin alone, the second in its address as well. Both are declared before the client
  // so that they outlive it.
  TestSite other_origin("127.0.0.1"), other_site("127.0.0.2");
  ASSERT_TRUE(other_origin.Start());
  ASSERT_TRUE(other_site.Start());
  ClientHarness client;
  // Calling an empty std::function throws, and most rows have none here.
  if (row.prepare)
    row.prepare(client);
  FrameRun run{client, other_origin, other_site, {}, {}};
  // The portal exists only once the client starts: the page is made on request.
  client.AddRoute(Site::kPortal, "/game/s/wdAccess/",
                  [&](const demo::Request&, demo::Response* out) { out->body = row.login_page(run); });
  // Fills in the two windows that act and check click on and compare with; the login page's route
  // has already run by the time it returns.
  ASSERT_TRUE(client.StartToLogin(&run.launcher, &run.login));
  // Stops here when the attempt itself failed, as the checks for things that must not happen would
  // then pass for the wrong reason.
  ASSERT_NO_FATAL_FAILURE(row.act(run));
  row.check(run);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileFrames, testing::ValuesIn(FrameCases()),
                         [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

}  // namespace
