#pragma once
// What the commands of morvane-skin share: printing the JSON document, the
// usage error, the JSON shapes of rectangles and images, and the headless
// window built from a window document (DOC --theme THEMEDIR ...).
//
//   DocumentArgs args;
//   if (!ReadDocumentArgs(argc, argv, /*accepts_out=*/false, args)) return PrintUsage(kUsage);
//   StartTheme(args.theme);
//   DocumentWindow window(args.doc);
//   std::u16string failure;
//   if (!ArrangeDocumentWindow(window, args.size, failure)) ...

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "json_writer.h"
#include "skin/image.h"
#include "skin/value_syntax.h"
#include "ui/geometry.h"
#include "ui/window.h"

// Prints the document and a newline on standard output; returns code.
int PrintJson(const JsonWriter& w, int code);
// Prints {"error":usage} on standard output and usage on standard error; returns 2.
int PrintUsage(const char* usage);

void WriteInts(JsonWriter& w, std::initializer_list<int> values);
void WriteRect(JsonWriter& w, const ui::IntRect& r);
void WriteRect(JsonWriter& w, const ui::UiRect& r);
// The shape "morvane-skin value image" prints.
void WriteImage(JsonWriter& w, const ui::ImageAttribute& a);

// The arguments of a command that builds a window: the document and --theme
// are required, the rest stay null when not given.
struct DocumentArgs {
  const char* doc = nullptr;
  const char* theme = nullptr;
  const char* lang = nullptr;
  const char* size = nullptr;
  const char* out = nullptr;
};
// Reads argv[1..argc) (argv[0] is the command's name): DOC, --theme THEMEDIR,
// --size W,H, --lang FILE and, when accepts_out, --out FILE. False on anything
// else, on a missing DOC or --theme, and on a missing --out when accepts_out.
bool ReadDocumentArgs(int argc, char** argv, bool accepts_out, DocumentArgs& args);

// Makes THEMEDIR (made absolute) the resource path and loads its global.xml;
// returns the absolute THEMEDIR.
std::filesystem::path StartTheme(const char* theme);

// The window of a document path relative to the theme: the document's folder
// is the skin folder. "CefControl" is made a plain control so that the browser
// control's place and attributes show.
class DocumentWindow : public ui::Window {
 public:
  explicit DocumentWindow(std::string_view doc);
  std::u16string GetSkinFolder() override { return folder_; }
  std::u16string GetSkinFile() override { return file_; }
  ui::Control* CreateControl(const std::u16string& name) override;

 private:
  std::u16string folder_;
  std::u16string file_;
};

// Builds the window from its document and lays it out in a client area of
// size ("W,H"), or of the document's own size when size is null. On failure,
// failure holds the message the window reported.
bool ArrangeDocumentWindow(DocumentWindow& window, const char* size, std::u16string& failure);
