// morvane-skin tree DOC --theme THEMEDIR [--size W,H] [--lang FILE]
//
// Builds a headless window from the window document DOC (relative to
// THEMEDIR; its folder is the window's skin folder), lays it out in a client
// area of W,H (default: the document's own size) and prints the window's
// settings and the control tree with every attribute each control's kind
// reads, as the control now holds it. Exits 1 with {"ok":false,"error":...}
// when the document cannot be read, 2 on a usage error.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "json_writer.h"
#include "skin/global_manager.h"
#include "skin/lang_manager.h"
#include "skin/utf.h"
#include "ui/attribute_sink.h"
#include "ui/box.h"
#include "ui/combo.h"
#include "ui/list_box.h"
#include "ui/text_measurer.h"
#include "ui/window.h"

namespace {

constexpr char kTreeUsage[] = "usage: morvane-skin tree DOC --theme THEMEDIR [--size W,H] [--lang FILE]";

void WriteInts(JsonWriter& w, std::initializer_list<int> values) {
  w.BeginArray();
  for (int v : values) w.Int(v);
  w.EndArray();
}

void WriteRect(JsonWriter& w, const ui::UiRect& r) { WriteInts(w, {r.left, r.top, r.right, r.bottom}); }
void WriteRect(JsonWriter& w, const ui::IntRect& r) { WriteInts(w, {r.left, r.top, r.right, r.bottom}); }

// The same shape as "morvane-skin value image".
void WriteImage(JsonWriter& w, const ui::ImageAttribute& a) {
  w.BeginObject();
  w.Key("file");
  w.String(a.file_name);
  w.Key("dest");
  WriteRect(w, a.dest);
  w.Key("source");
  WriteRect(w, a.source);
  w.Key("corner");
  WriteRect(w, a.corner);
  w.Key("fade");
  w.Int(a.fade);
  w.Key("xtiled");
  w.Bool(a.xtiled);
  w.Key("ytiled");
  w.Bool(a.ytiled);
  w.Key("playcount");
  w.Int(a.play_count);
  w.EndObject();
}

class JsonSink : public ui::AttributeSink {
 public:
  explicit JsonSink(JsonWriter& w) : w_(w) {}
  void Int(std::u16string_view n, int v) override {
    w_.Key(n);
    w_.Int(v);
  }
  void Length(std::u16string_view n, int v) override {
    w_.Key(n);
    if (v == ui::kLengthStretch) w_.String(std::string_view("stretch"));
    else if (v == ui::kLengthAuto) w_.String(std::string_view("auto"));
    else w_.Int(v);
  }
  void Double(std::u16string_view n, double v) override {
    w_.Key(n);
    w_.Int(std::isfinite(v) ? std::llround(v) : 0);
  }
  void Bool(std::u16string_view n, bool v) override {
    w_.Key(n);
    w_.Bool(v);
  }
  void Text(std::u16string_view n, const std::u16string& v) override {
    w_.Key(n);
    w_.String(v);
  }
  void Pair(std::u16string_view n, int a, int b) override {
    w_.Key(n);
    WriteInts(w_, {a, b});
  }
  void Rect(std::u16string_view n, const ui::UiRect& r) override {
    w_.Key(n);
    WriteRect(w_, r);
  }
  void Image(std::u16string_view n, const ui::Image& v) override {
    w_.Key(n);
    WriteImage(w_, v.GetAttribute());
  }

 private:
  JsonWriter& w_;
};

// The window of the document, with "CefControl" made a plain control so that
// the browser control's place and attributes show.
class TreeWindow : public ui::Window {
 public:
  TreeWindow(std::u16string folder, std::u16string file) : folder_(std::move(folder)), file_(std::move(file)) {}
  std::u16string GetSkinFolder() override { return folder_; }
  std::u16string GetSkinFile() override { return file_; }
  ui::Control* CreateControl(const std::u16string& name) override {
    return name == u"CefControl" ? new ui::Control : nullptr;
  }

