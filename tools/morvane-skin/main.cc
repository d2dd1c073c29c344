// morvane-skin: checks and shows skin files for theme authors. Every command
// prints one JSON document (UTF-8) on standard output and exits 0 on success,
// 1 when its input cannot be read or parsed (the JSON is printed anyway), and
// 2 on a usage error.
//
//   morvane-skin parse FILE          the element tree, or the reader's error
//   morvane-skin lang FILE           the language table
//   morvane-skin global THEMEDIR     fonts, colours and classes of THEMEDIR/global.xml
//   morvane-skin value KIND VALUE    how an attribute value reads (int, pair, rect, bool, image, list)
//   morvane-skin tree DOC --theme THEMEDIR [--size W,H] [--lang FILE]
//                                    the laid-out control tree of a window document (tree_command.cc)
//   morvane-skin render DOC --theme THEMEDIR --out FILE.png [--size W,H]
//                                    the document painted into a PNG (render_command.cc)
//   morvane-skin reference           the elements and their attributes, as Markdown rather than
//                                    JSON (reference_command.cc)

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common.h"
#include "skin/global_manager.h"
#include "skin/lang_manager.h"
#include "base/string_util.h"
#include "skin/xml_document.h"

namespace {

constexpr char kUsage[] =
    "usage: morvane-skin parse FILE | lang FILE | global THEMEDIR | value int|pair|rect|bool|image|list VALUE";

int UsageError() { return PrintUsage(kUsage); }

std::u16string AbsolutePath(const char* arg) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(arg, ec);
  return base::UTF8ToUTF16(ec ? std::string(arg) : path.string());
}

void WriteAttributePairs(JsonWriter& w, const std::vector<std::pair<std::u16string, std::u16string>>& pairs) {
  w.BeginArray();
  for (const auto& [name, value] : pairs) {
    w.BeginArray();
    w.String(name);
    w.String(value);
    w.EndArray();
  }
  w.EndArray();
}

// Writes an element and its subtree without recursion, so that deeply nested
// documents cannot overflow the stack.
void WriteElement(JsonWriter& w, ui::XmlNode root) {
  std::vector<ui::XmlNode> open;  // elements whose "children" array is open
  ui::XmlNode node = root;
  for (;;) {
    w.BeginObject();
    w.Key("name");
    w.String(node.GetNameUtf8());
    w.Key("attrs");
    w.BeginArray();
    for (int i = 0; i < node.GetAttributeCount(); ++i) {
      w.BeginArray();
      w.String(node.GetAttributeNameUtf8(i));
      w.String(node.GetAttributeValueUtf8(i));
      w.EndArray();
    }
    w.EndArray();
    w.Key("text");
    w.String(node.GetValueUtf8());
    w.Key("children");
    w.BeginArray();
    if (node.GetChild().IsValid()) {
      open.push_back(node);
      node = node.GetChild();
      continue;
    }
    // Close finished elements until one has a next sibling.
    w.EndArray();
    w.EndObject();
    while (!(node == root) && !node.GetSibling().IsValid()) {
      node = open.back();
      open.pop_back();
      w.EndArray();
      w.EndObject();
    }
    if (node == root) return;
    node = node.GetSibling();
  }
}

int Parse(const char* file) {
  ui::XmlDocument doc;
  JsonWriter w;
  w.BeginObject();
  if (!doc.LoadFromFile(AbsolutePath(file))) {
    w.Key("ok");
    w.Bool(false);
    w.Key("error");
    w.String(doc.GetLastErrorMessage());
    w.Key("location");
    w.String(doc.GetLastErrorLocation());
    w.EndObject();
    return PrintJson(w, 1);
  }
  w.Key("ok");
  w.Bool(true);
  w.Key("root");
  if (doc.GetRoot().IsValid()) {
    WriteElement(w, doc.GetRoot());
  } else {
    w.Null();  // a document of white space and comments only
  }
  w.EndObject();
  return PrintJson(w, 0);
}

int Lang(const char* file) {
  auto& lang = ui::LangManager::GetInstance();
  const bool read = lang.LoadStringTable(AbsolutePath(file));
  JsonWriter w;
  w.BeginObject();
  w.Key("strings");
  w.BeginObject();
  for (const auto& entry : lang.GetStrings()) {
    w.Key(entry.first);
    w.String(lang.GetStringViaID(entry.first));
  }
  w.EndObject();
  w.EndObject();
  if (!read) fprintf(stderr, "morvane-skin: cannot read %s\n", file);
  return PrintJson(w, read ? 0 : 1);
}

