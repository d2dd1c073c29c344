// Flash content in pages, seen from outside: the page host (the client's
// start-up with one browser window at the screen's corner) shows pages served
// here on 127.0.0.1, and screenshots of the X screen tell what a player sees.
// Every host runs under LANG=C.UTF-8, where WebKit alone would give pages the
// language "C".
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../private_display.h"
#include "script_movie.h"
#include "swf_writer.h"

namespace {

constexpr uint32_t kStage = 0x2040A0;
constexpr uint32_t kShape = 0xFFD020;
constexpr char kRuntimeFolder[] = "plugins/pepflashplayer32_29_0_0_171";

std::string Movie() {
  swf::Movie movie;
  movie.width = 320;
  movie.height = 240;
  movie.background = kStage;
  movie.shapes.push_back({40, 30, 100, 80, kShape});
  movie.frames.push_back({{1, 1, 0, 0}});
  return swf::WriteMovie(movie);
}

// The page checks for the plug-in as Flash-era pages do, in its own first
// script, and shows the movie through <embed>; its frame shows it through <object>.
constexpr char kPage[] = R"(<!DOCTYPE html><html><head><title>page</title><script>
var plugin = navigator.plugins["Shockwave Flash"];
var mime = navigator.mimeTypes["application/x-shockwave-flash"];
var locale;
try { locale = new Intl.Locale(navigator.language).baseName; } catch (e) { locale = e.name; }
document.title = "plugin=" + (plugin ? plugin.description : "none") +
  ";mime=" + (mime && mime.enabledPlugin ? mime.enabledPlugin.name : "none") +
  ";lang=" + navigator.language + ";locale=" + locale;
</script></head>
<body style="margin:0;background:#fff">
<embed src="/movie.swf" type="application/x-shockwave-flash" width="320" height="240"
  style="position:absolute;left:0;top:0">
<iframe src="/inner" style="position:absolute;left:340px;top:0;width:320px;height:240px;border:0"></iframe>
</body></html>)";
constexpr char kInner[] = R"(<!DOCTYPE html><html><body style="margin:0;background:#fff">
<object data="/movie.swf" type="application/x-shockwave-flash" width="320" height="240"></object>
</body></html>)";

// A page with no movie at first: the runtime is not loaded until its script
// adds one a second later, which then plays.
constexpr char kLater[] = R"(<!DOCTYPE html><html><head><script>
var seen = typeof RufflePlayer.newest;
setTimeout(function () {
  seen += "," + typeof RufflePlayer.newest;
  var movie = document.createElement("embed");
  movie.setAttribute("type", "application/x-shockwave-flash");
  movie.setAttribute("src", "/movie.swf");
  movie.setAttribute("width", "320");
  movie.setAttribute("height", "240");
  movie.setAttribute("style", "position:absolute;left:0;top:0");
  document.body.appendChild(movie);
  var timer = setInterval(function () {
    if (typeof RufflePlayer.newest !== "function") return;
    clearInterval(timer);
    document.title = "runtime " + seen + ",loaded";
  }, 50);
}, 1000);
</script></head><body style="margin:0;background:#fff"></body></html>)";

// Pages whose script and movies talk to each other. Each reports what it saw
// in its title ("result ..."), which the host prints.

// The embedding library of the time embeds the movie; the page keeps the
// element the library made and calls into the movie through it.
constexpr char kSwfobjectPage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>swfobject</title>
<script src="/swfobject.js"></script></head><body style="margin:0;background:#fff"><div id="slot">no flash</div><script>
var ref = null, report = [];
var version = swfobject.getFlashPlayerVersion();
report.push("version=" + (version.major >= 10 ? "10+" : version.major), "has10=" + swfobject.hasFlashPlayerVersion("10.0.0"));
function pageAdd(a, b) { return a + b; }
function pageUpper(s) { return s.toUpperCase() + "!"; }
function movieReady(available, id, tag, sum) {
  report.push("available=" + available, "objectID=" + id, "tag=" + tag, "sum=" + sum);
  var inner;
  try { inner = ref.echo("inner"); } catch (e) { inner = e.name; }
  report.push("reentrant=" + inner);
  setTimeout(check, 0);
}
function check() {
  var values = ["text", "", "\u4e2d\u6587 <&>\"'\\ \n", 42, -1.5, 0, true, false, null,
                [1, "a", [2, null]], {a: 1, b: "x", c: {d: true, e: [3]}}];
  var bad = [];
  values.forEach(function (v) {
    var got;
    try { got = ref.echo(v); } catch (e) { got = e.name + ": " + e.message; }
    if (JSON.stringify(got) !== JSON.stringify(v)) bad.push(JSON.stringify(v) + "->" + JSON.stringify(got));
  });
  var big = new Array(65537).join("x");
  if (ref.echo(big) !== big) bad.push("64 KiB");
  report.push("echo=" + (bad.length ? bad.join("|") : "ok"), "ask=" + ref.ask("pageUpper", "abc"),
              "same=" + (ref === document.getElementById("game") ? "yes" : "replaced"));
  document.title = "result " + report.join(" ");
}
swfobject.embedSWF("/script.swf", "slot", "320", "240", "10.0.0", false, {tag: "from-flashvars"}, {},
                   {id: "game"}, function (e) { ref = e.ref; report.push("embedded=" + e.success); });
