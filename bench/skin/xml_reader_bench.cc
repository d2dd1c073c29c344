// Throughput and memory of the skin markup reader compared with pugixml, on the
// skin documents under resources/ and on a generated document just below the
// reader's 4 MiB limit. Both parse the same UTF-8 bytes from memory; "read all"
// variants then visit every element and attribute (ours converting each name
// and value to UTF-16, pugixml only touching its strings), and "decode all"
// gives pugixml the same UTF-16 conversion. At the end the
// program prints MB/s of UTF-8 input for both and their ratio, from the median
// and from the best repetition, and the peak extra memory of one load relative
// to the input size.
//
// Timings on shared virtual machines swing widely; run with repetitions and
// interleaving, e.g.
//   bench_skin_xml --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//                  --benchmark_report_aggregates_only=true
// The best repetition is the least disturbed one, so its ratio is the steadier
// figure; the median is printed beside it.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/string_util.h"
#include "skin/xml_document.h"

// ---------------------------------------------------------------------------
// Allocation accounting: current and peak bytes of every operator new and of
// pugixml's allocations.

namespace {
std::atomic<long long> g_current{0};
std::atomic<long long> g_peak{0};

void* CountedAlloc(size_t size) {
  void* p = malloc(size ? size : 1);
  if (p == nullptr) return nullptr;
  const long long now = g_current += static_cast<long long>(malloc_usable_size(p));
  long long peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

// Not inlined: GCC would otherwise see operator new paired with free().
__attribute__((noinline)) void CountedFree(void* p) {
  if (p == nullptr) return;
  g_current -= static_cast<long long>(malloc_usable_size(p));
  free(p);
}
}  // namespace

void* operator new(size_t size) {
  void* p = CountedAlloc(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }

namespace {

struct Input {
  std::string name;
  std::string bytes;
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A window document of the kind skin authors write, repeated until it is just
// below the size limit.
std::string GenerateLargeDocument() {
  const size_t target = ui::XmlDocument::kMaxFileSize - 4096;
  std::string doc =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<Window size=\"1024,768\" caption=\"0,0,0,36\" sizebox=\"4,4,4,4\" mininfo=\"800,600\" textid=\"STRID_TITLE\">\n"
      "  <Class name=\"panel\" bkcolor=\"bk_window\" padding=\"10,10,10,10\"/>\n"
      "  <VBox class=\"panel\">\n";
  for (int i = 0; doc.size() < target; ++i) {
    const std::string n = std::to_string(i);
    doc += "    <!-- panel " + n + " -->\n"
           "    <VBox name=\"panel_" + n + "\" bkcolor=\"bk_window\" padding=\"10,10,10,10\" childmargin=\"4\">\n"
           "      <HBox height=\"36\" class=\"caption_bar\" bkcolor=\"bk_caption\">\n"
           "        <Label name=\"title_" + n + "\" text=\"第" + n + "页 &amp; 标题\" font=\"system_bold_14\" "
           "normaltextcolor=\"white\" width=\"auto\" valign=\"center\" margin=\"8,0,0,0\"/>\n"
           "        <Control/>\n"
           "        <Button name=\"closebtn_" + n + "\" class=\"btn_global_close\" margin=\"0,3,4,0\" "
           "normalimage=\"file='../public/caption/btn_close.png' source='0,0,30,30'\" "
           "hotimage=\"file='../public/caption/btn_close.png' source='30,0,60,30'\" tooltiptext=\"关闭 &lt;Esc&gt;\"/>\n"
           "      </HBox>\n"
           "      <RichEdit name=\"edit_" + n + "\" prompttext=\"请输入账号\" font=\"system_14\" height=\"32\" "
           "multiline=\"false\" bordersize=\"1\" bordercolor=\"splitline\" textpadding=\"6,6,6,6\">\n"
           "        <Event type=\"setfocus killfocus\" receiver=\"./edit_" + n + "\" "
           "applyattribute=\"bordercolor=&quot;gold&quot;\"/>\n"
           "      </RichEdit>\n"
           "      <Label name=\"desc_" + n + "\">Plain text of a label, with entities &quot;quoted&quot; and &apos;apos&apos;.</Label>\n"
           "    </VBox>\n";
  }
  doc += "  </VBox>\n</Window>\n";
  return doc;
}

std::vector<Input>& Inputs() {
  static std::vector<Input> inputs = [] {
    std::vector<Input> list;
    std::string all;
    const std::filesystem::path root = std::filesystem::path(MORVANE_SOURCE_DIR) / "resources";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (entry.is_regular_file() && entry.path().extension() == ".xml") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      list.push_back({std::filesystem::relative(file, root).string(), ReadFile(file)});
    }
    list.push_back({"generated_4MiB", GenerateLargeDocument()});
    return list;
  }();
  return inputs;
}

// ---------------------------------------------------------------------------
// The readers

// Decodes every name, text and attribute to UTF-16 (into one reused buffer, so
// that the figure is the decode and not the allocator).
size_t WalkOurs(const ui::XmlDocument& doc) {
  size_t units = 0;
  std::u16string buffer;
  auto decode = [&](std::string_view utf8) {
    buffer.clear();
    base::AppendUTF8AsUTF16(utf8, &buffer);
    units += buffer.size();
  };
  ui::XmlNode node = doc.GetRoot();
  while (node.IsValid()) {
    decode(node.GetNameUtf8());
    decode(node.GetValueUtf8());
    for (int i = 0; i < node.GetAttributeCount(); ++i) {
      decode(node.GetAttributeNameUtf8(i));
      decode(node.GetAttributeValueUtf8(i));
    }
    if (node.GetChild().IsValid()) {
      node = node.GetChild();
      continue;
    }
    while (node.IsValid() && !node.GetSibling().IsValid()) node = node.GetParent();
    if (node.IsValid()) node = node.GetSibling();
  }
  return units;
}

size_t WalkPugi(const pugi::xml_document& doc) {
  size_t bytes = 0;
  struct Walker : pugi::xml_tree_walker {
    size_t* bytes;
    bool for_each(pugi::xml_node& node) override {
      *bytes += strlen(node.name()) + strlen(node.value());
      for (pugi::xml_attribute a : node.attributes()) *bytes += strlen(a.name()) + strlen(a.value());
      return true;
    }
  } walker;
  walker.bytes = &bytes;
  const_cast<pugi::xml_document&>(doc).traverse(walker);
  return bytes;
}

// pugixml with the same UTF-16 decode of every string, for a like-for-like
// comparison of "read everything as the application's text".
size_t DecodePugi(const pugi::xml_document& doc) {
  struct Walker : pugi::xml_tree_walker {
    size_t units = 0;
    std::u16string buffer;
    void Decode(const char* s) {
      buffer.clear();
      base::AppendUTF8AsUTF16(s, &buffer);
      units += buffer.size();
    }
    bool for_each(pugi::xml_node& node) override {
      Decode(node.name());
      Decode(node.value());
      for (pugi::xml_attribute a : node.attributes()) {
        Decode(a.name());
        Decode(a.value());
      }
      return true;
    }
  } walker;
  const_cast<pugi::xml_document&>(doc).traverse(walker);
  return walker.units;
}

bool ParseOurs(ui::XmlDocument& doc, const std::string& bytes) { return doc.LoadFromFileData(bytes); }

bool ParsePugi(pugi::xml_document& doc, const std::string& bytes) {
  return doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
}

void BM_Ours_Parse(benchmark::State& state) {
  const Input& input = Inputs()[static_cast<size_t>(state.range(0))];
  ui::XmlDocument doc;
  for (auto _ : state) {
    if (!ParseOurs(doc, input.bytes)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(doc.GetRoot());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.bytes.size()));
  state.SetLabel(input.name);
}

void BM_Pugixml_Parse(benchmark::State& state) {
  const Input& input = Inputs()[static_cast<size_t>(state.range(0))];
  pugi::xml_document doc;
  for (auto _ : state) {
    if (!ParsePugi(doc, input.bytes)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(doc.first_child());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.bytes.size()));
  state.SetLabel(input.name);
}

void BM_Ours_ParseAndReadAll(benchmark::State& state) {
  const Input& input = Inputs()[static_cast<size_t>(state.range(0))];
  ui::XmlDocument doc;
  for (auto _ : state) {
    if (!ParseOurs(doc, input.bytes)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(WalkOurs(doc));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.bytes.size()));
  state.SetLabel(input.name);
}

void BM_Pugixml_ParseAndReadAll(benchmark::State& state) {
  const Input& input = Inputs()[static_cast<size_t>(state.range(0))];
  pugi::xml_document doc;
  for (auto _ : state) {
    if (!ParsePugi(doc, input.bytes)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(WalkPugi(doc));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.bytes.size()));
  state.SetLabel(input.name);
}

void BM_Pugixml_ParseAndDecodeAll(benchmark::State& state) {
  const Input& input = Inputs()[static_cast<size_t>(state.range(0))];
  pugi::xml_document doc;
  for (auto _ : state) {
    if (!ParsePugi(doc, input.bytes)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(DecodePugi(doc));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.bytes.size()));
  state.SetLabel(input.name);
}

// ---------------------------------------------------------------------------
// Summary: pairs our rates with pugixml's and prints the ratio.

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Single runs, or the median and the best (least time) of repetitions.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "best") {
        const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        const size_t arg = std::stoul(name.substr(name.rfind('/') + 1));
        if (seconds > 0) best_[name] = static_cast<double>(Inputs()[arg].bytes.size()) / seconds;
        continue;
      }
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) rates_[name] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // Rows: (our variant, pugixml variant). "ReadAll" for us includes the
    // UTF-16 decode of every string; for pugixml it only touches them.
    // "ParseAndReadAll / Parse" is the strict row: ours with every string
    // decoded to UTF-16 against pugixml's parse alone.
    const std::pair<const char*, const char*> rows[] = {{"Parse", "Parse"},
                                                        {"ParseAndReadAll", "Parse"},
                                                        {"ParseAndReadAll", "ParseAndReadAll"},
                                                        {"ParseAndReadAll", "ParseAndDecodeAll"}};
    printf("\n%-34s %-34s %10s %10s %7s %10s %10s %7s\n", "input", "ours vs pugixml", "ours MB/s", "pugi MB/s",
           "ratio", "best ours", "best pugi", "ratio");
    for (const auto& [ours_variant, pugi_variant] : rows) {
      for (const auto& [name, ours] : rates_) {
        const std::string prefix = std::string("BM_Ours_") + ours_variant + "/";
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string arg = name.substr(prefix.size());
        const std::string pugi_name = std::string("BM_Pugixml_") + pugi_variant + "/" + arg;
        auto pugi = rates_.find(pugi_name);
        if (pugi == rates_.end()) continue;
        const Input& input = Inputs()[std::stoul(arg)];
        const std::string label = std::string(ours_variant) + " / " + pugi_variant;
        printf("%-34s %-34s %10.0f %10.0f %7.2f", input.name.c_str(), label.c_str(), ours / 1e6, pugi->second / 1e6,
               ours / pugi->second);
        auto best_ours = best_.find(name);
        auto best_pugi = best_.find(pugi_name);
        if (best_ours != best_.end() && best_pugi != best_.end()) {
          printf(" %10.0f %10.0f %7.2f", best_ours->second / 1e6, best_pugi->second / 1e6,
                 best_ours->second / best_pugi->second);
        }
        printf("\n");
      }
    }
  }

 private:
  std::map<std::string, double> rates_;  // median MB/s
  std::map<std::string, double> best_;   // MB/s of the fastest repetition
};

