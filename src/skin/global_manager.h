#pragma once
// The skin system's process-wide state: the theme directory, and the global
// tables that the theme's "global.xml" fills (fonts, text colours, classes,
// the default text colour names) plus the language strings. Started once on
// the UI thread before any window exists, read-only afterwards, UI thread only.
//
//   ui::GlobalManager::Startup(exe_dir + u"resources/", u"themes/default", u"lang/zh_CN");
//   ui::FontInfo font = ui::GlobalManager::GetFont(u"");            // the default font
//   uint32_t argb = ui::GlobalManager::GetTextColor(u"textdefaultcolor");
//   ui::GlobalManager::ApplyClasses(u"btn_blue big", &window_classes, setter);
//   std::u16string title = ui::GlobalManager::GetString(u"STRID_TITLE");
//   ui::GlobalManager::Shutdown();

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "skin/value_syntax.h"

namespace ui {

class XmlNode;

// A font as the skin describes it; the painting layer makes the real font.
struct FontInfo {
  std::u16string id;
  std::u16string face_name;
  int size = 12;  // character height in pixels
  bool bold = false;
  bool underline = false;
  bool italic = false;
  bool operator==(const FontInfo&) const = default;
};

// Class name to attribute list (a window's own classes use the same type).
using ClassTable = std::map<std::u16string, std::u16string, std::less<>>;

class GlobalManager {
 public:
  static constexpr char16_t kDefaultTextColor[] = u"textdefaultcolor";
  static constexpr char16_t kDefaultDisabledTextColor[] = u"textdefaultdisablecolor";
  // The face that the font name "system" stands for: the UI face for Chinese text.
  static constexpr char16_t kSystemFontFace[] = u"Noto Sans CJK SC";

  // Starts the skin system: the theme directory is resource_path + theme with
  // a trailing '/', "global.xml" is read from it, and the language file from
  // resource_path + language + "/gdstrings.ini". Missing or malformed files
  // leave their tables empty. Any earlier state is dropped first.
  static void Startup(const std::u16string& resource_path, const std::u16string& theme,
                      const std::u16string& language);
  // Releases the fonts.
  static void Shutdown();

  // The theme directory, ending in '/'; relative document and image paths are
  // taken inside it.
  static const std::u16string& GetResourcePath();
  static void SetResourcePath(const std::u16string& theme_directory);

  // Reads a "global.xml" (relative to the theme directory) or its root node.
  static bool LoadGlobalResource(const std::u16string& path);
  static void LoadGlobalResource(const XmlNode& root);

  // Fonts. An id already in the table keeps its first font (AddFont returns
  // false); is_default takes effect either way.
  static bool AddFont(const FontInfo& font, bool is_default);
  // The font of id; an empty id means the default font. An unknown id falls
  // back to the default font, then to the first font, then to the system face
  // at 12 pixels.
  static FontInfo GetFont(std::u16string_view id);
  static const FontInfo* FindFont(std::u16string_view id);
  static const std::vector<FontInfo>& GetFonts();
  static const std::u16string& GetDefaultFontId();

  // Text colours (ARGB); an unknown name gives 0 (transparent).
  static void AddTextColor(const std::u16string& name, uint32_t argb);
  static uint32_t GetTextColor(std::u16string_view name);
  static const std::map<std::u16string, uint32_t, std::less<>>& GetTextColors();
  // Reads a "TextColor" value: the first character is skipped and the rest read
  // as hexadecimal AARRGGBB.
  static uint32_t ParseTextColorValue(std::u16string_view value);
  static const std::u16string& GetDefaultTextColor();
  static const std::u16string& GetDefaultDisabledTextColor();

  // Classes. BuildClassAttributeList turns a "Class" element into its
  // attribute list; window documents use it for their own classes too.
  static void AddClass(const std::u16string& name, const std::u16string& attribute_list);
  static std::u16string GetClassAttributes(std::u16string_view name);
  static const ClassTable& GetClasses();
  static std::u16string BuildClassAttributeList(const XmlNode& class_element);
  // Applies the classes named in class_names (separated by spaces) in order:
  // a non-empty global class wins over the window's class of the same name;
  // unknown names are ignored.
  static void ApplyClasses(std::u16string_view class_names, const ClassTable* window_classes,
                           const AttributeSetter& apply);

  // The language string of id (see LangManager).
  static std::u16string GetString(std::u16string_view id);
};

}  // namespace ui
