#include "app/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include "base/file_util.h"
#include "base/string_util.h"

namespace app {
namespace {

constexpr char16_t kAppFolder[] = u"morvane/";
constexpr size_t kMaxProfileName = 32;

// A folder with a trailing '/'.
std::u16string AsFolder(std::u16string path) {
  if (!path.empty() && path.back() != u'/')
    path += u'/';
  return path;
}

std::u16string HomeFolder(const EnvironmentLookup& environment) {
  std::optional<std::u16string> home = environment(u"HOME");
  if (home && !home->empty())
    return AsFolder(*home);
  // No HOME (a service, a stripped environment): the account's home.
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir)
    return AsFolder(base::UTF8ToUTF16(entry->pw_dir));
  return u"/tmp/";
}

// An XDG base folder: the variable when it holds an absolute path (relative
// ones are invalid and ignored, as the XDG rules say), else home + fallback.
std::u16string XdgFolder(const EnvironmentLookup& environment, const char16_t* variable, const char16_t* fallback) {
  std::optional<std::u16string> value = environment(variable);
  if (value && !value->empty() && value->front() == u'/')
    return AsFolder(*value);
  return HomeFolder(environment) + fallback;
}

}  // namespace

bool IsProfileName(const std::u16string& name) {
  if (name.empty() || name.size() > kMaxProfileName)
    return false;
  for (char16_t c : name) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
                    c == u'-';
    if (!ok)
      return false;
  }
  return true;
}

UserFolders ResolveUserFolders(const std::u16string& exe_dir, const std::u16string& profile,
                               const EnvironmentLookup& environment,
                               const std::function<bool(const std::u16string&)>& is_writable) {
  UserFolders folders;
  folders.profile = profile;
  folders.shipped_config = exe_dir + u"config.ini";
  folders.user_config = XdgFolder(environment, u"XDG_CONFIG_HOME", u".config/") + kAppFolder + u"config.ini";
  const std::u16string profile_part = profile.empty() ? u"" : u"profiles/" + profile + u"/";

  // The tree's own cef_temp/ when it can be written (or made).
  const std::u16string beside = exe_dir + u"cef_temp/";
  // Without the separator, so a file of that name is seen too.
  const std::u16string beside_name = exe_dir + u"cef_temp";
  const bool usable = base::IsDirectory(beside_name) ? is_writable(beside)
                                                      : !base::PathExists(beside_name) && is_writable(exe_dir);
  // A tree the system's package manager owns is never written into, not even
  // by root: what the client left there would outlive the package.
  const bool system_tree = exe_dir.rfind(u"/usr/", 0) == 0 || exe_dir.rfind(u"/opt/", 0) == 0;
  if (!exe_dir.empty() && !system_tree && usable) {
    const std::u16string root = beside + profile_part;
    folders.beside_executable = true;
    folders.cache_dir = root + u"CefLocalStorage/";
    folders.data_dir = folders.cache_dir;
    folders.state_dir = root;
    folders.log_file = root + u"cef.log";
    return folders;
  }
  folders.cache_dir = XdgFolder(environment, u"XDG_CACHE_HOME", u".cache/") + kAppFolder + profile_part;
  folders.data_dir = XdgFolder(environment, u"XDG_DATA_HOME", u".local/share/") + kAppFolder + profile_part;
  folders.state_dir = folders.data_dir;
  folders.log_file = folders.data_dir + u"cef.log";
  return folders;
}

UserFolders ResolveUserFolders(const std::u16string& exe_dir, const std::u16string& profile) {
  return ResolveUserFolders(exe_dir, profile, &base::GetEnvironmentVariable, &base::IsWritableDirectory);
}

std::vector<std::u16string> DescribeUserFolders(const UserFolders& folders) {
  std::vector<std::u16string> lines;
  if (!folders.profile.empty())
    lines.push_back(u"profile " + folders.profile);
  lines.push_back(u"settings " + folders.shipped_config + u", then " + folders.user_config);
  lines.push_back(u"cache " + folders.cache_dir);
  lines.push_back(u"page data " + folders.data_dir);
  if (folders.state_dir != folders.data_dir)
    lines.push_back(u"state " + folders.state_dir);
  lines.push_back(u"log " + folders.log_file);
  return lines;
}

namespace {
std::optional<UserFolders>& Current() {
  static std::optional<UserFolders> current;
  return current;
}
}  // namespace

const UserFolders& CurrentUserFolders() {
  if (!Current())
    Current() = ResolveUserFolders(base::GetExecutableDirectory(), u"");
  return *Current();
}

void SetCurrentUserFolders(UserFolders folders) { Current() = std::move(folders); }

}  // namespace app
