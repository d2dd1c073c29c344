// Round trips of the page bridge against the raw channel under it, both ways.
//
//   xvfb-run -a build-release/bench/bench_bridge [--calls 2000] [--sizes 16,1024,65536]
//                                                [--only raw|reply|script|bridge] [--rounds 10]
//
// Bridge: the page calls NimCefWebInstance.call('Echo', text, callback); the
// native function answers at once with the same text; the callback makes the
// next call. The time between two arrivals at the native function is one
// whole round trip page -> native -> page, measured at the native side.
// Raw: the view sends a user message to the web process, which answers it on
// the message's reply as it came; the next one leaves when the answer arrives.
// Reply: the same the other way, as the bridge's calls go: the web process
// sends the view a user message, the view answers on its reply, the next one
// leaves when the answer reaches the page; timed at the view. Script: WebKit's
// own script messages with a reply, page to view: the page's
// window.webkit.messageHandlers.benchEcho.postMessage(text), answered with
// the same value, the promise's reaction posting the next; timed at the view.
// All carry the same payload (a JSON string of 16 B, 1 KiB and 64 KiB), in
// alternating blocks of calls (--rounds, after one untimed round of each), so
// that load from elsewhere falls on all alike. Prints p50 and p99 of each in
// microseconds, the ratio of the bridge's p50 to the fastest of the others,
// and the part of a bridge round trip spent in the browser process (message
// in to answer sent) and, of that, the hop to the native function's posted
// task (with its UTF-8 parameters). Last, the CPU time per round trip of each
// side in the browser process (ui) and the web process (web), all their
// threads: the scheduler's count, so steadier than elapsed time when the
// machine is busy.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/message_loop.h"
#include "base/string_util.h"
#include "base/thread_manager.h"
#include "browser/controls/cef_native_control.h"
#include "browser/runtime/cef_manager.h"
#include "engine/runtime.h"
#include "engine/webkit/engine_messages.h"
#include "engine/webkit/webkit_browser.h"
#include "ui/window.h"

namespace {

constexpr char kPage[] = R"HTML(<html><body><script>
var left = 0, text = '';
function next() {
  if (left-- <= 0) { NimCefWebInstance.call('Done', function() {}); return; }
  NimCefWebInstance.call('Echo', text, next);
}
NimCefWebInstance.register('Start', function(p) { left = p.calls; text = p.text; next(); return {}; });
function post() {
  if (left-- > 0) window.webkit.messageHandlers.benchEcho.postMessage(text).then(post);
}
NimCefWebInstance.register('PostStart', function(p) { left = p.calls; text = p.text; post(); return {}; });
</script></body></html>)HTML";

void Serve(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer) {
  soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
  soup_server_message_set_response(msg, "text/html", SOUP_MEMORY_STATIC, kPage, std::strlen(kPage));
}

// A headless kit window whose handle is a GtkFixed in a real window.
class HostWindow : public ui::Window {
 public:
  explicit HostWindow(GtkWidget* fixed) : fixed_(fixed) {}
  ui::WindowHandle GetHWND() const override { return fixed_; }

 private:
  GtkWidget* fixed_;
};

// Notes when each call reaches the browser process, before the bridge posts
// it to the native function.
class TimedControl : public comp::CefNativeControl {
 public:
  bool OnCallCppFunction(const engine::String& name, std::string params, int id, engine::RefPtr<engine::Browser> browser,
                         engine::RefPtr<engine::ProcessMessageReply> reply) override {
    received = g_get_monotonic_time();
    return comp::CefNativeControl::OnCallCppFunction(name, std::move(params), id, browser, std::move(reply));
  }
  gint64 received = 0;
};

bool RunUntil(const std::function<bool()>& done, int seconds = 60) {
  const gint64 end = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() > end)
      return false;
    g_main_context_iteration(nullptr, TRUE);
  }
  return true;
}

