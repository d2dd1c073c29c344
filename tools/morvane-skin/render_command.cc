// morvane-skin render DOC --theme THEMEDIR --out FILE.png [--size W,H] [--lang FILE]
//
// Paints the window document DOC (relative to THEMEDIR; its folder is the
// window's skin folder) into a PNG exactly as a kit window paints it, without
// a display: skin authors preview a document with it, and the window tests
// compare it with a screenshot of the real window. The window has the
// document's size unless --size gives another. Language strings come from
// --lang, else from THEMEDIR/../../lang/zh_CN/gdstrings.ini when it exists.
// "CefControl" elements show as empty controls. Prints one JSON line;
// exits 1 when the document cannot be read or the PNG cannot be written,
// 2 on a usage error.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "json_writer.h"
#include "skin/global_manager.h"
#include "skin/lang_manager.h"
#include "skin/utf.h"
#include "skin/value_syntax.h"
#include "ui/control.h"
#include "ui/render_context_cairo.h"
#include "ui/window.h"

namespace {

constexpr char kRenderUsage[] =
    "usage: morvane-skin render DOC --theme THEMEDIR --out FILE.png [--size W,H] [--lang FILE]";

class RenderWindow : public ui::Window {
 public:
  RenderWindow(std::u16string folder, std::u16string file) : folder_(std::move(folder)), file_(std::move(file)) {}
  std::u16string GetSkinFolder() override { return folder_; }
  std::u16string GetSkinFile() override { return file_; }
  ui::Control* CreateControl(const std::u16string& name) override {
    return name == u"CefControl" ? new ui::Control : nullptr;
  }

 private:
  std::u16string folder_;
  std::u16string file_;
};

int Finish(bool ok, const std::u16string& error, const std::string& out, int w, int h) {
  JsonWriter j;
  j.BeginObject();
  j.Key("ok");
  j.Bool(ok);
  if (ok) {
    j.Key("out");
    j.String(std::string_view(out));
    j.Key("size");
    j.BeginArray();
    j.Int(w);
    j.Int(h);
    j.EndArray();
  } else {
    j.Key("error");
    j.String(error);
  }
  j.EndObject();
  fwrite(j.str().data(), 1, j.str().size(), stdout);
  fputc('\n', stdout);
  return ok ? 0 : 1;
}

int RenderUsage() {
  fprintf(stdout, "{\"error\":\"%s\"}\n", kRenderUsage);
  fprintf(stderr, "%s\n", kRenderUsage);
  return 2;
}

}  // namespace

int RenderCommand(int argc, char** argv) {
  // argv[0] is "render".
  const char* doc = nullptr;
  const char* theme = nullptr;
  const char* out = nullptr;
  const char* size = nullptr;
  const char* lang = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--theme") == 0 && i + 1 < argc) theme = argv[++i];
    else if (strcmp(argv[i], "--out") == 0 && i + 1 < argc) out = argv[++i];
    else if (strcmp(argv[i], "--size") == 0 && i + 1 < argc) size = argv[++i];
    else if (strcmp(argv[i], "--lang") == 0 && i + 1 < argc) lang = argv[++i];
    else if (!doc && argv[i][0] != '-') doc = argv[i];
    else return RenderUsage();
  }
  if (!doc || !theme || !out) return RenderUsage();

  std::error_code ec;
  std::filesystem::path theme_dir = std::filesystem::absolute(theme, ec);
  ui::GlobalManager::SetResourcePath(ui::Utf8ToUtf16(theme_dir.string()) + u"/");
  ui::GlobalManager::LoadGlobalResource(u"global.xml");
  std::filesystem::path lang_file =
      lang ? std::filesystem::absolute(lang, ec) : theme_dir / ".." / ".." / "lang" / "zh_CN" / "gdstrings.ini";
  if (std::filesystem::exists(lang_file, ec))
    ui::LangManager::GetInstance().LoadStringTable(ui::Utf8ToUtf16(lang_file.string()));

  std::string doc_path(doc);
  for (char& ch : doc_path)
    if (ch == '\\') ch = '/';
  size_t slash = doc_path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : doc_path.substr(0, slash);
  std::string file = slash == std::string::npos ? doc_path : doc_path.substr(slash + 1);

  std::u16string failure;
  ui::SetSkinMessageHandler([&failure](const std::u16string& text, const std::u16string&) { failure = text; });
  ui::SetDefaultTextMeasurer(std::make_unique<ui::PangoTextMeasurer>());
  RenderWindow window(ui::Utf8ToUtf16(folder), ui::Utf8ToUtf16(file));
  if (!window.CreateFromDocument()) return Finish(false, failure, out, 0, 0);
  if (size) {
    ui::IntPair p = ui::ReadPair(ui::Utf8ToUtf16(size));
    window.Resize(p.x, p.y);
  }
  window.ArrangeRoot();
  ui::UiSize s = window.GetSize();
  if (!ui::RenderWindowToPng(window, out)) return Finish(false, u"cannot paint or write the PNG", out, 0, 0);
  return Finish(true, {}, out, s.cx, s.cy);
}
