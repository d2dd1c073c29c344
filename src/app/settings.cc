/*
 * Turns one or two config.ini files into a ClientSettings value and holds it for the process. Two
 * tables pair each [client] key with the field it fills, and one loop applies them to the readable
 * files in order, so a refused value leaves what the earlier file or the default put there.
 * Problems become message lines and never stop the reading. CurrentSettings reads the files on its
 * first call and keeps the result, so user folders changed after that have no effect on it.
 */
#include "app/settings.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "app/shortcut.h"
#include "app/user_folders.h"
#include "base/file_util.h"
#include "base/profile.h"
#include "base/string_util.h"

namespace app {
namespace {

// The profile reader cuts to its buffer; a longer buffer shows whether the
// value was longer than the 255 characters a setting may have.
constexpr size_t kSettingBuffer = 256;
constexpr size_t kProbeBuffer = 4096;

// One text key of [client]. An empty value never reaches valid; empty_allowed alone decides about
// it.
struct ClientSetting {
  const char16_t* key;
  std::u16string ClientSettings::*field;
  bool (*valid)(const std::u16string&);
  const char16_t* what;  // how the message names a valid value
  bool empty_allowed = false;  // empty is a value of its own (it turns the setting off)
};

const ClientSetting kClientSettings[] = {
    {u"portal_host", &ClientSettings::portal_host, &IsHostSetting, u"a host name with an optional port"},
    {u"pay_host", &ClientSettings::pay_host, &IsHostSetting, u"a host name with an optional port"},
    {u"game_host", &ClientSettings::game_host, &IsHostSetting, u"a host name with an optional port"},
    {u"title_code_page", &ClientSettings::title_code_page, &IsKnownCodePage, u"a code page name such as GBK"},
    {u"boss_key", &ClientSettings::boss_key, &IsShortcutSetting, u"a shortcut such as Ctrl+Alt+Z", true},
    {u"memory_limit_mb", &ClientSettings::memory_limit_mb, &IsMemoryLimit, u"auto, 0 or a number from 100 to 65536"},
    {u"memory_check_seconds", &ClientSettings::memory_check_seconds, &IsMemoryCheckInterval,
     u"a number from 1 to 3600"},
};

// Switches: "1" on, "0" or absent off; anything else is off with a message.
struct SwitchSetting {
  const char16_t* key;
  bool ClientSettings::*field;
};

const SwitchSetting kSwitchSettings[] = {
    {u"offscreen", &ClientSettings::offscreen},
    {u"developer", &ClientSettings::developer},
};

// A sentinel no profile value can hold (values are trimmed), so "missing"
// and "empty" are told apart.
constexpr char16_t kMissing[] = u"\u0001missing";

bool IsNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
         c == u'-' || c == u'_';
}

// The limit of five digits keeps value at 99999 or less, so the sum cannot overflow before the
// range test. Leading zeros pass: "00080" is port 80.
bool IsPort(std::u16string_view digits) {
  if (digits.empty() || digits.size() > 5)
    return false;
  unsigned value = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9')
      return false;
    value = value * 10 + (c - u'0');
  }
  return value >= 1 && value <= 65535;
}

}  // namespace

bool IsHostSetting(const std::u16string& value) {
  std::u16string_view rest(value);
  std::u16string_view name;
  if (!rest.empty() && rest.front() == u'[') {
    const size_t close = rest.find(u']');
    // close is the bracket's index, so at least two characters must stand between the brackets:
    // "[::]" has it at 3 and passes, "[:]" has it at 2 and fails. The characters inside are only
    // checked one by one, not parsed as an address.
    if (close == std::u16string_view::npos || close < 3)
      return false;
    for (char16_t c : rest.substr(1, close - 1)) {
      if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u':' ||
            c == u'.'))
        return false;
    }
    rest.remove_prefix(close + 1);
    if (rest.empty())
      return true;
    return rest.front() == u':' && IsPort(rest.substr(1));
  }
  // Everything after the first colon has to be a port, so an IPv6 address without brackets fails:
  // "::1" has an empty name, and "fe80::1" leaves ":1", which IsPort refuses.
  const size_t colon = rest.find(u':');
  name = rest.substr(0, colon);
  if (name.empty() || name.front() == u'.' || name.front() == u'-')
    return false;
  for (char16_t c : name) {
    if (!IsNameChar(c))
      return false;
  }
  return colon == std::u16string_view::npos || IsPort(rest.substr(colon + 1));
}

bool IsKnownCodePage(const std::u16string& code_page) {
  if (code_page.empty() || code_page.size() > 64)
    return false;
  // Every code page a title can use writes ASCII as itself.
  return base::CodePageToUTF16("A", base::UTF16ToUTF8(code_page).c_str()) == u"A";
}

// Nine digits at most keep the result within an int. As 0 also stands for malformed text, a caller
// that accepts 0 has to look at the text itself.
int SettingNumber(const std::u16string& value) {
  if (value.empty() || value.size() > 9)
    return 0;
  int number = 0;
  for (char16_t c : value) {
    if (c < u'0' || c > u'9')
      return 0;
    number = number * 10 + (c - u'0');
  }
  return number;
}

bool IsMemoryLimit(const std::u16string& value) {
  const int mb = SettingNumber(value);
  // Zero is compared as text because SettingNumber gives 0 for "abc" as well; "00" is therefore
  // refused.
  return value == kDefaultMemoryLimitMb || value == u"0" || (mb >= 100 && mb <= 65536);
}