</script></body></html>)";

// Movies looked up the ways pages did: kept references, names, document.embeds;
// an <object> with an <embed> inside; a movie added by script after load.
constexpr char kLookupPage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>lookups</title></head>
<body style="margin:0;background:#fff">
<embed name="byname" src="/script.swf" type="application/x-shockwave-flash" width="320" height="240"
  flashvars="tag=embed" style="position:absolute;left:0;top:0">
<object id="nested" type="application/x-shockwave-flash" data="/script.swf" width="320" height="240"
  style="position:absolute;left:340px;top:0"><param name="movie" value="/script.swf"><param name="flashvars" value="tag=nested">
  <embed name="nestedEmbed" src="/script.swf" type="application/x-shockwave-flash" width="320" height="240"
    flashvars="tag=inner"></object>
<div id="later" style="position:absolute;left:0;top:250px"></div>
<script>
var kept = {embed: document.embeds.byname, object: document.getElementById("nested"), inner: document.embeds.nestedEmbed};
var ready = [];
function pageAdd(a, b) { return a + b; }
function movieReady(available, id, tag) {
  ready.push(tag + ":" + id);
  if (ready.length === 3) setTimeout(check, 1500);  // time for a second movie of the nested pair to show itself
}
addEventListener("load", function () {
  var added = document.createElement("object");
  added.setAttribute("type", "application/x-shockwave-flash");
  added.setAttribute("data", "/script.swf");
  added.setAttribute("width", "32");
  added.setAttribute("height", "24");
  added.id = "added";
  var vars = document.createElement("param");
  vars.name = "flashvars";
  vars.value = "tag=added";
  added.appendChild(vars);
  kept.added = added;
  document.getElementById("later").appendChild(added);
});
function check() {
  var ways = {
    "kept embed": function () { return kept.embed; },
    "document.byname": function () { return document.byname; },
    "window.byname": function () { return window.byname; },
    "document.embeds.byname": function () { return document.embeds.byname; },
    "document.embeds[0]": function () { return document.embeds[0]; },
    "kept object": function () { return kept.object; },
    "kept inner embed": function () { return kept.inner; },
    "getElementById": function () { return document.getElementById("nested"); },
    "document.nested": function () { return document.nested; },
    "window.nested": function () { return window.nested; },
    "kept added": function () { return kept.added; }
  };
  var bad = [];
  Object.keys(ways).forEach(function (way) {
    var got;
    try { got = ways[way]().echo(way); } catch (e) { got = e.name; }
    if (got !== way) bad.push(way + "=" + got);
  });
  var players = Array.prototype.filter.call(document.getElementsByTagName("*"),
                                            function (e) { return /^ruffle-/.test(e.localName); }).length;
  var kinds = [kept.embed instanceof HTMLEmbedElement, kept.object instanceof HTMLObjectElement,
               kept.embed.getAttribute("name")];
  document.title = "result ready=" + ready.sort().join(",") + " players=" + players + " embeds=" + document.embeds.length +
                   " calls=" + (bad.length ? bad.join("|") : "ok") + " kept=" + kinds.join(",");
}
</script></body></html>)";

