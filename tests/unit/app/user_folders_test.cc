/*
 * Checks where app::ResolveUserFolders puts the cache, data, state, log and config paths, and
 * which profile names app::IsProfileName accepts. The environment and the answer to "is this
 * folder writable" are passed in as callbacks, so the results don't depend on the real HOME or on
 * real permissions; only the executable's folder is a real temporary directory. A writable tree
 * leads to paths in cef_temp beside the executable, while a read-only or installed one leads to
 * the XDG folders.
 */
#include "app/user_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "base/string_util.h"

namespace {

using base::UTF8ToUTF16;

// An executable's folder in a fresh temporary directory, with or without cef_temp/.
class UserFoldersTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/morvane_folders_XXXXXX";
    // The trailing slash is part of exe_dir_, so file names are appended to it directly.
    exe_dir_ = std::string(mkdtemp(pattern)) + "/";
  }
  // cef_temp may be a directory, a file or absent. rmdir removes only a directory and unlink only
  // a file, so the call that doesn't fit fails and is ignored. Both come before the last rmdir,
  // which needs an empty folder.
  void TearDown() override {
    rmdir((exe_dir_ + "cef_temp").c_str());
    unlink((exe_dir_ + "cef_temp").c_str());
    rmdir(exe_dir_.c_str());
  }
  app::UserFolders Resolve(const std::map<std::u16string, std::u16string>& env, const std::u16string& profile,
                           bool writable) {
    return app::ResolveUserFolders(
        UTF8ToUTF16(exe_dir_), profile,
        [&env](const std::u16string& name) -> std::optional<std::u16string> {
          auto it = env.find(name);
          // An unset variable gives nullopt, while one set to an empty string gives an empty
          // value; the XDG cases use both.
          if (it == env.end())
            return std::nullopt;
          return it->second;
        },
        [writable](const std::u16string&) { return writable; });
  }
  std::u16string Exe(const char* rest) { return UTF8ToUTF16(exe_dir_ + rest); }
  std::string exe_dir_;
};

// No XDG variable is set here, so the paths have to come from the defaults below HOME.
const std::map<std::u16string, std::u16string> kHomeOnly = {{u"HOME", u"/home/p"}};