struct Stats {
  double p50 = 0, p99 = 0;
};

// Adds the round trips of one block of calls (times between arrivals).
void AddTrips(const std::vector<gint64>& arrivals, std::vector<double>* trips) {
  for (size_t i = 1; i < arrivals.size(); ++i)
    trips->push_back(static_cast<double>(arrivals[i] - arrivals[i - 1]));
}

Stats Summarize(std::vector<double> trips) {
  std::sort(trips.begin(), trips.end());
  Stats s;
  if (trips.empty())
    return s;
  s.p50 = trips[trips.size() / 2];
  s.p99 = trips[std::min(trips.size() - 1, trips.size() * 99 / 100)];
  return s;
}

// A JSON string literal of exactly size bytes.
std::string Payload(size_t size) {
  std::string text(size, 'x');
  text.front() = text.back() = '"';
  return text;
}

// A thread's or process's name as the system shows it (cut to 15
// characters), from its folder under /proc.
std::string ThreadName(const std::string& dir) {
  char name[64] = {};
  if (FILE* f = std::fopen((dir + "/comm").c_str(), "r")) {
    if (!std::fgets(name, sizeof name, f))
      name[0] = '\0';
    std::fclose(f);
  }
  std::string text = name;
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

// On-CPU time of the threads of a process so far, in microseconds (the
// scheduler's own count: steadier than elapsed time on a busy machine). All
// threads, or with BENCH_THREAD=NAME those whose name starts with NAME (a
// process's main thread goes by the program's name, WebKit's message thread
// by "ReceiveQueue").
double CpuMicros(pid_t pid) {
  static const char* only = std::getenv("BENCH_THREAD");
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* tasks = opendir(dir.c_str());
  if (!tasks)
    return 0;
  double total = 0;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.')
      continue;
    if (only && ThreadName(dir + "/" + entry->d_name).rfind(only, 0) != 0)
      continue;
    if (FILE* f = std::fopen((dir + "/" + entry->d_name + "/schedstat").c_str(), "r")) {
      unsigned long long ns = 0;
      if (std::fscanf(f, "%llu", &ns) == 1)
        total += ns / 1000.0;
      std::fclose(f);
    }
  }
  closedir(tasks);
  return total;
}

// The parent of a process, or 0.
pid_t ParentOf(pid_t pid) {
  pid_t parent = 0;
  if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
    if (std::fscanf(f, "%*d (%*[^)]) %*c %d", &parent) != 1)
      parent = 0;
    std::fclose(f);
  }
  return parent;
}

// The engine's web process started by this one (a child, or a child's child).
pid_t FindWebProcess() {
  DIR* proc = opendir("/proc");
  if (!proc)
    return 0;
  pid_t found = 0;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0 || ThreadName("/proc/" + std::to_string(pid)) != "WebKitWebProces")
      continue;
    pid_t parent = ParentOf(pid);
    for (int depth = 0; depth < 3 && parent > 1; ++depth, parent = ParentOf(parent)) {
      if (parent == getpid()) {
        found = pid;
        break;
      }
    }
    if (found)
      break;
  }
  closedir(proc);
  return found;
}

// CPU time of both processes over blocks of round trips.
struct CpuUse {
  double ui = 0, web = 0;
  long trips = 0;
};

struct RawEcho {
  WebKitWebView* view;
  GVariant* parameters;
  int left;
  std::vector<gint64> arrivals;
};

void SendRaw(RawEcho* echo);

void OnRawReply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* echo = static_cast<RawEcho*>(data);
  WebKitUserMessage* reply =
      webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
  if (reply)
    g_object_unref(reply);
  SendRaw(echo);
}

void SendRaw(RawEcho* echo) {
  echo->arrivals.push_back(g_get_monotonic_time());
  if (echo->left-- <= 0)
    return;
  webkit_web_view_send_message_to_page(echo->view, webkit_user_message_new(engine::webkit::kEchoMessage, echo->parameters), nullptr,
                                       OnRawReply, echo);
}

