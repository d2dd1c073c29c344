/*
 * Translates a shortcut as the player writes it, such as "Ctrl+Alt+Z", into accelerator text, here
 * "<Control><Alt>z". The text is split at its plus signs; the parts before the last are matched as
 * modifiers and the last goes to KeyName. A part that is not understood makes the whole result
 * empty, which is also how IsShortcutSetting tells a valid setting.
 */
#include "app/shortcut.h"

#include <string_view>
#include <vector>

#include "base/string_util.h"

namespace app {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// The key's name for the grabber; alone tells whether it may go without
// Ctrl, Alt or Super. Empty when it is no key of the list.
std::string KeyName(std::string_view key, bool* alone) {
  *alone = false;
  if (key.size() == 1) {
    const char c = key[0];
    if (c >= 'a' && c <= 'z')
      return std::string(1, c);
    if (c >= 'A' && c <= 'Z')
      return std::string(1, static_cast<char>(c - 'A' + 'a'));
    if (c >= '0' && c <= '9')
      return std::string(1, c);
    return {};
  }
  const std::string lower = Lower(key);
  if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
    int number = 0;
    for (char c : lower.substr(1)) {
      if (c < '0' || c > '9')
        return {};
      number = number * 10 + (c - '0');
    }
    // The last test refuses a leading zero: "F5" is accepted and "F05" is not, though both read as
    // 5.
    if (number < 1 || number > 24 || lower[1] == '0')
      return {};
    *alone = true;
    return std::string("F").append(std::to_string(number));
  }
  struct Named {
    const char* written;
    const char* name;
    bool alone;
  };
  static const Named kNamed[] = {
      {"space", "space", false},   {"tab", "Tab", false},          {"escape", "Escape", false},
      {"esc", "Escape", false},    {"pause", "Pause", true},       {"insert", "Insert", false},
      {"delete", "Delete", false}, {"home", "Home", false},        {"end", "End", false},
      {"pageup", "Page_Up", false}, {"pagedown", "Page_Down", false},
  };
  for (const Named& named : kNamed) {
    if (lower == named.written) {
      *alone = named.alone;
      return named.name;
    }
  }
  return {};
}

}  // namespace

std::string ShortcutToAccelerator(const std::u16string& shortcut) {
  if (shortcut.empty() || shortcut.size() > 64)
    return {};
  const std::string text = base::UTF16ToUTF8(shortcut);
  std::vector<std::string_view> parts;
  std::string_view rest(text);
  while (true) {
    const size_t plus = rest.find('+');
    // Empty parts are kept so that they fail later: "Ctrl++Z" has an empty modifier and "Ctrl+" an
    // empty key. The parts are views into text, which has to outlive them.
    parts.push_back(Trim(rest.substr(0, plus)));
    if (plus == std::string_view::npos)
      break;
    rest.remove_prefix(plus + 1);
  }
  bool ctrl = false, alt = false, shift = false, super = false;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string modifier = Lower(parts[i]);
    bool* flag = nullptr;
    if (modifier == "ctrl" || modifier == "control")
      flag = &ctrl;
    else if (modifier == "alt")
      flag = &alt;
    else if (modifier == "shift")
      flag = &shift;
    else if (modifier == "super" || modifier == "win" || modifier == "meta")
      flag = &super;
    // An unknown modifier and a repeated one, as in "Ctrl+Control+Z", both refuse the whole
    // shortcut.
    if (!flag || *flag)
      return {};
    *flag = true;
  }
  bool alone = false;
  const std::string key = KeyName(parts.back(), &alone);
  // Shift does not count as enough: "Shift+A" is refused, while "Shift+F5" passes because F5 may
  // stand alone.
  if (key.empty() || (!alone && !ctrl && !alt && !super))
    return {};
  // The modifiers come out in a fixed order, so "Alt+Ctrl+Z" and "Ctrl+Alt+Z" give the same text.
  return std::string(ctrl ? "<Control>" : "") + (alt ? "<Alt>" : "") + (shift ? "<Shift>" : "") +
         (super ? "<Super>" : "") + key;
}

bool IsShortcutSetting(const std::u16string& shortcut) { return !ShortcutToAccelerator(shortcut).empty(); }

}  // namespace app