 private:
  std::u16string folder_;
  std::u16string file_;
};

// Element nesting is bounded by the document reader, so recursion is safe here.
void WriteControl(JsonWriter& w, const ui::Control& c) {
  w.BeginObject();
  w.Key("kind");
  w.String(c.GetElementName());
  w.Key("name");
  w.String(c.GetName());
  w.Key("rect");
  WriteRect(w, c.GetPos());
  w.Key("attrs");
  w.BeginObject();
  JsonSink sink(w);
  c.WriteAttributes(sink);
  w.EndObject();
  w.Key("children");
  w.BeginArray();
  if (const auto* combo = dynamic_cast<const ui::Combo*>(&c)) WriteControl(w, *combo->GetListBox());
  if (c.IsContainer())
    for (const ui::Control* child : static_cast<const ui::Box&>(c).GetItems()) WriteControl(w, *child);
  if (const auto* scrollable = dynamic_cast<const ui::ScrollableBox*>(&c)) {
    if (scrollable->GetVerticalScrollBar()) WriteControl(w, *scrollable->GetVerticalScrollBar());
    if (scrollable->GetHorizontalScrollBar()) WriteControl(w, *scrollable->GetHorizontalScrollBar());
  }
  w.EndArray();
  w.EndObject();
}

int PrintJson(const JsonWriter& w, int code) {
  fwrite(w.str().data(), 1, w.str().size(), stdout);
  fputc('\n', stdout);
  return code;
}

int TreeUsage() {
  JsonWriter w;
  w.BeginObject();
  w.Key("error");
  w.String(std::string_view(kTreeUsage));
  w.EndObject();
  PrintJson(w, 2);
  fprintf(stderr, "%s\n", kTreeUsage);
  return 2;
}

}  // namespace

int TreeCommand(int argc, char** argv) {
  // argv[0] is "tree".
  const char* doc = nullptr;
  const char* theme = nullptr;
  const char* lang = nullptr;
  const char* size = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--theme") == 0 && i + 1 < argc) theme = argv[++i];
    else if (strcmp(argv[i], "--lang") == 0 && i + 1 < argc) lang = argv[++i];
    else if (strcmp(argv[i], "--size") == 0 && i + 1 < argc) size = argv[++i];
    else if (!doc && argv[i][0] != '-') doc = argv[i];
    else return TreeUsage();
  }
  if (!doc || !theme) return TreeUsage();

  std::error_code ec;
  std::filesystem::path theme_dir = std::filesystem::absolute(theme, ec);
  ui::GlobalManager::SetResourcePath(ui::Utf8ToUtf16(theme_dir.string()));
  ui::GlobalManager::LoadGlobalResource(u"global.xml");
  if (lang) ui::LangManager::GetInstance().LoadStringTable(ui::Utf8ToUtf16(std::filesystem::absolute(lang, ec).string()));

  // The document's folder is the window's skin folder.
  std::string doc_path(doc);
  for (char& ch : doc_path)
    if (ch == '\\') ch = '/';
  size_t slash = doc_path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : doc_path.substr(0, slash);
  std::string file = slash == std::string::npos ? doc_path : doc_path.substr(slash + 1);

  std::u16string failure;
  ui::SetSkinMessageHandler([&failure](const std::u16string& text, const std::u16string&) { failure = text; });
  TreeWindow window(ui::Utf8ToUtf16(folder), ui::Utf8ToUtf16(file));
  window.SetTextMeasurer(std::make_unique<ui::FixedTextMeasurer>());
  if (!window.CreateFromDocument()) {
    JsonWriter w;
    w.BeginObject();
    w.Key("ok");
    w.Bool(false);
    w.Key("error");
    w.String(failure);
    w.EndObject();
    return PrintJson(w, 1);
  }
  if (size) {
    ui::IntPair p = ui::ReadPair(ui::Utf8ToUtf16(size));
    window.Resize(p.x, p.y);
  }
  window.ArrangeRoot();

  JsonWriter w;
  w.BeginObject();
  w.Key("window");
  w.BeginObject();
  w.Key("size");
  WriteInts(w, {window.GetSize().cx, window.GetSize().cy});
  w.Key("caption");
  WriteRect(w, window.GetCaptionRect());
  w.Key("sizebox");
  WriteRect(w, window.GetSizeBox());
  w.Key("shadowattached");
  w.Bool(window.IsShadowAttached());
  w.Key("shadowcorner");
  WriteRect(w, window.GetShadowCorner());
  w.Key("roundcorner");
  WriteInts(w, {window.GetRoundCorner().cx, window.GetRoundCorner().cy});
  w.Key("mininfo");
  WriteInts(w, {window.GetMinInfo().cx, window.GetMinInfo().cy});
  w.Key("maxinfo");
  WriteInts(w, {window.GetMaxInfo().cx, window.GetMaxInfo().cy});
  w.Key("title");
  w.String(window.GetTitle());
  w.EndObject();
  w.Key("root");
  WriteControl(w, *window.GetRoot());
  w.EndObject();
  return PrintJson(w, 0);
}
