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

#include <filesystem>
#include <string>

#include "common.h"
#include "skin/lang_manager.h"
#include "base/string_util.h"
#include "ui/cairo/render_context_cairo.h"
#include "ui/control.h"
#include "ui/window.h"

namespace {

constexpr char kRenderUsage[] =
    "usage: morvane-skin render DOC --theme THEMEDIR --out FILE.png [--size W,H] [--lang FILE]";

int Finish(bool ok, const std::u16string& error, const std::string& out, int w, int h) {
  JsonWriter j;
  j.BeginObject();
  j.Key("ok");
  j.Bool(ok);
  if (ok) {
    j.Key("out");
    j.String(std::string_view(out));
    j.Key("size");
    WriteInts(j, {w, h});
  } else {
    j.Key("error");
    j.String(error);
  }
  j.EndObject();
  return PrintJson(j, ok ? 0 : 1);
}

}  // namespace

int RenderCommand(int argc, char** argv) {
  // argv[0] is "render".
  DocumentArgs args;
  if (!ReadDocumentArgs(argc, argv, /*accepts_out=*/true, args)) return PrintUsage(kRenderUsage);
  const char* out = args.out;

  const std::filesystem::path theme_dir = StartTheme(args.theme);
  std::error_code ec;
  std::filesystem::path lang_file =
      args.lang ? std::filesystem::absolute(args.lang, ec) : theme_dir / ".." / ".." / "lang" / "zh_CN" / "gdstrings.ini";
  if (std::filesystem::exists(lang_file, ec))
    ui::LangManager::GetInstance().LoadStringTable(base::UTF8ToUTF16(lang_file.string()));

  ui::SetDefaultTextMeasurer(std::make_unique<ui::PangoTextMeasurer>());
  DocumentWindow window(args.doc);
  std::u16string failure;
  if (!ArrangeDocumentWindow(window, args.size, failure)) return Finish(false, failure, out, 0, 0);
  ui::UiSize s = window.GetSize();
  if (!ui::RenderWindowToPng(window, out)) return Finish(false, u"cannot paint or write the PNG", out, 0, 0);
  return Finish(true, {}, out, s.cx, s.cy);
}