// One movie per allowScriptAccess case, from this page's origin or the other
// server's; {OTHER} is the other server's base URL. Each case reports whether
// the movie's call reached the page (in) and the page's call reached the movie (out).
constexpr char kAccessPage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>access</title></head>
<body style="margin:0;background:#fff"><div id="movies"></div><script>
var cases = [
  ["same-default", "", null, null], ["same-never", "", "attribute", "never"],
  ["same-never-param", "", "param", "never"], ["same-sameDomain", "", "attribute", "sameDomain"],
  ["cross-default", "{OTHER}", null, null], ["cross-sameDomain", "{OTHER}", "attribute", "sameDomain"],
  ["cross-always", "{OTHER}", "attribute", "always"], ["cross-always-param", "{OTHER}", "param", "ALWAYS"]
];
var called = {}, elements = {};
function pageAdd(a, b) { return a + b; }
function movieReady(available, id, tag) { called[tag] = true; }
cases.forEach(function (c) {
  var url = c[1] + "/script.swf", e;
  if (c[2] === "param") {
    e = document.createElement("object");
    e.setAttribute("data", url);
    [["movie", url], ["flashvars", "tag=" + c[0]], ["allowScriptAccess", c[3]]].forEach(function (p) {
      var param = document.createElement("param");
      param.name = p[0];
      param.value = p[1];
      e.appendChild(param);
    });
  } else {
    e = document.createElement("embed");
    e.setAttribute("src", url);
    e.setAttribute("flashvars", "tag=" + c[0]);
    if (c[3]) e.setAttribute("allowScriptAccess", c[3]);
  }
  e.setAttribute("type", "application/x-shockwave-flash");
  e.setAttribute("width", "80");
  e.setAttribute("height", "60");
  elements[c[0]] = e;
  document.getElementById("movies").appendChild(e);
});
var timer = setInterval(function () {
  var loaded = cases.every(function (c) { var e = elements[c[0]]; return e.PercentLoaded && e.PercentLoaded() === 100; });
  if (!loaded) return;
  clearInterval(timer);
  setTimeout(function () {  // the movies' first frames have run by now
    document.title = "result " + cases.map(function (c) {
      var out;
      try { out = elements[c[0]].echo("x") === "x"; } catch (e) { out = false; }
      return c[0] + ":" + (called[c[0]] ? "in" : "-") + "/" + (out ? "out" : "-");
    }).join(" ");
  }, 3000);
}, 100);
</script></body></html>)";

// A save read, or written and read back, by the movie: /save?write=VALUE or /save.
constexpr char kSavePage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>save</title></head>
<body style="margin:0;background:#fff">
<embed id="movie" src="/script.swf" type="application/x-shockwave-flash" width="320" height="240">
<script>
function pageAdd(a, b) { return a + b; }
function movieReady() {
  setTimeout(function () {
    var movie = document.getElementById("movie"), query = new URLSearchParams(location.search);
    var text = "before=" + JSON.stringify(movie.load());
    if (query.has("write")) text += " flush=" + movie.save(query.get("write")) + " after=" + JSON.stringify(movie.load());
    document.title = "result " + text;
  }, 0);
}
</script></body></html>)";

// The element's stage options, over a red page: wmode transparent and opaque
// (320 x 240), then scale exactfit and noscale with salign TL (320 x 120 for a
// 320 x 240 movie) on /stage?scale.
constexpr char kStagePage[] = R"(<!DOCTYPE html><html><body style="margin:0;background:#f00"><script>
var scaled = location.search === "?scale";
[[scaled ? "scale" : "wmode", scaled ? "exactfit" : "transparent", 0],
 [scaled ? "scale" : "wmode", scaled ? "noscale" : "opaque", 340]].forEach(function (c) {
  var e = document.createElement("embed");
  e.setAttribute("src", "/movie.swf");
  e.setAttribute("type", "application/x-shockwave-flash");
  e.setAttribute("width", "320");
  e.setAttribute("height", scaled ? "120" : "240");
  e.setAttribute(c[0], c[1]);
  if (c[1] === "noscale") e.setAttribute("salign", "TL");
  e.setAttribute("style", "position:absolute;top:0;left:" + c[2] + "px");
  document.body.appendChild(e);
});
</script></body></html>)";

std::string* other_url = nullptr;  // the second server's base URL, without the final "/"

std::string FileText(const std::string& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr))
    return {};
  std::string text(contents, length);
  g_free(contents);
  return text;
}

