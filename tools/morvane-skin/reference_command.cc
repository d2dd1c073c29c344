// morvane-skin reference
//
// Prints the skin author's reference as Markdown: every element name the kit
// makes controls for, the attribute tables it reads (most specific first) and
// the defaults a new element of that name holds where they differ from its
// tables', then every table with each attribute's value syntax, default and
// meaning. It comes from the kinds' attribute tables themselves: each element
// is made and asked to write its attributes to a sink that also wants the
// tables. No theme is loaded, so the output depends on the code alone;
// docs/skin-reference.md holds it, and a test keeps the two equal.

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/string_util.h"
#include "skin/image.h"
#include "ui/attribute_table.h"
#include "ui/control.h"
#include "ui/window_builder.h"

namespace {

// A kind's table as the reference shows it.
struct KindTable {
  std::u16string name;
  std::vector<ui::AttributeDoc> rows;
};

// Records the kinds' tables in the order the control writes them, and every
// value as attribute text.
class ReferenceSink : public ui::AttributeTextSink {
 public:
  void Put(std::u16string_view n, std::string v) override { values[std::u16string(n)] = std::move(v); }
  bool WantsKinds() const override { return true; }
  void Kind(std::u16string_view kind, std::span<const ui::AttributeDoc> rows) override {
    kinds.push_back({std::u16string(kind), std::vector<ui::AttributeDoc>(rows.begin(), rows.end())});
  }

  std::vector<KindTable> kinds;
  std::map<std::u16string, std::string> values;
};


// Text for a table cell: a "|" would end the cell.
std::string Cell(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

std::string Cell(std::u16string_view s) { return Cell(base::UTF16ToUTF8(s)); }

std::string Code(std::u16string_view s) { return s.empty() ? std::string() : "`" + Cell(s) + "`"; }

// GitHub's heading anchor of a kind's name.
std::string Anchor(const std::u16string& kind) {
  std::string a;
  for (char c : base::UTF16ToUTF8(kind)) a += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return a;
}

std::string KindLink(const std::u16string& kind) {
  return std::string("[").append(base::UTF16ToUTF8(kind)).append("](#").append(Anchor(kind)).append(")");
}

}  // namespace

int ReferenceCommand(int argc, char**) {
  if (argc != 1) {
    fprintf(stderr, "usage: morvane-skin reference\n");
    return 2;
  }
  struct Element {
    std::u16string name;
    std::vector<std::u16string> kinds;  // most specific first
    std::vector<std::string> own_defaults;
  };
  std::vector<Element> elements;
  std::vector<KindTable> kinds;  // in the order first met
  std::map<std::u16string, std::vector<std::u16string>> users;
  for (const std::u16string& name : ui::WindowBuilder::GetKitControlNames()) {
    std::unique_ptr<ui::Control> control(ui::WindowBuilder::CreateKitControl(name));
    if (!control) continue;
    ReferenceSink sink;
    control->WriteAttributes(sink);
    Element e{name, {}, {}};
    for (auto it = sink.kinds.rbegin(); it != sink.kinds.rend(); ++it) e.kinds.push_back(it->name);
    for (const KindTable& k : sink.kinds) {
      bool known = false;
      for (const KindTable& seen : kinds) known = known || seen.name == k.name;
      if (!known) kinds.push_back(k);
      users[k.name].push_back(name);
      for (const ui::AttributeDoc& row : k.rows) {
        auto v = sink.values.find(std::u16string(row.name));
        if (v != sink.values.end() && v->second != base::UTF16ToUTF8(row.default_value))
          e.own_defaults.push_back(
              std::string("`").append(Cell(row.name)).append("=\"").append(Cell(v->second)).append("\"`"));
      }
    }
    elements.push_back(std::move(e));
  }

  std::string out;
  out += "# Skin element reference\n\n";
  out +=
      "The control elements of a window document and the attributes they read. This file is made by\n"
      "`morvane-skin reference` from the kit's attribute tables; after changing a table, regenerate it with\n"
      "`build/dist/morvane-skin reference > docs/skin-reference.md` (a unit test compares the two).\n\n";
  out +=
      "An element reads the attributes of each table listed for it, the most specific first; a name none\n"
      "of them knows is ignored. Attributes apply in document order, so a later one overrides an earlier\n"
      "one and a `class` applies its classes' lists where it stands. Value syntax: `bool` is `true` or\n"
      "`false`; `int` a decimal number; `length` an `int`, `stretch` or `auto`; `int,int` and `rect`\n"
      "(`left,top,right,bottom`) comma-separated numbers; `colour` a name of the theme's colour table;\n"
      "`image` an image string (a file, or `file='...'` with `source`, `corner`, `fade` and the rest);\n"
      "`attribute list` a list of `name=\"value\"` pairs; a list of words (`a|b`) takes one of them.\n\n";
  out +=
      "`CefControl`, the browser control, is made by the client's windows (not by the kit, so not by\n"
      "this tool): it reads the attributes of [Control](#control) only.\n\n";
  out +=
      "An image may have a high-resolution twin: `NAME@2x.png` beside `NAME.png` (any extension). On a\n"
      "screen of scale 2 (`GDK_SCALE=2`) the twin is painted in the image's place at the image's size,\n"
      "so its pixels meet the screen's one for one; `source`, `corner`, `dest` and tiling keep the\n"
      "image's own coordinates, doubled for the twin. A twin is used only when it is exactly twice the\n"
      "width and height of the image (and has as many frames); otherwise a line on standard error names\n"
      "it and the image is painted scaled up. The default theme's art comes with twins\n"
      "(`scripts/gen-skin-art.py` draws both sizes). Text sizes (`Font size`) are pixels at 96 dpi; with\n"
      "a larger desktop text scale (`Xft.dpi`, `GDK_DPI_SCALE`) the skin's text grows with it, as GTK's\n"
      "own labels do, while the layout's sizes stay as written.\n\n";
  out += "## Elements\n\n";
  out += "| element | attribute tables | defaults of its own |\n|---|---|---|\n";
  for (const Element& e : elements) {
    out += "| `" + base::UTF16ToUTF8(e.name) + "` | ";
    for (size_t i = 0; i < e.kinds.size(); ++i) out.append(i ? ", " : "").append(KindLink(e.kinds[i]));
    out += " | ";
    for (size_t i = 0; i < e.own_defaults.size(); ++i) out += (i ? ", " : "") + e.own_defaults[i];
    out += " |\n";
  }
  out += "\n## Attribute tables\n";
  for (const KindTable& k : kinds) {
    out += "\n### " + base::UTF16ToUTF8(k.name) + "\n\n";
    out += "Read by: ";
    const std::vector<std::u16string>& by = users[k.name];
    for (size_t i = 0; i < by.size(); ++i) out += (i ? ", " : "") + std::string("`") + base::UTF16ToUTF8(by[i]) + "`";
    out += ".\n\n| attribute | value | default | meaning |\n|---|---|---|---|\n";
    for (const ui::AttributeDoc& row : k.rows)
      out += "| `" + Cell(row.name) + "` | " + Cell(row.syntax) + " | " + Code(row.default_value) + " | " + Cell(row.doc) +
             " |\n";
  }
  fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