int Global(const char* theme_directory) {
  ui::GlobalManager::SetResourcePath(AbsolutePath(theme_directory));
  ui::XmlDocument doc;
  const bool read = doc.LoadFromFile(u"global.xml");
  if (read) {
    ui::GlobalManager::LoadGlobalResource(doc.GetRoot());
  } else {
    fprintf(stderr, "morvane-skin: global.xml: %s %s\n", base::UTF16ToUTF8(doc.GetLastErrorMessage()).c_str(),
            base::UTF16ToUTF8(doc.GetLastErrorLocation()).c_str());
  }
  JsonWriter w;
  w.BeginObject();
  w.Key("fonts");
  w.BeginArray();
  for (const ui::FontInfo& font : ui::GlobalManager::GetFonts()) {
    w.BeginObject();
    w.Key("id");
    w.String(font.id);
    w.Key("name");
    w.String(font.face_name);
    w.Key("size");
    w.Int(font.size);
    w.Key("bold");
    w.Bool(font.bold);
    w.Key("underline");
    w.Bool(font.underline);
    w.Key("italic");
    w.Bool(font.italic);
    w.EndObject();
  }
  w.EndArray();
  w.Key("default_font");
  w.String(ui::GlobalManager::GetDefaultFontId());
  w.Key("colors");
  w.BeginObject();
  for (const auto& [name, argb] : ui::GlobalManager::GetTextColors()) {
    char hex[16];
    snprintf(hex, sizeof(hex), "#%08" PRIX32, argb);
    w.Key(name);
    w.String(std::string_view(hex));
  }
  w.EndObject();
  w.Key("classes");
  w.BeginObject();
  for (const auto& [name, list] : ui::GlobalManager::GetClasses()) {
    w.Key(name);
    w.String(list);
  }
  w.EndObject();
  w.Key("default_text_color");
  w.String(ui::GlobalManager::GetDefaultTextColor());
  w.Key("disabled_text_color");
  w.String(ui::GlobalManager::GetDefaultDisabledTextColor());
  w.EndObject();
  return PrintJson(w, read ? 0 : 1);
}

int Value(const char* kind, const char* utf8) {
  const std::u16string value = base::UTF8ToUTF16(utf8);
  JsonWriter w;
  w.BeginObject();
  if (strcmp(kind, "int") == 0) {
    w.Key("int");
    w.Int(ui::StringToInt(value));
  } else if (strcmp(kind, "pair") == 0) {
    const ui::IntPair p = ui::ReadPair(value);
    w.Key("pair");
    WriteInts(w, {p.x, p.y});
  } else if (strcmp(kind, "rect") == 0) {
    w.Key("rect");
    WriteRect(w, ui::ReadRect(value));
  } else if (strcmp(kind, "bool") == 0) {
    w.Key("bool");
    w.Bool(ui::ReadBool(value));
  } else if (strcmp(kind, "image") == 0) {
    ui::ImageAttribute a;
    a.SetImageString(value);
    w.Key("image");
    WriteImage(w, a);
  } else if (strcmp(kind, "list") == 0) {
    w.Key("list");
    WriteAttributePairs(w, ui::ParseAttributeList(value));
  } else {
    return UsageError();
  }
  w.EndObject();
  return PrintJson(w, 0);
}

}  // namespace

int TreeCommand(int argc, char** argv);  // tree_command.cc
int RenderCommand(int argc, char** argv);  // render_command.cc
int ReferenceCommand(int argc, char** argv);  // reference_command.cc

int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], "tree") == 0) return TreeCommand(argc - 1, argv + 1);
  if (argc >= 2 && strcmp(argv[1], "render") == 0) return RenderCommand(argc - 1, argv + 1);
  if (argc >= 2 && strcmp(argv[1], "reference") == 0) return ReferenceCommand(argc - 1, argv + 1);
  if (argc == 3 && strcmp(argv[1], "parse") == 0) return Parse(argv[2]);
  if (argc == 3 && strcmp(argv[1], "lang") == 0) return Lang(argv[2]);
  if (argc == 3 && strcmp(argv[1], "global") == 0) return Global(argv[2]);
  if (argc == 4 && strcmp(argv[1], "value") == 0) return Value(argv[2], argv[3]);
  return UsageError();
}