void Serve(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer) {
  static const std::string movie = Movie();
  static const std::string scripted = flash_test::ScriptedMovie();
  const std::string p = path;
  std::string body;
  const char* type = "text/html; charset=utf-8";
  if (p == "/movie.swf" || p == "/script.swf") {
    body = p == "/movie.swf" ? movie : scripted;
    type = "application/x-shockwave-flash";
    // The runtime fetches movies with the page's fetch(): one from another
    // origin needs the server's consent, which Flash Player never asked for.
    soup_message_headers_append(soup_server_message_get_response_headers(msg), "Access-Control-Allow-Origin", "*");
  } else if (p == "/swfobject.js") {
    body = FileText(SWFOBJECT_JS);
    type = "text/javascript";
  } else if (p == "/swfobject") {
    body = kSwfobjectPage;
  } else if (p == "/lookups") {
    body = kLookupPage;
  } else if (p == "/access") {
    body = kAccessPage;
    for (size_t at = body.find("{OTHER}"); at != std::string::npos; at = body.find("{OTHER}"))
      body.replace(at, 7, other_url ? *other_url : "");
  } else if (p == "/stage") {
    body = kStagePage;
  } else if (p == "/save") {
    body = kSavePage;
  } else {
    body = p == "/inner" ? kInner : p == "/later" ? kLater : kPage;
  }
  soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
  soup_server_message_set_response(msg, type, SOUP_MEMORY_COPY, body.data(), body.size());
}

