#pragma once
// The language table: text ids of skin documents mapped to display strings,
// read from an INI-like file ("gdstrings.ini") of key=value lines. Lines whose
// key holds ';' (comments), section headers and lines that do not split into
// exactly one key and one value are ignored. Look-up turns the two-character
// sequences \r and \n of a value into line breaks. UI thread only.
//
//   ui::LangManager::GetInstance().LoadStringTable(root + u"lang/zh_CN/gdstrings.ini");
//   std::u16string title = ui::LangManager::GetInstance().GetStringViaID(u"STRID_TITLE");

#include <map>
#include <string>
#include <string_view>

namespace ui {

class LangManager {
 public:
  static LangManager& GetInstance();

  // Empties the table, then reads the file; false (and an empty table) when it
  // cannot be read.
  bool LoadStringTable(const std::u16string& path);
  // Empties the table, then reads the file's bytes.
  void LoadStringTableFromBytes(std::string_view bytes);
  void Clear() { strings_.clear(); }

  // The string of id with \r and \n turned into line breaks; empty for an
  // empty or unknown id.
  std::u16string GetStringViaID(std::u16string_view id) const;
  // The table as read from the file (escapes not yet turned into breaks).
  const std::map<std::u16string, std::u16string, std::less<>>& GetStrings() const { return strings_; }

  // Lines longer than this many bytes are read as several lines.
  static constexpr size_t kMaxLineBytes = 4095;

 private:
  LangManager() = default;
  void AddLine(std::string_view line);

  std::map<std::u16string, std::u16string, std::less<>> strings_;
};

}  // namespace ui
