// morvane-skin tree DOC --theme THEMEDIR [--size W,H] [--lang FILE]
//
// Builds a headless window from the window document DOC (relative to
// THEMEDIR; its folder is the window's skin folder), lays it out in a client
// area of W,H (default: the document's own size) and prints the window's
// settings and the control tree with every attribute each control's kind
// reads, as the control now holds it. Exits 1 with {"ok":false,"error":...}
// when the document cannot be read, 2 on a usage error.

#include <cmath>
#include <filesystem>
#include <string>

#include "common.h"
#include "skin/lang_manager.h"
#include "base/string_util.h"
#include "ui/attribute_sink.h"
#include "ui/box.h"
#include "ui/controls/combo.h"
#include "ui/controls/list_box.h"
#include "ui/text_measurer.h"
#include "ui/window.h"

namespace {

constexpr char kTreeUsage[] = "usage: morvane-skin tree DOC --theme THEMEDIR [--size W,H] [--lang FILE]";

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

}  // namespace

int TreeCommand(int argc, char** argv) {
  // argv[0] is "tree".
  DocumentArgs args;
  if (!ReadDocumentArgs(argc, argv, /*accepts_out=*/false, args)) return PrintUsage(kTreeUsage);

  StartTheme(args.theme);
  std::error_code ec;
  if (args.lang)
    ui::LangManager::GetInstance().LoadStringTable(base::UTF8ToUTF16(std::filesystem::absolute(args.lang, ec).string()));

  DocumentWindow window(args.doc);
  window.SetTextMeasurer(std::make_unique<ui::FixedTextMeasurer>());
  std::u16string failure;
  if (!ArrangeDocumentWindow(window, args.size, failure)) {
    JsonWriter w;
    w.BeginObject();
    w.Key("ok");
    w.Bool(false);
    w.Key("error");
    w.String(failure);
    w.EndObject();
    return PrintJson(w, 1);
  }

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