int MemoryLimitMb(const std::u16string& value, uint64_t machine_mb) {
  if (value != kDefaultMemoryLimitMb)
    return SettingNumber(value);
  // A machine of 16384 MiB gets 8192; one of 6000 would get 3000 and is raised to 4096, as is a
  // machine whose memory is unknown (0).
  return static_cast<int>(std::clamp<uint64_t>(machine_mb / 2, kMinAutoMemoryLimitMb, 65536));
}

uint64_t MachineMemoryMb() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0)
    return 0;
  // Both factors are widened before the multiplication, as the byte count may not fit a 32-bit
  // long.
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size) / (1024 * 1024);
}

bool IsMemoryCheckInterval(const std::u16string& value) {
  const int seconds = SettingNumber(value);
  return seconds >= 1 && seconds <= 3600;
}

ClientSettings ReadClientSettings(const std::u16string& shipped_config, const std::u16string& user_config) {
  ClientSettings settings;
  // The files that can be read, shipped first; a later file's key replaces
  // an earlier one's, and a value that is not valid leaves the earlier one.
  std::vector<std::u16string> files;
  // The contents are dropped: this read only shows whether the file can be read, since the values
  // are fetched by path further down.
  const bool have_shipped = base::ReadFileToString(shipped_config).has_value();
  if (have_shipped)
    files.push_back(shipped_config);
  // A player's file that does not exist is normal and passes silently; one that exists but cannot
  // be read gets a message.
  if (!user_config.empty() && base::PathExists(user_config)) {
    if (base::ReadFileToString(user_config))
      files.push_back(user_config);
    else
      settings.messages.push_back(u"cannot read " + user_config + u" (not a readable file); ignoring it.");
  }
  if (files.empty()) {
    settings.messages.push_back(u"no config.ini at " + shipped_config +
                                u"; the player's identifiers are empty and the portal is the demo portal on " +
                                settings.portal_host + u".");
    return settings;
  }
  if (!have_shipped)
    settings.messages.push_back(u"no config.ini at " + shipped_config + u"; reading " + user_config + u" alone.");

  // A key's value in one file; nullopt when the file does not set it.
  auto read = [](const std::u16string& file, const char16_t* section, const char16_t* key, size_t buffer) {
    std::u16string value = base::GetPrivateProfileString(section, key, kMissing, file, buffer);
    return value == kMissing ? std::nullopt : std::optional<std::u16string>(std::move(value));
  };
  size_t client_keys = 0;
  for (const std::u16string& file : files) {
    // The identifiers have no check and no message: whatever the later file sets replaces the
    // earlier value, even when it is empty, and text beyond 255 characters is cut by the buffer
    // size.
    if (auto uid = read(file, u"mrvn", u"uid", kSettingBuffer))
      settings.uid = std::move(*uid);
    if (auto filename = read(file, u"mrvn", u"filename", kSettingBuffer))
      settings.filename = std::move(*filename);

    for (const ClientSetting& setting : kClientSettings) {
      const std::optional<std::u16string> value = read(file, u"client", setting.key, kProbeBuffer);
      if (!value)
        continue;  // not set here: the earlier file's value or the default
      // Counted before the value is checked, so one malformed key is enough to keep the closing
      // "no [client] settings" message away.
      ++client_keys;
      std::u16string& field = settings.*setting.field;
      std::u16string problem;
      // The length is tested before validity, so the message that quotes a value never carries
      // more than 255 characters of it. A value of 255 characters goes on to its check; one of 256
      // is refused here.
      if (value->empty() && !setting.empty_allowed)
        problem = u"is empty";
      else if (value->size() >= kSettingBuffer)
        problem = u"is longer than 255 characters";
      else if (!value->empty() && !setting.valid(*value))
        problem = u"is not " + std::u16string(setting.what) + u" (\"" + *value + u"\")";
      if (problem.empty()) {
        field = *value;
      } else {
        // field has not been touched at this point, so the message names the value that stays in
        // force.
        settings.messages.push_back(file + u": [client] " + setting.key + u" " + problem + u"; using " + field +
                                    u".");
      }
    }
    // The 0/1 switches: anything else keeps the earlier value with a message.
    for (const SwitchSetting& setting : kSwitchSettings) {
      const std::optional<std::u16string> value = read(file, u"client", setting.key, kProbeBuffer);
      if (!value)
        continue;
      // With offscreen=1 in the shipped file and offscreen=yes in the player's, the switch stays
      // on and the message ends in "using 1".
      bool& field = settings.*setting.field;
      if (*value == u"1" || *value == u"0") {
        field = *value == u"1";
      } else {
        settings.messages.push_back(file + u": [client] " + setting.key + u" is not 0 or 1 (\"" +
                                    value->substr(0, 64) + u"\"); using " + (field ? u"1" : u"0") + u".");
      }
    }
  }
  if (client_keys == 0) {
    settings.messages.push_back(u"config.ini has no [client] settings; the portal is the demo portal on " +
                                settings.portal_host + u".");
  }
  return settings;
}

namespace {
// An empty optional means the files have not been read yet.
std::optional<ClientSettings>& Current() {
  static std::optional<ClientSettings> current;
  return current;
}
}  // namespace

const ClientSettings& CurrentSettings() {
  if (!Current())
    Current() = ReadClientSettings(CurrentUserFolders().shipped_config, CurrentUserFolders().user_config);
  return *Current();
}

// Assigns into the same static object, so a reference obtained earlier from CurrentSettings shows
// the new values.
void SetCurrentSettings(ClientSettings settings) { Current() = std::move(settings); }

}  // namespace app
