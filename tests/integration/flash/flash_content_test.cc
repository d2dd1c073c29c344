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

void Serve(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer) {
  static const std::string movie = Movie();
  const std::string p = path;
  std::string body = p == "/movie.swf" ? movie : p == "/inner" ? kInner : p == "/later" ? kLater : kPage;
  const char* type = p == "/movie.swf" ? "application/x-shockwave-flash" : "text/html; charset=utf-8";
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
  static void SetUpTestSuite() {
    // The host's window and the screenshots on a display of the program's own,
    // so that a movie another test shows cannot be taken for this one's.
    integration::UseOwnDisplay();
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server_, nullptr, Serve, nullptr, nullptr);
    ASSERT_TRUE(soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr));
    GSList* uris = soup_server_get_uris(server_);
    ASSERT_NE(uris, nullptr);
    char* base = g_uri_to_string(static_cast<GUri*>(uris->data));
    url_ = new std::string(base);
    g_free(base);
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  static void TearDownTestSuite() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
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
  void StartHost(std::vector<std::string> extra = {}, const std::string& page = "page") {
    std::vector<std::string> args = {host_, *url_ + page, "--seconds", "120"};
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
  std::vector<Pixel> Shoot(const std::string& name) {
    const std::string path = std::string(MORVANE_BINARY_DIR "/tests/flash-") + name + ".png";
    std::vector<Pixel> pixels;
    if (Run({"import", "-window", "root", "-crop", "680x300+0+0", path}) != 0)
      return pixels;
    GdkPixbuf* shot = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (!shot)
      return pixels;
    const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
    const guchar* data = gdk_pixbuf_get_pixels(shot);
    for (const Spot& spot : kSpots) {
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
  static std::string* url_;
  std::string dir_;
  std::string host_;
  GPid pid_ = 0;
  GIOChannel* out_ = nullptr;
  std::vector<std::string> lines_;
};

SoupServer* FlashContentTest::server_ = nullptr;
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

}  // namespace
