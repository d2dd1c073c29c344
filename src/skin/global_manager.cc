/*
 * Reads a theme's XML into one process-wide set of tables and answers look-ups from them. Startup
 * empties the state, fixes the theme directory, loads the XML and then the language strings. Each
 * recognised child element goes through a small reader that checks it and hands it to the matching
 * Add method. Repeated names differ by table: fonts keep the first entry, while colours and
 * classes take the last.
 */
#include "skin/global_manager.h"

#include "skin/lang_manager.h"
#include "base/string_util.h"
#include "skin/xml_document.h"

namespace ui {

namespace {

struct GlobalState {
  std::u16string theme_directory;
  std::vector<FontInfo> fonts;
  std::u16string default_font_id;
  std::map<std::u16string, uint32_t, std::less<>> colors;
  ClassTable classes;
  std::u16string default_text_color = GlobalManager::kDefaultTextColor;
  std::u16string default_disabled_text_color = GlobalManager::kDefaultDisabledTextColor;
};

// The state is allocated on first use and deliberately never deleted, so no destructor runs at
// exit and late callers still find it. Access takes no lock.
GlobalState& State() {
  static GlobalState* state = new GlobalState;
  return *state;
}

// For example, "res\themes" becomes "res/themes/". An empty path becomes "/".
std::u16string WithTrailingSeparator(std::u16string path) {
  for (char16_t& c : path) {
    if (c == u'\\') c = u'/';
  }
  if (path.empty() || path.back() != u'/') path += u'/';
  return path;
}

void ReadFont(const XmlNode& node) {
  FontInfo font;
  bool is_default = false;
  bool has_id = false;
  for (int i = 0; i < node.GetAttributeCount(); ++i) {
    const std::string_view name = node.GetAttributeNameUtf8(i);
    const std::u16string value = node.GetAttributeValue(i);
    if (name == "id") {
      font.id = value;
      has_id = !value.empty();
    } else if (name == "name") {
      font.face_name = value;
    } else if (name == "size") {
      font.size = StringToInt(value);
    } else if (name == "bold") {
      font.bold = ReadBool(value);
    } else if (name == "underline") {
      font.underline = ReadBool(value);
    } else if (name == "italic") {
      font.italic = ReadBool(value);
    } else if (name == "default") {
      is_default = ReadBool(value);
    }
  }
  // A font without a face is dropped before its default flag can take effect.
  if (font.face_name.empty()) return;
  if (font.face_name == u"system") font.face_name = GlobalManager::kSystemFontFace;
  // An empty id is read as no id: the font could never be named otherwise.
  if (!has_id) font.id = base::UTF8ToUTF16(std::to_string(State().fonts.size()));
  // The generated id is the table size before this font is added: with two fonts present, it is
  // "2". If an explicit id already took that number, AddFont keeps the earlier font.
  GlobalManager::AddFont(font, is_default);
}

void ReadTextColor(const XmlNode& node) {
  std::u16string name;
  std::u16string value;
  node.GetAttributeValue(u"name", &name);
  node.GetAttributeValue(u"value", &value);
  // A colour without a value is skipped like one without a name.
  if (name.empty() || value.empty()) return;
  GlobalManager::AddTextColor(name, GlobalManager::ParseTextColorValue(value));
}

void ReadClass(const XmlNode& node) {
  std::u16string name;
  node.GetAttributeValue(u"name", &name);
  if (name.empty()) return;
  GlobalManager::AddClass(name, GlobalManager::BuildClassAttributeList(node));
}

}  // namespace

void GlobalManager::Startup(const std::u16string& resource_path, const std::u16string& theme,
                            const std::u16string& language) {
  // This frees the font table, so pointers from an earlier FindFont are dead from here on.
  State() = GlobalState();
  LangManager::GetInstance().Clear();
  // No graphics back end or DPI set-up is needed: lengths are never scaled.
  SetResourcePath(resource_path + theme);
  // The path is relative to the theme directory, which therefore has to be set first. The result
  // is ignored: without the file, the tables stay empty and the default colour names keep their
  // built-in values.
  LoadGlobalResource(u"global.xml");
  // No separator is put after resource_path, so it must bring its own: "res/" and "lang/en" give
  // "res/lang/en/gdstrings.ini".
  std::u16string lang_file = resource_path + language + u"/gdstrings.ini";
  for (char16_t& c : lang_file) {
    if (c == u'\\') c = u'/';
  }
  LangManager::GetInstance().LoadStringTable(lang_file);
}

// Colours, classes, default colour names and the directory stay until the next Startup. GetFont
// still works and returns the system face.
void GlobalManager::Shutdown() {
  State().fonts.clear();
  State().default_font_id.clear();
}

const std::u16string& GlobalManager::GetResourcePath() { return State().theme_directory; }

void GlobalManager::SetResourcePath(const std::u16string& theme_directory) {
  State().theme_directory = WithTrailingSeparator(theme_directory);
}

// True means the document loaded, even if its root is not "Global" and nothing was read from it.
bool GlobalManager::LoadGlobalResource(const std::u16string& path) {
  XmlDocument doc;
  if (!doc.LoadFromFile(path)) return false;
  LoadGlobalResource(doc.GetRoot());
  return true;
}

void GlobalManager::LoadGlobalResource(const XmlNode& root) {
  if (!root.IsValid() || root.GetNameUtf8() != "Global") return;
  for (int i = 0; i < root.GetAttributeCount(); ++i) {
    const std::string_view name = root.GetAttributeNameUtf8(i);
    if (name == "defaultfontcolor") {
      // This holds a colour's name, not its ARGB value, so the matching "TextColor" element may
      // come later in the file.
      State().default_text_color = root.GetAttributeValue(i);
    } else if (name == "disabledfontcolor") {
      State().default_disabled_text_color = root.GetAttributeValue(i);
    }
    // "linkfontcolor", "linkhoverfontcolor" and "selectedcolor" have no effect.
  }
  for (XmlNode node = root.GetChild(); node.IsValid(); node = node.GetSibling()) {
    const std::string_view name = node.GetNameUtf8();
    if (name == "Font") {
      ReadFont(node);
    } else if (name == "TextColor") {
      ReadTextColor(node);
    } else if (name == "Class") {
      ReadClass(node);
    }
    // "Image" is accepted and ignored; images are named where they are used.
  }
}

bool GlobalManager::AddFont(const FontInfo& font, bool is_default) {
  // Set before the duplicate check, so a repeated font that is refused can still make its id the
  // default.
  if (is_default) State().default_font_id = font.id;
  if (FindFont(font.id) != nullptr) return false;
  State().fonts.push_back(font);
  return true;
}

// The pointer leads into the vector: adding a font, Shutdown or Startup can invalidate it. GetFont
// returns a copy for callers that keep the font.
const FontInfo* GlobalManager::FindFont(std::u16string_view id) {
  for (const FontInfo& font : State().fonts) {
    if (font.id == id) return &font;
  }
  return nullptr;
}

FontInfo GlobalManager::GetFont(std::u16string_view id) {
  if (id.empty()) id = State().default_font_id;
  if (const FontInfo* font = FindFont(id)) return *font;
  if (const FontInfo* font = FindFont(State().default_font_id)) return *font;
  if (!State().fonts.empty()) return State().fonts.front();
  FontInfo fallback;
  fallback.face_name = kSystemFontFace;
  return fallback;
}

const std::vector<FontInfo>& GlobalManager::GetFonts() { return State().fonts; }
const std::u16string& GlobalManager::GetDefaultFontId() { return State().default_font_id; }

void GlobalManager::AddTextColor(const std::u16string& name, uint32_t argb) { State().colors[name] = argb; }

uint32_t GlobalManager::GetTextColor(std::u16string_view name) {
  auto it = State().colors.find(name);
  // A colour stored as 0 looks the same as a missing one here; GetTextColors tells them apart.
  return it == State().colors.end() ? 0 : it->second;
}

const std::map<std::u16string, uint32_t, std::less<>>& GlobalManager::GetTextColors() { return State().colors; }

uint32_t GlobalManager::ParseTextColorValue(std::u16string_view value) {
  // Without this check, substr(1) would throw on an empty view. "#FF102030" gives 0xFF102030, and
  // the first character can be anything.
  if (value.empty()) return 0;
  return StringToUnsigned(value.substr(1), 16);
}

const std::u16string& GlobalManager::GetDefaultTextColor() { return State().default_text_color; }
const std::u16string& GlobalManager::GetDefaultDisabledTextColor() { return State().default_disabled_text_color; }

void GlobalManager::AddClass(const std::u16string& name, const std::u16string& attribute_list) {
  State().classes[name] = attribute_list;
}

std::u16string GlobalManager::GetClassAttributes(std::u16string_view name) {
  auto it = State().classes.find(name);
  return it == State().classes.end() ? std::u16string() : it->second;
}

const ClassTable& GlobalManager::GetClasses() { return State().classes; }

// Attributes are joined in document order. For example, name="btn" font="1" _value="5" gives
// font="1" value="5": the class name is left out, and "_value" is the way to write an attribute
// called "value".
std::u16string GlobalManager::BuildClassAttributeList(const XmlNode& class_element) {
  std::u16string list;
  for (int i = 0; i < class_element.GetAttributeCount(); ++i) {
    const std::string_view name = class_element.GetAttributeNameUtf8(i);
    if (name == "name") continue;
    if (name == "value") {
      // The text of "value" is itself a ready-made attribute list, so it goes in as it stands,
      // without a name or quotes.
      list += class_element.GetAttributeValue(i);
      continue;
    }
    list += u' ';
    list += name == "_value" ? u"value" : class_element.GetAttributeName(i);
    list += u"=\"";
    list += class_element.GetAttributeValue(i);
    list += u'"';
  }
  // Leading spaces and control characters (codes below 30) go.
  size_t start = 0;
  while (start < list.size() && (list[start] == u' ' || list[start] < 30)) ++start;
  return list.substr(start);
}

// The names are read from the view again after every apply call, so the setter must not change or
// free the text behind class_names.
void GlobalManager::ApplyClasses(std::u16string_view class_names, const ClassTable* window_classes,
                                 const AttributeSetter& apply) {
  size_t pos = 0;
  while (pos < class_names.size()) {
    if (class_names[pos] == u' ') {
      ++pos;
      continue;
    }
    size_t space = class_names.find(u' ', pos);
    if (space == std::u16string_view::npos) space = class_names.size();
    const std::u16string_view name = class_names.substr(pos, space - pos);
    // Moving on before the look-up lets unknown names simply fall through. In "btn big", the first
    // name ends at 3, the space is skipped, and the next name runs from 4 to the end.
    pos = space;
    // A copy, so the list stays intact even if the setter changes the class table.
    std::u16string list = GetClassAttributes(name);
    // An empty global class counts as missing, which lets the window's class of that name step in.
    if (list.empty() && window_classes != nullptr) {
      auto it = window_classes->find(name);
      if (it != window_classes->end()) list = it->second;
    }
    if (!list.empty()) ApplyAttributeList(list, apply);
  }
}

std::u16string GlobalManager::GetString(std::u16string_view id) { return LangManager::GetInstance().GetStringViaID(id); }

}  // namespace ui