// The reply path: the page sends the view "engine.echo", which the engine
// answers at once on the message's own reply; the next one leaves when the
// answer reaches the page. Timed at the view, as the bridge is: an emission
// hook notes each arrival before any handler runs.
struct PageEcho {
  int left = 0;
  std::vector<gint64> arrivals;
};

PageEcho* g_page_echo = nullptr;

// WebKit's own script messages with a reply: the page's
// window.webkit.messageHandlers.benchEcho.postMessage(text), answered at once
// with the same value; the promise's reaction posts the next.
gboolean OnScriptMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* echo = static_cast<PageEcho*>(data);
  echo->arrivals.push_back(g_get_monotonic_time());
  --echo->left;
  webkit_script_message_reply_return_value(reply, value);
  return TRUE;
}

gboolean OnViewMessage(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (!g_page_echo || count < 2 || !G_VALUE_HOLDS_OBJECT(&values[1]))
    return TRUE;
  auto* message = WEBKIT_USER_MESSAGE(g_value_get_object(&values[1]));
  if (message && engine::webkit::IsMessage(webkit_user_message_get_name(message), engine::webkit::kEchoMessage)) {
    g_page_echo->arrivals.push_back(g_get_monotonic_time());
    --g_page_echo->left;
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  int calls = 2000;
  // The calls of each side are made in this many alternating blocks (raw,
  // bridge, raw, ...), so that both sides see the same machine: another
  // program's burst of work then weighs on both alike.
  int rounds = 10;
  std::vector<size_t> sizes = {16, 1024, 64 * 1024};
  // Profiling one side at one size: --only raw|reply|script|bridge, --sizes 65536.
  bool run_raw = true, run_reply = true, run_script = true, run_bridge = true;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--calls") == 0) {
      calls = std::max(10, std::atoi(argv[i + 1]));
    } else if (std::strcmp(argv[i], "--rounds") == 0) {
      rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (std::strcmp(argv[i], "--sizes") == 0) {
      sizes.clear();
      for (char* item = std::strtok(argv[i + 1], ","); item; item = std::strtok(nullptr, ","))
        sizes.push_back(std::max<size_t>(2, std::strtoul(item, nullptr, 10)));
    } else if (std::strcmp(argv[i], "--only") == 0) {
      run_raw = std::strcmp(argv[i + 1], "raw") == 0;
      run_reply = std::strcmp(argv[i + 1], "reply") == 0;
      run_script = std::strcmp(argv[i + 1], "script") == 0;
      run_bridge = std::strcmp(argv[i + 1], "bridge") == 0;
    }
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  base::MessageLoop loop(base::MessageLoop::Type::kUI);
  base::ThreadManager::RegisterThread(base::kThreadUI);
  gchar* dir = g_dir_make_tmp("morvane-bridge-bench-XXXXXX", nullptr);
  engine::Settings settings;
  settings.resources_dir_path = u"" MORVANE_DIST_DIR "/cef/";
  if (!comp::CefManager::Instance()->StartEngine(base::UTF8ToUTF16(std::string(dir) + "/cef_temp/"), settings,
                                                 false)) {
    std::fprintf(stderr, "the engine did not start\n");
    return 1;
  }
  SoupServer* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(server, nullptr, Serve, nullptr, nullptr);
  soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
  GSList* uris = soup_server_get_uris(server);
  char* url = g_uri_to_string(static_cast<GUri*>(uris->data));

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);
  gtk_widget_show_all(window);
  HostWindow host(fixed);
  auto* control = new TimedControl();
  control->SetFixedWidth(400);
  control->SetFixedHeight(300);
  host.AttachRoot(control);
  control->SetPos({0, 0, 400, 300});
  if (!RunUntil([&] { return control->GetHandler()->CurrentBrowser() != nullptr; })) {
    std::fprintf(stderr, "no browser\n");
    return 1;
  }
  std::vector<gint64> arrivals;
  std::vector<gint64> browser_side;  // message in -> answer sent
  std::vector<gint64> post_hop;      // message in -> native function runs
  bool done = false;
  control->RegisterNativeFunction(
      u"Echo",
      [&](const std::string& params, comp::ReplyCallback reply) {
        arrivals.push_back(g_get_monotonic_time());
        post_hop.push_back(arrivals.back() - control->received);
        reply(false, params);
        browser_side.push_back(g_get_monotonic_time() - control->received);
      },
      false);
  control->RegisterNativeFunction(
      u"Done", [&](const std::string&, comp::ReplyCallback) { done = true; }, false);
  PageEcho script_echo;
  {
    WebKitWebView* first_view =
        static_cast<engine::webkit::WebKitBrowser*>(control->GetHandler()->CurrentBrowser().get())->view();
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(first_view);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "benchEcho", nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::benchEcho", G_CALLBACK(OnScriptMessage),
                     &script_echo);
  }
  int loads = 0;
  control->SetLoadEndCallback([&](int) { ++loads; });
  control->LoadURL(base::UTF8ToUTF16(url));
  if (!RunUntil([&] { return loads > 0; })) {
    std::fprintf(stderr, "the page did not load\n");
    return 1;
  }
  auto browser = control->GetHandler()->CurrentBrowser();
  WebKitWebView* view = static_cast<engine::webkit::WebKitBrowser*>(browser.get())->view();

  g_signal_add_emission_hook(g_signal_lookup("user-message-received", WEBKIT_TYPE_WEB_VIEW), 0, OnViewMessage,
                             nullptr, nullptr);

  const pid_t web_process = FindWebProcess();
  std::printf("%-8s %12s %12s %12s %12s %12s %12s %12s %12s %8s %14s %12s %18s %18s %18s %18s\n", "payload",
              "bridge p50", "bridge p99", "raw p50", "raw p99", "reply p50", "reply p99", "script p50", "script p99",
              "ratio", "browser p50", "post p50", "cpu bridge ui/web", "cpu raw ui/web", "cpu reply ui/web",
              "cpu script ui/web");
  for (size_t size : sizes) {
    const std::string text = Payload(size);
    std::vector<double> raw_trips, reply_trips, script_trips, bridge_trips;
    CpuUse raw_cpu, reply_cpu, script_cpu, bridge_cpu, unused;
    // Adds the CPU time both processes spent on a block of trips.
    auto measure = [&](CpuUse* use, long trips, const std::function<void()>& block) {
      const double ui = CpuMicros(getpid()), web = CpuMicros(web_process);
      block();
      use->ui += CpuMicros(getpid()) - ui;
      use->web += CpuMicros(web_process) - web;
      use->trips += trips;
    };
    const int block = std::max(10, calls / rounds);
    GVariant* parameters = g_variant_ref_sink(g_variant_new("(s)", text.c_str()));
    // One untimed round first: the page's script reaches its compiled tiers and
    // both processes their working memory for this size, so that the figures
    // are the steady state and not the order in which sizes run.
    for (int round = -1; round < rounds; ++round) {
      if (round == 0) {
        browser_side.clear();
        post_hop.clear();
      }
      // The raw echo: the same text in a one-string message.
      if (run_raw) {
        RawEcho echo{view, parameters, block, {}};
        measure(round >= 0 ? &raw_cpu : &unused, block, [&] {
          SendRaw(&echo);
          RunUntil([&] { return echo.left < 0; });
        });
        if (round >= 0)
          AddTrips(echo.arrivals, &raw_trips);
      }
      // The reply path: the same text from the page, on the engine's reply.
      if (run_reply) {
        PageEcho echo;
        echo.left = block;
        g_page_echo = &echo;
        measure(round >= 0 ? &reply_cpu : &unused, block, [&] {
          webkit_web_view_send_message_to_page(
              view,
              webkit_user_message_new(engine::webkit::kEchoFromPageMessage,
                                      g_variant_new("(is)", static_cast<gint32>(block), text.c_str())),
              nullptr, nullptr, nullptr);
          RunUntil([&] { return echo.left <= 0; });
        });
        g_page_echo = nullptr;
        if (round >= 0)
          AddTrips(echo.arrivals, &reply_trips);
      }
      // WebKit's script messages with a reply, page to view.
      if (run_script) {
        script_echo.left = block;
        script_echo.arrivals.clear();
        const std::string start = "{\"calls\":" + std::to_string(block) + ",\"text\":" + text + "}";
        measure(round >= 0 ? &script_cpu : &unused, block, [&] {
          control->CallPageFunction(u"PostStart", start, nullptr);
          RunUntil([&] { return script_echo.left <= 0; });
        });
        if (round >= 0)
          AddTrips(script_echo.arrivals, &script_trips);
      }
      // The bridge: the page's calls, each answered at once.
      if (run_bridge) {
        arrivals.clear();
        done = false;
        const std::string start = "{\"calls\":" + std::to_string(block) + ",\"text\":" + text + "}";
        measure(round >= 0 ? &bridge_cpu : &unused, block, [&] {
          control->CallPageFunction(u"Start", start, nullptr);
          RunUntil([&] { return done; }, 300);
        });
        if (round >= 0)
          AddTrips(arrivals, &bridge_trips);
      }
    }
    g_variant_unref(parameters);
    const Stats bridge = Summarize(bridge_trips);
    const Stats raw = Summarize(raw_trips);
    const Stats reply = Summarize(reply_trips);
    const Stats script = Summarize(script_trips);
    // Against the fastest of the engine's own paths that ran.
    double fastest = 0;
    for (double p50 : {raw.p50, reply.p50, script.p50}) {
      if (p50 > 0 && (fastest == 0 || p50 < fastest))
        fastest = p50;
    }
    std::sort(browser_side.begin(), browser_side.end());
    const double browser_p50 = browser_side.empty() ? 0.0 : static_cast<double>(browser_side[browser_side.size() / 2]);
    std::sort(post_hop.begin(), post_hop.end());
    const double post_p50 = post_hop.empty() ? 0.0 : static_cast<double>(post_hop[post_hop.size() / 2]);
    auto per_trip = [](double micros, long trips) { return trips > 0 ? micros / trips : 0.0; };
    std::printf(
        "%-8zu %10.0fus %10.0fus %10.0fus %10.0fus %10.0fus %10.0fus %10.0fus %10.0fus %8.2f %12.0fus %10.0fus "
        "%8.1f/%-7.1fus %8.1f/%-7.1fus %8.1f/%-7.1fus %8.1f/%-7.1fus\n",
        size, bridge.p50, bridge.p99, raw.p50, raw.p99, reply.p50, reply.p99, script.p50, script.p99,
        fastest > 0 ? bridge.p50 / fastest : 0.0, browser_p50, post_p50, per_trip(bridge_cpu.ui, bridge_cpu.trips),
        per_trip(bridge_cpu.web, bridge_cpu.trips), per_trip(raw_cpu.ui, raw_cpu.trips),
        per_trip(raw_cpu.web, raw_cpu.trips), per_trip(reply_cpu.ui, reply_cpu.trips),
        per_trip(reply_cpu.web, reply_cpu.trips), per_trip(script_cpu.ui, script_cpu.trips),
        per_trip(script_cpu.web, script_cpu.trips));
    std::fflush(stdout);
  }
  host.AttachRoot(nullptr);
  RunUntil([] { return comp::CefManager::Instance()->open_browser_count == 0; }, 10);
  comp::CefManager::Instance()->StopEngine();
  g_free(url);
  return 0;
}