TEST_F(UserFoldersTest, AWritableTreeKeepsEverythingInItsCefTemp) {
  struct Case {
    const char* name;
    bool make_cef_temp;
    std::u16string profile;
    const char* root;  // below the executable's folder
  };
  // The order counts: a cef_temp made by one case stays until TearDown, so the case that starts
  // without it has to be first. In the last case mkdir finds the folder already there and its
  // failure is ignored.
  const Case cases[] = {
      {"cef_temp to be made", false, u"", "cef_temp/"},
      {"cef_temp already there", true, u"", "cef_temp/"},
      {"a profile", true, u"alt-2", "cef_temp/profiles/alt-2/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.make_cef_temp)
      mkdir((exe_dir_ + "cef_temp").c_str(), 0700);
    const app::UserFolders f = Resolve(kHomeOnly, c.profile, true);
    EXPECT_TRUE(f.beside_executable);
    EXPECT_EQ(f.cache_dir, Exe(c.root) + u"CefLocalStorage/");
    EXPECT_EQ(f.data_dir, f.cache_dir) << "the engine's one folder, as before";
    EXPECT_EQ(f.state_dir, Exe(c.root));
    EXPECT_EQ(f.log_file, Exe(c.root) + u"cef.log");
    EXPECT_EQ(f.shipped_config, Exe("config.ini"));
    // The user's config stays below HOME even when everything else is beside the executable, and
    // the profile doesn't change it.
    EXPECT_EQ(f.user_config, u"/home/p/.config/morvane/config.ini");
    EXPECT_EQ(f.profile, c.profile);
  }
}

TEST_F(UserFoldersTest, AReadOnlyTreeUsesTheXdgFolders) {
  struct Case {
    const char* name;
    std::map<std::u16string, std::u16string> env;
    std::u16string profile;
    std::u16string config, cache, data;
  };
  // A base folder may or may not end with a slash: "/k/" and "/c" give "/k/morvane/" and
  // "/c/morvane/config.ini", with no doubled or lost separator.
  const Case cases[] = {
      {"defaults below HOME", kHomeOnly, u"", u"/home/p/.config/morvane/config.ini", u"/home/p/.cache/morvane/",
       u"/home/p/.local/share/morvane/"},
      {"XDG variables",
       {{u"HOME", u"/home/p/"}, {u"XDG_CONFIG_HOME", u"/c"}, {u"XDG_CACHE_HOME", u"/k/"}, {u"XDG_DATA_HOME", u"/d"}},
       u"",
       u"/c/morvane/config.ini",
       u"/k/morvane/",
       u"/d/morvane/"},
      {"relative and empty XDG variables are ignored",
       {{u"HOME", u"/home/p"}, {u"XDG_CONFIG_HOME", u"rel"}, {u"XDG_CACHE_HOME", u""}, {u"XDG_DATA_HOME", u"./d"}},
       u"",
       u"/home/p/.config/morvane/config.ini",
       u"/home/p/.cache/morvane/",
       u"/home/p/.local/share/morvane/"},
      {"a profile", kHomeOnly, u"b", u"/home/p/.config/morvane/config.ini", u"/home/p/.cache/morvane/profiles/b/",
       u"/home/p/.local/share/morvane/profiles/b/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const app::UserFolders f = Resolve(c.env, c.profile, false);
    EXPECT_FALSE(f.beside_executable);
    EXPECT_EQ(f.user_config, c.config);
    EXPECT_EQ(f.cache_dir, c.cache);
    EXPECT_EQ(f.data_dir, c.data);
    // State and log follow the data folder, not the cache folder.
    EXPECT_EQ(f.state_dir, c.data);
    EXPECT_EQ(f.log_file, c.data + u"cef.log");
    EXPECT_EQ(f.shipped_config, Exe("config.ini")) << "the shipped file is still read first";
  }
}

TEST_F(UserFoldersTest, ACefTempThatIsAFileIsNotWrittenInto) {
  // creat leaves an empty regular file named cef_temp. The writable callback still answers true,
  // so it is the file alone that must force the fallback to the XDG folders.
  close(creat((exe_dir_ + "cef_temp").c_str(), 0600));
  const app::UserFolders f = Resolve(kHomeOnly, u"", true);
  EXPECT_FALSE(f.beside_executable);
  EXPECT_EQ(f.cache_dir, u"/home/p/.cache/morvane/");
}

TEST(UserFolders, AnInstalledTreeIsNeverWrittenEvenWhenItCouldBe) {
  for (const char16_t* exe_dir : {u"/usr/lib/morvane/", u"/opt/morvane/"}) {
    const app::UserFolders f = app::ResolveUserFolders(
        exe_dir, u"", [](const std::u16string& name) -> std::optional<std::u16string> {
          return name == u"HOME" ? std::optional<std::u16string>(u"/root") : std::nullopt;
        },
        [](const std::u16string&) { return true; });
    EXPECT_FALSE(f.beside_executable) << base::UTF16ToUTF8(exe_dir);
    EXPECT_EQ(f.cache_dir, u"/root/.cache/morvane/");
    EXPECT_EQ(f.shipped_config, std::u16string(exe_dir) + u"config.ini");
  }
}

TEST(ProfileName, OnlyPlainFolderNamesAreAccepted) {
  struct Case {
    std::u16string name;
    bool ok;
  };
  // The length limit is tested on both sides, 32 characters passing and 33 failing. The name with
  // a NUL is built with an explicit length of 3, since a plain literal would end after "a" and be
  // a valid name.
  const Case cases[] = {
      {u"b", true},         {u"Second_Account-2", true}, {std::u16string(32, u'x'), true},
      {u"", false},         {std::u16string(33, u'x'), false}, {u"..", false},
      {u"a/b", false},      {u".hidden", false},         {u"a b", false},
      {u"名字", false},     {std::u16string(u"a\0b", 3), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::IsProfileName(c.name), c.ok) << base::UTF16ToUTF8(c.name);
}

}  // namespace
