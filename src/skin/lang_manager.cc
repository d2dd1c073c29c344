#include "skin/lang_manager.h"

#include <glib.h>

#include <vector>

#include "base/file_util.h"
#include "base/string_util.h"

namespace ui {

namespace {

// Spaces and control characters (codes below 30) are trimmed.
inline bool IsTrimmed(char16_t c) { return c == u' ' || c < 30; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsTrimmed(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsTrimmed(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

LangManager& LangManager::GetInstance() {
  static LangManager* instance = new LangManager;
  return *instance;
}

bool LangManager::LoadStringTable(const std::u16string& path) {
  strings_.clear();
  const std::optional<std::string> contents = base::ReadFileToString(path);
  if (!contents) return false;
  LoadStringTableFromBytes(*contents);
  return true;
}

void LangManager::LoadStringTableFromBytes(std::string_view bytes) {
  strings_.clear();
  while (!bytes.empty()) {
    size_t lf = bytes.find('\n');
    std::string_view line = bytes.substr(0, lf);
    bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
    // Text mode drops the carriage return of a CR LF pair.
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A long line arrives in pieces of at most kMaxLineBytes bytes.
    do {
      AddLine(line.substr(0, kMaxLineBytes));
      line.remove_prefix(line.size() < kMaxLineBytes ? line.size() : kMaxLineBytes);
    } while (!line.empty());
  }
}

void LangManager::AddLine(std::string_view bytes) {
  // A byte-order mark is not removed: it stays part of the first key.
  const std::u16string decoded = base::UTF8ToUTF16(bytes);
  const std::u16string_view line = Trim(decoded);
  if (line.empty()) return;
  // Split at '=': runs count as one and empty pieces are dropped.
  std::vector<std::u16string_view> pieces;
  size_t pos = 0;
  while (pos < line.size()) {
    size_t eq = line.find(u'=', pos);
    if (eq == std::u16string_view::npos) eq = line.size();
    if (eq > pos) {
      pieces.push_back(line.substr(pos, eq - pos));
      if (pieces.size() > 2) return;
    }
    pos = eq + 1;
  }
  if (pieces.size() != 2) return;
  const std::u16string_view key = Trim(pieces[0]);
  const std::u16string_view value = Trim(pieces[1]);
  if (key.find(u';') != std::u16string_view::npos) return;
  // Assumption: a key or value made only of spaces counts as empty and the
  // line is ignored, as a line with an empty value is.
  if (key.empty() || value.empty()) return;
  strings_.insert_or_assign(std::u16string(key), std::u16string(value));
}

std::u16string LangManager::GetStringViaID(std::u16string_view id) const {
  if (id.empty()) return {};
  auto it = strings_.find(id);
  if (it == strings_.end()) return {};
  const std::u16string& value = it->second;
  std::u16string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == u'\\' && i + 1 < value.size() && (value[i + 1] == u'r' || value[i + 1] == u'n')) {
      out.push_back(value[i + 1] == u'r' ? u'\r' : u'\n');
      ++i;
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

}  // namespace ui
