#include "app/settings.h"

#include <optional>

#include "base/file_util.h"
#include "base/profile.h"
#include "base/string_util.h"

namespace app {
namespace {

// The profile reader cuts to its buffer; a longer buffer shows whether the
// value was longer than the 255 characters a setting may have.
constexpr size_t kSettingBuffer = 256;
constexpr size_t kProbeBuffer = 4096;

struct ClientSetting {
  const char16_t* key;
  std::u16string ClientSettings::*field;
  bool (*valid)(const std::u16string&);
  const char16_t* what;  // how the message names a valid value
};

const ClientSetting kClientSettings[] = {
    {u"portal_host", &ClientSettings::portal_host, &IsHostSetting, u"a host name with an optional port"},
    {u"pay_host", &ClientSettings::pay_host, &IsHostSetting, u"a host name with an optional port"},
    {u"game_host", &ClientSettings::game_host, &IsHostSetting, u"a host name with an optional port"},
    {u"title_code_page", &ClientSettings::title_code_page, &IsKnownCodePage, u"a code page name such as GBK"},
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

ClientSettings ReadClientSettings(const std::u16string& config_path) {
  ClientSettings settings;
  settings.uid = base::GetPrivateProfileString(u"mrvn", u"uid", u"", config_path, kSettingBuffer);
  settings.filename = base::GetPrivateProfileString(u"mrvn", u"filename", u"", config_path, kSettingBuffer);

  if (!base::PathExists(config_path)) {
    settings.messages.push_back(u"no config.ini at " + config_path +
                                u"; the player's identifiers are empty and the portal is the demo portal on " +
                                settings.portal_host + u".");
    return settings;
  }
  size_t missing = 0;
  for (const ClientSetting& setting : kClientSettings) {
    const std::u16string value =
        base::GetPrivateProfileString(u"client", setting.key, kMissing, config_path, kProbeBuffer);
    if (value == kMissing) {
      ++missing;  // not set: the default
      continue;
    }
    std::u16string& field = settings.*setting.field;
    std::u16string problem;
    if (value.empty())
      problem = u"is empty";
    else if (value.size() >= kSettingBuffer)
      problem = u"is longer than 255 characters";
    else if (!setting.valid(value))
      problem = u"is not " + std::u16string(setting.what) + u" (\"" + value + u"\")";
    if (problem.empty()) {
      field = value;
    } else {
      settings.messages.push_back(u"[client] " + std::u16string(setting.key) + u" " + problem + u"; using " +
                                  field + u".");
    }
  }
  for (const SwitchSetting& setting : kSwitchSettings) {
    const std::u16string value =
        base::GetPrivateProfileString(u"client", setting.key, kMissing, config_path, kProbeBuffer);
    if (value == u"1") {
      settings.*setting.field = true;
    } else if (value != kMissing && value != u"0") {
      settings.messages.push_back(u"[client] " + std::u16string(setting.key) + u" is not 0 or 1 (\"" +
                                  value.substr(0, 64) + u"\"); using 0.");
    }
  }
  if (missing == std::size(kClientSettings)) {
    settings.messages.push_back(u"config.ini has no [client] settings; the portal is the demo portal on " +
                                settings.portal_host + u".");
  }
  return settings;
}

namespace {
std::optional<ClientSettings>& Current() {
  static std::optional<ClientSettings> current;
  return current;
}
}  // namespace

const ClientSettings& CurrentSettings() {
  if (!Current())
    Current() = ReadClientSettings(base::GetExecutableDirectory() + u"config.ini");
  return *Current();
}

void SetCurrentSettings(ClientSettings settings) { Current() = std::move(settings); }

}  // namespace app
