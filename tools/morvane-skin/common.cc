/*
 * Carries a command from its arguments to a laid-out window and its JSON output. ReadDocumentArgs
 * checks the command line, StartTheme sets the global resource path, and ArrangeDocumentWindow
 * then builds the window whose folder and file DocumentWindow took from the document path. The
 * Write functions append to the caller's JsonWriter, and PrintJson passes the exit code through so
 * that a command can end by returning it.
 */
#include "common.h"

#include <cstdio>
#include <cstring>

#include "skin/global_manager.h"
#include "base/string_util.h"
#include "ui/control.h"

int PrintJson(const JsonWriter& w, int code) {
  fwrite(w.str().data(), 1, w.str().size(), stdout);
  fputc('\n', stdout);
  return code;
}

int PrintUsage(const char* usage) {
  JsonWriter w;
  w.BeginObject();
  w.Key("error");
  w.String(std::string_view(usage));
  w.EndObject();
  PrintJson(w, 2);
  fprintf(stderr, "%s\n", usage);
  return 2;
}

void WriteInts(JsonWriter& w, std::initializer_list<int> values) {
  w.BeginArray();
  for (int v : values) w.Int(v);
  w.EndArray();
}

void WriteRect(JsonWriter& w, const ui::IntRect& r) { WriteInts(w, {r.left, r.top, r.right, r.bottom}); }
void WriteRect(JsonWriter& w, const ui::UiRect& r) { WriteInts(w, {r.left, r.top, r.right, r.bottom}); }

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

bool ReadDocumentArgs(int argc, char** argv, bool accepts_out, DocumentArgs& args) {
  for (int i = 1; i < argc; ++i) {
    // An option without its value, such as a final "--theme", falls through to the last branch and
    // fails, as does a second DOC. A repeated option keeps its last value.
    if (strcmp(argv[i], "--theme") == 0 && i + 1 < argc) args.theme = argv[++i];
    else if (accepts_out && strcmp(argv[i], "--out") == 0 && i + 1 < argc) args.out = argv[++i];
    else if (strcmp(argv[i], "--size") == 0 && i + 1 < argc) args.size = argv[++i];
    else if (strcmp(argv[i], "--lang") == 0 && i + 1 < argc) args.lang = argv[++i];
    else if (!args.doc && argv[i][0] != '-') args.doc = argv[i];
    else return false;
  }
  return args.doc && args.theme && (!accepts_out || args.out);
}

std::filesystem::path StartTheme(const char* theme) {
  std::error_code ec;
  std::filesystem::path theme_dir = std::filesystem::absolute(theme, ec);
  // Has to come before the load, which names global.xml without a folder.
  ui::GlobalManager::SetResourcePath(base::UTF8ToUTF16(theme_dir.string()));
  ui::GlobalManager::LoadGlobalResource(u"global.xml");
  return theme_dir;
}

DocumentWindow::DocumentWindow(std::string_view doc) {
  std::string doc_path(doc);
  // Either slash works: "login\main.xml" gives the folder "login" and the file "main.xml". A bare
  // "main.xml" gives an empty folder.
  for (char& ch : doc_path)
    if (ch == '\\') ch = '/';
  const size_t slash = doc_path.rfind('/');
  folder_ = base::UTF8ToUTF16(slash == std::string::npos ? std::string() : doc_path.substr(0, slash));
  file_ = base::UTF8ToUTF16(slash == std::string::npos ? doc_path : doc_path.substr(slash + 1));
}

ui::Control* DocumentWindow::CreateControl(const std::u16string& name) {
  return name == u"CefControl" ? new ui::Control : nullptr;
}

bool ArrangeDocumentWindow(DocumentWindow& window, const char* size, std::u16string& failure) {
  // Installed before the window is built so that its messages are caught; a later message
  // overwrites an earlier one. The handler refers to the caller's string and is not removed here,
  // so that string must outlive any further messages.
  ui::SetSkinMessageHandler([&failure](const std::u16string& text, const std::u16string&) { failure = text; });
  if (!window.CreateFromDocument()) return false;
  // The size has to be in place before ArrangeRoot lays out the controls.
  if (size) {
    const ui::IntPair p = ui::ReadPair(base::UTF8ToUTF16(size));
    window.Resize(p.x, p.y);
  }
  window.ArrangeRoot();
  return true;
}