void* PugiAlloc(size_t size) { return CountedAlloc(size); }
void PugiFree(void* p) { CountedFree(p); }

// Peak bytes allocated while loading (and, for "read all", visiting) one input.
template <typename Fn>
long long PeakExtra(Fn&& fn) {
  const long long base = g_current.load();
  g_peak = base;
  fn();
  return g_peak.load() - base;
}

void PrintMemory() {
  // No pugixml document exists any more, so its allocator can be swapped.
  pugi::set_memory_management_functions(PugiAlloc, PugiFree);
  printf("\n%-34s %12s %14s %14s %14s\n", "input", "bytes", "ours parse", "ours read all", "pugixml parse");
  for (const Input& input : Inputs()) {
    const long long ours = PeakExtra([&] {
      ui::XmlDocument doc;
      ParseOurs(doc, input.bytes);
    });
    const long long ours_all = PeakExtra([&] {
      ui::XmlDocument doc;
      ParseOurs(doc, input.bytes);
      WalkOurs(doc);
    });
    const long long pugi = PeakExtra([&] {
      pugi::xml_document doc;
      ParsePugi(doc, input.bytes);
    });
    const double n = static_cast<double>(input.bytes.size());
    printf("%-34s %12zu %13.2fx %13.2fx %13.2fx\n", input.name.c_str(), input.bytes.size(), ours / n, ours_all / n,
           pugi / n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Keep freed memory in the process: otherwise every load of the large input
  // pays for fresh page faults (very costly on virtual machines), and the
  // figures would measure the kernel rather than the parsers.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // BENCH_DUMP=FILE writes the generated document, to look at it or feed it elsewhere.
  if (const char* dump = getenv("BENCH_DUMP")) std::ofstream(dump, std::ios::binary) << Inputs().back().bytes;
  const auto count = static_cast<int64_t>(Inputs().size());
  // The least time of the repetitions (an aggregate applies to counters too,
  // so the summary derives the rate from this time, not from the counter).
  auto best = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); };
  const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
      {"BM_Ours_Parse", BM_Ours_Parse},
      {"BM_Pugixml_Parse", BM_Pugixml_Parse},
      {"BM_Ours_ParseAndReadAll", BM_Ours_ParseAndReadAll},
      {"BM_Pugixml_ParseAndReadAll", BM_Pugixml_ParseAndReadAll},
      {"BM_Pugixml_ParseAndDecodeAll", BM_Pugixml_ParseAndDecodeAll}};
  for (int64_t i = 0; i < count; ++i) {
    for (const auto& [name, fn] : benchmarks) benchmark::RegisterBenchmark(name, fn)->Arg(i)->ComputeStatistics("best", best);
  }
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintMemory();
  benchmark::Shutdown();
  return 0;
}