// The WebAssembly modules in a runtime folder, sorted.
std::vector<std::string> WasmModules(const std::string& folder) {
  std::vector<std::string> names;
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  for (const char* name = dir ? g_dir_read_name(dir) : nullptr; name; name = g_dir_read_name(dir)) {
    if (g_str_has_suffix(name, ".wasm"))
      names.push_back(name);
  }
  if (dir)
    g_dir_close(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Serves pages (the server runs on this thread's main context) for a while.
void Pump(int milliseconds) {
  const gint64 end = g_get_monotonic_time() + milliseconds * 1000;
  do {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(10000);
  } while (g_get_monotonic_time() < end);
}

struct Pixel {
  int r = -1, g = -1, b = -1;
};

bool Near(const Pixel& p, uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return std::abs(p.r - r) <= 8 && std::abs(p.g - g) <= 8 && std::abs(p.b - b) <= 8;
}

std::string Describe(const Pixel& p) {
  char text[32];
  std::snprintf(text, sizeof(text), "#%02X%02X%02X", p.r, p.g, p.b);
  return text;
}

// Spots on the screen: stage and shape of the <embed> movie and of the one in the frame.
struct Spot {
  const char* what;
  int x, y;
  uint32_t color;
};
constexpr Spot kSpots[] = {
    {"embed stage", 300, 200, kStage},
    {"embed shape", 90, 70, kShape},
    {"frame stage", 340 + 300, 200, kStage},
    {"frame shape", 340 + 90, 70, kShape},
};

class FlashContentTest : public ::testing::Test {
 protected:
  // Two servers on 127.0.0.1, so pages and movies can come from two origins.
  static void SetUpTestSuite() {
    // The host's window and the screenshots on a display of the program's own,
    // so that a movie another test shows cannot be taken for this one's.
    integration::UseOwnDisplay();
    for (SoupServer** server : {&server_, &other_}) {
      *server = soup_server_new(nullptr, nullptr);
      soup_server_add_handler(*server, nullptr, Serve, nullptr, nullptr);
      ASSERT_TRUE(soup_server_listen_local(*server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr));
      GSList* uris = soup_server_get_uris(*server);
      ASSERT_NE(uris, nullptr);
      char* base = g_uri_to_string(static_cast<GUri*>(uris->data));
      (server == &server_ ? url_ : other_url) = new std::string(base);
      g_free(base);
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    if (!other_url->empty() && other_url->back() == '/')
      other_url->pop_back();
  }
  static void TearDownTestSuite() {
    for (SoupServer* server : {server_, other_}) {
      soup_server_disconnect(server);
      g_object_unref(server);
    }
  }

  void SetUp() override {
    ASSERT_TRUE(g_file_test(MORVANE_FLASH_DIR "/ruffle.js", G_FILE_TEST_EXISTS))
        << "the SWF runtime is not in the runnable tree; run scripts/setup.sh and build";
    gchar* dir = g_dir_make_tmp("morvane-flash-XXXXXX", nullptr);
    ASSERT_NE(dir, nullptr);
    dir_ = dir;
    g_free(dir);
    // A copy, not a link: the host finds its folder from its own file.
    gchar* contents = nullptr;
    gsize length = 0;
    ASSERT_TRUE(g_file_get_contents(FLASH_PAGE_HOST, &contents, &length, nullptr));
    host_ = dir_ + "/morvane";
    ASSERT_TRUE(g_file_set_contents(host_.c_str(), contents, static_cast<gssize>(length), nullptr));
    g_free(contents);
    g_chmod(host_.c_str(), 0755);
    ASSERT_EQ(symlink(MORVANE_DIST_DIR "/cef", (dir_ + "/cef").c_str()), 0);
    ASSERT_EQ(g_mkdir(((dir_ + "/plugins").c_str()), 0755), 0);
  }
  void TearDown() override {
    StopHost();
    if (!dir_.empty())
      Run({"rm", "-rf", dir_});
  }

  static int Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    gint status = -1;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                      &status, nullptr))
      return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void LinkRuntime() {
    ASSERT_EQ(symlink(MORVANE_FLASH_DIR, (dir_ + "/" + kRuntimeFolder).c_str()), 0);
  }
  void CopyRuntime() {
    ASSERT_EQ(Run({"cp", "-r", MORVANE_FLASH_DIR, dir_ + "/" + kRuntimeFolder}), 0);
  }
  // Shows url_ + page, or another whole URL.
  void StartHost(std::vector<std::string> extra = {}, const std::string& page = "page", const std::string& url = "") {
    std::vector<std::string> args = {host_, url.empty() ? *url_ + page : url, "--seconds", "120"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "LANG", "C.UTF-8", TRUE);
    env = g_environ_setenv(env, "LC_ALL", "C.UTF-8", TRUE);
    env = g_environ_unsetenv(env, "LANGUAGE");
    env = g_environ_setenv(env, "MORVANE_NONINTERACTIVE", "1", TRUE);
    gint out_fd = -1;
    GError* error = nullptr;
    const bool spawned = g_spawn_async_with_pipes(dir_.c_str(), argv.data(), env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                                  nullptr, &pid_, nullptr, &out_fd, nullptr, &error);
    g_strfreev(env);
    ASSERT_TRUE(spawned) << (error ? error->message : "");
    out_ = g_io_channel_unix_new(out_fd);
    g_io_channel_set_close_on_unref(out_, TRUE);
    g_io_channel_set_flags(out_, G_IO_FLAG_NONBLOCK, nullptr);
  }
  // Ends the host; its exit status (-1 when it did not exit normally).
  int StopHost() {
    if (!pid_)
      return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (g_get_monotonic_time() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      Pump(20);
    }
    g_spawn_close_pid(pid_);
    pid_ = 0;
    if (out_) {
      ReadLines();
      g_io_channel_unref(out_);
      out_ = nullptr;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void ReadLines() {
    gchar* line = nullptr;
    while (out_ && g_io_channel_read_line(out_, &line, nullptr, nullptr, nullptr) == G_IO_STATUS_NORMAL && line) {
      std::string text = line;
      g_free(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
      lines_.push_back(text);
    }
  }
  // Waits until a line from the host starts with prefix; the whole line, or "" after the time-out.
  std::string WaitForLine(const std::string& prefix, int seconds = 60) {
    const gint64 deadline = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
    do {
      ReadLines();
      for (const auto& line : lines_) {
        if (line.rfind(prefix, 0) == 0)
          return line;
      }
      Pump(50);
    } while (g_get_monotonic_time() < deadline);
    ADD_FAILURE() << "no line starting with '" << prefix << "'; lines: " << testing::PrintToString(lines_);
    return {};
  }

  // Screenshot of the host's window area; kept beside the test binary for people to look at.
  struct Point {
    const char* what;
    int x, y;
  };
  std::vector<Pixel> Shoot(const std::string& name) {
    std::vector<Point> points;
    for (const Spot& spot : kSpots)
      points.push_back({spot.what, spot.x, spot.y});
    return Shoot(name, points);
  }
  std::vector<Pixel> Shoot(const std::string& name, const std::vector<Point>& points) {
    const std::string path = std::string(MORVANE_BINARY_DIR "/tests/flash-") + name + ".png";
    std::vector<Pixel> pixels;
    if (Run({"import", "-window", "root", "-crop", "680x300+0+0", path}) != 0)
      return pixels;
    GdkPixbuf* shot = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (!shot)
      return pixels;
    const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
    const guchar* data = gdk_pixbuf_get_pixels(shot);
    for (const Point& spot : points) {
      Pixel p;
      if (spot.x < gdk_pixbuf_get_width(shot) && spot.y < gdk_pixbuf_get_height(shot)) {
        const guchar* at = data + spot.y * stride + spot.x * channels;
        p = {at[0], at[1], at[2]};
      }
      pixels.push_back(p);
    }
    g_object_unref(shot);
    return pixels;
  }
  static bool AllShown(const std::vector<Pixel>& pixels) {
    for (size_t i = 0; i < std::size(kSpots); ++i) {
      if (i >= pixels.size() || !Near(pixels[i], kSpots[i].color))
        return false;
    }
    return true;
  }
  static std::string DescribeAll(const std::vector<Pixel>& pixels) {
    std::string text;
    for (size_t i = 0; i < pixels.size() && i < std::size(kSpots); ++i)
      text += std::string(kSpots[i].what) + " " + Describe(pixels[i]) + "; ";
    return text;
  }
  std::string Log() {
    gchar* contents = nullptr;
    if (!g_file_get_contents((dir_ + "/cef_temp/cef.log").c_str(), &contents, nullptr, nullptr))
      return {};
    std::string text = contents;
    g_free(contents);
    return text;
  }

  static SoupServer* server_;
  static SoupServer* other_;
  static std::string* url_;
  std::string dir_;
  std::string host_;
  GPid pid_ = 0;
  GIOChannel* out_ = nullptr;
  std::vector<std::string> lines_;
};

SoupServer* FlashContentTest::server_ = nullptr;
SoupServer* FlashContentTest::other_ = nullptr;
std::string* FlashContentTest::url_ = nullptr;

TEST_F(FlashContentTest, AllowedPluginContentShowsTheMovieInEveryFrame) {
  LinkRuntime();
  StartHost();
  ASSERT_EQ(WaitForLine("load end"), "load end 200");
  const std::string title = WaitForLine("title plugin=");
  EXPECT_EQ(title, "title plugin=Shockwave Flash 99.0 r999;mime=Shockwave Flash;lang=zh-CN;locale=zh-CN");
  // The runtime's start-up takes seconds on a small machine; poll the screen.
  std::vector<Pixel> pixels;
  const gint64 deadline = g_get_monotonic_time() + 90 * G_USEC_PER_SEC;
  do {
    Pump(500);
    pixels = Shoot("allowed");
  } while (!AllShown(pixels) && g_get_monotonic_time() < deadline);
  EXPECT_TRUE(AllShown(pixels)) << DescribeAll(pixels) << " see " MORVANE_BINARY_DIR "/tests/flash-allowed.png";
  EXPECT_NE(Log().find("Flash runtime 0."), std::string::npos) << Log();
  EXPECT_EQ(StopHost(), 0);
}

// Pages without Flash do not load the runtime; a movie added later by script does.
TEST_F(FlashContentTest, RuntimeLoadsWhenAMovieIsAddedLater) {
  LinkRuntime();
  StartHost({}, "later");
  ASSERT_EQ(WaitForLine("load end"), "load end 200");
  EXPECT_EQ(WaitForLine("title runtime"), "title runtime undefined,undefined,loaded");
  std::vector<Pixel> pixels;
  const gint64 deadline = g_get_monotonic_time() + 90 * G_USEC_PER_SEC;
  auto embed_shown = [&pixels] {
    return pixels.size() > 1 && Near(pixels[0], kSpots[0].color) && Near(pixels[1], kSpots[1].color);
  };
  do {
    Pump(500);
    pixels = Shoot("later");
  } while (!embed_shown() && g_get_monotonic_time() < deadline);
  EXPECT_TRUE(embed_shown()) << DescribeAll(pixels) << " see " MORVANE_BINARY_DIR "/tests/flash-later.png";
  EXPECT_EQ(StopHost(), 0);
}

TEST_F(FlashContentTest, BlockedPluginContentInjectsNothing) {
  LinkRuntime();
  StartHost({"--block-plugins"});
  ASSERT_EQ(WaitForLine("load end"), "load end 200");
  EXPECT_EQ(WaitForLine("title plugin="), "title plugin=none;mime=none;lang=zh-CN;locale=zh-CN");
  // Nothing can draw the movie later; give a loader that was wrongly injected time to show itself.
  Pump(3000);
  const std::vector<Pixel> pixels = Shoot("blocked");
  ASSERT_EQ(pixels.size(), std::size(kSpots));
  for (size_t i = 0; i < pixels.size(); ++i)
    EXPECT_FALSE(Near(pixels[i], kSpots[i].color)) << kSpots[i].what << " " << Describe(pixels[i]);
  EXPECT_EQ(StopHost(), 0);
}

// A runtime folder that is missing or damaged: a clear log line, the page
// without Flash, and no crash.
TEST_F(FlashContentTest, BrokenRuntimeFolderLeavesThePageWorking) {
  struct Case {
    const char* name;
    std::function<void(const std::string& folder)> damage;  // of a copy; none: no folder at all
    const char* logged;
  };
  const Case cases[] = {
      {"folder missing", nullptr, "folder not found"},
      {"loader missing", [](const std::string& folder) { g_unlink((folder + "/ruffle.js").c_str()); },
       "ruffle.js missing"},
      {"loader empty",
       [](const std::string& folder) { g_file_set_contents((folder + "/ruffle.js").c_str(), "", 0, nullptr); },
       "ruffle.js empty"},
      {"module not WebAssembly",
       [](const std::string& folder) {
         for (const std::string& module : WasmModules(folder))
           g_file_set_contents((folder + "/" + module).c_str(), "<html>not found</html>", -1, nullptr);
       },
       "not a complete WebAssembly module"},
      {"module cut short",
       [](const std::string& folder) {
         const std::string module = folder + "/" + WasmModules(folder).back();
         ASSERT_EQ(truncate(module.c_str(), 100000), 0);
       },
       "not a complete WebAssembly module"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    lines_.clear();
    SetUp();
    if (c.damage) {
      CopyRuntime();
      c.damage(dir_ + "/" + kRuntimeFolder);
    }
    StartHost();
    EXPECT_EQ(WaitForLine("load end"), "load end 200");
    EXPECT_EQ(WaitForLine("title plugin="), "title plugin=none;mime=none;lang=zh-CN;locale=zh-CN");
    EXPECT_EQ(StopHost(), 0);
    const std::string log = Log();
    EXPECT_NE(log.find("Flash runtime unusable"), std::string::npos) << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  }
}

// The embedding library of the time: its version check passes, it embeds the
// movie, and the element it handed the page (made before the runtime took
// over) reaches the movie's callbacks; values convert both ways, flashvars
// reach the movie, and the movie's calls reach page functions and get their
// results, also when the page calls the movie back from inside such a call.
// (The runtime's ActionScript 2 has no ExternalInterface.objectID.)
TEST_F(FlashContentTest, PageAndMovieCallEachOtherThroughTheLibrarysElement) {
  ASSERT_TRUE(g_file_test(SWFOBJECT_JS, G_FILE_TEST_EXISTS))
      << "the embedding library is not installed; run scripts/setup.sh";
  LinkRuntime();
  StartHost({}, "swfobject");
  ASSERT_EQ(WaitForLine("load end"), "load end 200");
  EXPECT_EQ(WaitForLine("title result", 90),
            "title result version=10+ has10=true embedded=true available=true objectID=undefined tag=from-flashvars sum=5 "
            "reentrant=inner echo=ok ask=ABC! same=replaced");
  EXPECT_EQ(StopHost(), 0);
}

// Every way a page finds its movie reaches the movie's callbacks; an <object>
// with an <embed> inside plays one movie; a movie added by script plays.
TEST_F(FlashContentTest, MoviesAreFoundEveryWayPagesLookThemUp) {
  LinkRuntime();
  StartHost({}, "lookups");
  ASSERT_EQ(WaitForLine("load end"), "load end 200");
  EXPECT_EQ(WaitForLine("title result", 90),
            "title result ready=added:undefined,embed:undefined,nested:undefined players=3 embeds=2 calls=ok "
            "kept=true,true,byname");
  // Both movies and the added one (scaled into its 32 x 24) are drawn.
  const std::vector<Pixel> pixels = Shoot("lookups", {{"embed stage", 300, 200}, {"embed shape", 90, 70},
                                                      {"object stage", 340 + 300, 200}, {"object shape", 340 + 90, 70},
                                                      {"added stage", 28, 270}});
  const uint32_t expected[] = {flash_test::kScriptStage, flash_test::kScriptShape, flash_test::kScriptStage,
                               flash_test::kScriptShape, flash_test::kScriptStage};
  ASSERT_EQ(pixels.size(), std::size(expected));
  for (size_t i = 0; i < pixels.size(); ++i)
    EXPECT_TRUE(Near(pixels[i], expected[i])) << i << " " << Describe(pixels[i]);
  EXPECT_EQ(StopHost(), 0);
}

// allowScriptAccess from the attribute or a <param>: "never" stops calls both
// ways, "sameDomain" (also when absent) lets only a movie of the page's origin
// talk to it, "always" lets a movie of any origin.
TEST_F(FlashContentTest, ScriptAccessFollowsAllowScriptAccess) {
  LinkRuntime();
  StartHost({}, "access");
  ASSERT_EQ(WaitForLine("load end"), "load end 200");
  EXPECT_EQ(WaitForLine("title result", 120),
            "title result same-default:in/out same-never:-/- same-never-param:-/- same-sameDomain:in/out "
            "cross-default:-/- cross-sameDomain:-/- cross-always:in/out cross-always-param:in/out");
  EXPECT_EQ(StopHost(), 0);
}

// A movie's local save is kept in the engine's storage for its page's origin:
// still there when the client starts again, and never seen by another origin.
TEST_F(FlashContentTest, LocalSavesSurviveARestartAndStayWithTheirOrigin) {
  LinkRuntime();
  struct Run {
    std::string page;
    const char* result;
  };
  const Run runs[] = {
      {*url_ + "save?write=first", "title result before=undefined flush=true after=\"first\""},
      {*other_url + "/save?write=second", "title result before=undefined flush=true after=\"second\""},
      {*url_ + "save", "title result before=\"first\""},
      {*other_url + "/save", "title result before=\"second\""},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.page);
    lines_.clear();
    StartHost({}, "", run.page);
    ASSERT_EQ(WaitForLine("load end"), "load end 200");
    EXPECT_EQ(WaitForLine("title result", 90), run.result);
    EXPECT_EQ(StopHost(), 0);
  }
}

// wmode, scale and salign of the element reach the runtime: a transparent
// movie shows the page where its stage has nothing, an opaque one its stage
// colour; exactfit stretches the movie into the element, noscale with salign
// TL keeps it at its size from the top-left corner.
TEST_F(FlashContentTest, StageOptionsOfTheElementApply) {
  struct Case {
    const char* page;
    std::vector<Point> points;
    std::vector<uint32_t> colors;
  };
  constexpr uint32_t kPage = 0xFF0000;
  const Case cases[] = {
      {"stage",
       {{"transparent stage", 300, 200}, {"transparent shape", 90, 70}, {"opaque stage", 340 + 300, 200},
        {"opaque shape", 340 + 90, 70}},
       {kPage, kShape, kStage, kShape}},
      // exactfit: the shape (40,30 100x80) at half height, 15..55; showall would centre a 160 x 120 movie.
      // noscale TL: the shape at its own place, cut at the element's foot; centred, it would sit 60 px higher.
      {"stage?scale",
       {{"exactfit shape", 50, 50}, {"exactfit stage", 50, 70}, {"noscale shape", 340 + 90, 70},
        {"noscale stage", 340 + 20, 115}},
       {kShape, kStage, kShape, kStage}},
  };
  LinkRuntime();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    lines_.clear();
    StartHost({}, c.page);
    ASSERT_EQ(WaitForLine("load end"), "load end 200");
    std::vector<Pixel> pixels;
    auto shown = [&] {
      for (size_t i = 0; i < c.colors.size(); ++i) {
        if (i >= pixels.size() || !Near(pixels[i], c.colors[i]))
          return false;
      }
      return true;
    };
    const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    do {
      Pump(500);
      pixels = Shoot(c.page == std::string("stage") ? "stage" : "scale", c.points);
    } while (!shown() && g_get_monotonic_time() < deadline);
    for (size_t i = 0; i < c.points.size() && i < pixels.size(); ++i)
      EXPECT_TRUE(Near(pixels[i], c.colors[i])) << c.points[i].what << " " << Describe(pixels[i]);
    EXPECT_EQ(StopHost(), 0);
  }
}

}  // namespace
