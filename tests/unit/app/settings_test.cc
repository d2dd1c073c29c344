/*
 * Checks how client settings are read from ini files, first from one file and then from a shipped
 * file with a player's file laid over it. The fixture gives each test a temporary directory,
 * writes the ini text there and hands the path to the reader, whose result carries both the values
 * and a list of messages. A refused value must leave the default, or the shipped value, in place
 * and add a message naming its key. The remaining tests call the checks for memory numbers and
 * hosts directly, without a file.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "base/string_util.h"

namespace {

// A config.ini in a fresh temporary directory.
class ConfigFile : public testing::Test {
 protected:
  void SetUp() override {
    // The pattern must be a local array, not a pointer to a literal, because mkdtemp writes the
    // chosen name into it.
    char pattern[] = "/tmp/morvane_settings_XXXXXX";
    dir_ = mkdtemp(pattern);
    path_ = dir_ + "/config.ini";
  }
  void TearDown() override {
    // The file goes first, since the directory can be removed only once it is empty. A test that
    // adds other files there has to delete them itself.
    std::remove(path_.c_str());
    std::remove(dir_.c_str());
  }
  app::ClientSettings Read(const std::string& text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the reader opens the file. Opening also truncates, which lets a loop call Read again without
    // leftovers from the previous case.
    std::ofstream(path_, std::ios::binary) << text;
    return app::ReadClientSettings(base::UTF8ToUTF16(path_));
  }
  std::string dir_, path_;
};

// Joins the messages one per line, so a test can search for a fragment without depending on which
// message holds it, and can print them all on failure.
std::string Messages(const app::ClientSettings& s) {
  std::string all;
  for (const auto& m : s.messages)
    all += base::UTF16ToUTF8(m) + "\n";
  return all;
}

TEST_F(ConfigFile, ReadsEveryKey) {
  // The text mixes forms that must be accepted: spaces around the equals sign, quotes that are
  // stripped while the space inside them stays, and section and key names in another case.
  const app::ClientSettings s = Read(
      "[mrvn]\nuid = 10001\nfilename=\"save 1\"\n"
      "[CLIENT]\nPortal_Host=portal.example.com\npay_host=pay.example.com:8443\n"
      "game_host=[::1]:9000\ntitle_code_page=GB18030\nmemory_limit_mb=512\nmemory_check_seconds=2\n");
  EXPECT_EQ(s.uid, u"10001");
  EXPECT_EQ(s.filename, u"save 1");
  EXPECT_EQ(s.portal_host, u"portal.example.com");
  EXPECT_EQ(s.pay_host, u"pay.example.com:8443");
  EXPECT_EQ(s.game_host, u"[::1]:9000");
  EXPECT_EQ(s.title_code_page, u"GB18030");
  // The memory settings are kept as text, so that "auto" fits too, and become numbers only through
  // SettingNumber.
  EXPECT_EQ(app::SettingNumber(s.memory_limit_mb), 512);
  EXPECT_EQ(app::SettingNumber(s.memory_check_seconds), 2);
  EXPECT_TRUE(s.messages.empty()) << Messages(s);
}

TEST_F(ConfigFile, MissingFileGivesEmptyIdentifiersDefaultsAndOneMessage) {
  // The name none.ini is never written, so this path is missing while its directory exists.
  const app::ClientSettings s = app::ReadClientSettings(base::UTF8ToUTF16(dir_ + "/none.ini"));
  EXPECT_EQ(s.uid, u"");
  EXPECT_EQ(s.filename, u"");
  EXPECT_EQ(s.portal_host, app::kDefaultPortalHost);
  EXPECT_EQ(s.title_code_page, u"GBK");
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_NE(Messages(s).find("no config.ini"), std::string::npos);
}

TEST_F(ConfigFile, NoClientSectionGivesDefaultsAndSaysSo) {
  const app::ClientSettings s = Read("[mrvn]\nuid=7\n");
  EXPECT_EQ(s.uid, u"7");
  EXPECT_EQ(s.filename, u"");
  EXPECT_EQ(s.portal_host, app::kDefaultPortalHost);
  EXPECT_EQ(s.pay_host, app::kDefaultPayHost);
  EXPECT_EQ(s.game_host, app::kDefaultGameHost);
  // One message covers the whole missing section; the keys absent from it are not reported one by
  // one.
  ASSERT_EQ(s.messages.size(), 1u);
  EXPECT_NE(Messages(s).find("no [client] settings"), std::string::npos);
}

// Each case writes a single client line, so every setting must come out as its default: the named
// one because its value is refused, the others because they are absent. The numeric cases sit just
// outside the limits, such as port 0 and 65536, 99 and 65537 MB, or 0 and 3601 seconds.
TEST_F(ConfigFile, OddClientValuesTakeTheirDefaultWithAMessageNamingTheKey) {
  struct Case {
    const char* line;
    const char* key;
    const char* why;
  } cases[] = {
      {"portal_host=", "portal_host", "is empty"},
      {"portal_host=\"\"", "portal_host", "is empty"},
      {"portal_host=http://portal.example.com", "portal_host", "is not a host"},
      {"pay_host=pay.example.com/pay", "pay_host", "is not a host"},
      {"pay_host=pay example.com", "pay_host", "is not a host"},
      {"game_host=game:0", "game_host", "is not a host"},
      {"game_host=game:65536", "game_host", "is not a host"},
      {"game_host=game:", "game_host", "is not a host"},
      {"game_host=user@game", "game_host", "is not a host"},
      {"game_host=[::1", "game_host", "is not a host"},
      {"title_code_page=NO-SUCH-PAGE", "title_code_page", "is not a code page"},
      {"title_code_page=GBK//IGNORE", "title_code_page", "is not a code page"},
      {"boss_key=Z", "boss_key", "is not a shortcut"},
      {"boss_key=Ctrl+Alt", "boss_key", "is not a shortcut"},
      {"boss_key=Ctrl+Ctrl+Z", "boss_key", "is not a shortcut"},
      {"memory_limit_mb=99", "memory_limit_mb", "is not auto, 0 or a number"},
      {"memory_limit_mb=65537", "memory_limit_mb", "is not auto, 0 or a number"},
      {"memory_limit_mb=2G", "memory_limit_mb", "is not auto, 0 or a number"},
      {"memory_limit_mb=-1", "memory_limit_mb", "is not auto, 0 or a number"},
      {"memory_limit_mb=99999999999", "memory_limit_mb", "is not auto, 0 or a number"},
      {"memory_check_seconds=0", "memory_check_seconds", "is not a number from 1"},
      {"memory_check_seconds=3601", "memory_check_seconds", "is not a number from 1"},
      {"memory_check_seconds=1.5", "memory_check_seconds", "is not a number from 1"},
  };
  for (const Case& c : cases) {
    const app::ClientSettings s = Read(std::string("[client]\n") + c.line + "\n");
    EXPECT_EQ(s.portal_host, app::kDefaultPortalHost) << c.line;
    EXPECT_EQ(s.pay_host, app::kDefaultPayHost) << c.line;
    EXPECT_EQ(s.game_host, app::kDefaultGameHost) << c.line;
    EXPECT_EQ(s.title_code_page, u"GBK") << c.line;
    EXPECT_EQ(s.boss_key, app::kDefaultBossKey) << c.line;
    EXPECT_EQ(s.memory_limit_mb, app::kDefaultMemoryLimitMb) << c.line;
    EXPECT_EQ(s.memory_check_seconds, app::kDefaultMemoryCheckSeconds) << c.line;
    const std::string messages = Messages(s);
    // Key and reason are looked up separately, so the wording between them may change without
    // breaking the test.
    EXPECT_NE(messages.find(c.key), std::string::npos) << c.line << ": " << messages;
    EXPECT_NE(messages.find(c.why), std::string::npos) << c.line << ": " << messages;
  }
}

// An identifier of 300 characters keeps its first 255, but a host is not cut, as a shortened host
// would name a different machine; it falls back to the default.
TEST_F(ConfigFile, LongValuesAreCutForIdentifiersAndRefusedForHosts) {
  const std::string long_value(300, 'x');
  const app::ClientSettings s =
      Read("[mrvn]\nuid=" + long_value + "\nfilename=" + long_value + "\n[client]\nportal_host=" + long_value + "\n");
  EXPECT_EQ(s.uid, std::u16string(255, u'x'));
  EXPECT_EQ(s.filename, std::u16string(255, u'x'));
  EXPECT_EQ(s.portal_host, app::kDefaultPortalHost);
  EXPECT_NE(Messages(s).find("longer than 255"), std::string::npos);
}

// Unlike an empty host, an empty boss_key is a valid value and must stay empty instead of turning
// into the default. Only a missing key gives Ctrl+Alt+Z.
TEST_F(ConfigFile, BossKeyIsReadAsWrittenAndEmptyTurnsItOff) {
  struct Case {
    const char* text;  // the [client] lines
    const char16_t* boss_key;
  } cases[] = {
      {"portal_host=p\n", u"Ctrl+Alt+Z"},  // missing: the default
      {"boss_key=Ctrl+Shift+F12\n", u"Ctrl+Shift+F12"},
      {"boss_key = \"Super+B\"\n", u"Super+B"},
      {"boss_key=\n", u""},
      {"boss_key=\"\"\n", u""},
  };
  for (const Case& c : cases) {
    const app::ClientSettings s = Read(std::string("[client]\n") + c.text);
    EXPECT_EQ(s.boss_key, c.boss_key) << c.text;
    // Other messages are allowed here; just those that mention boss_key count as a failure.
    EXPECT_EQ(Messages(s).find("boss_key"), std::string::npos) << c.text << Messages(s);
  }
}

// The two checks have different ranges: 1 is a valid interval but too small for a limit, and 65536
// the reverse. SettingNumber applies neither range, so it still returns 1 and 65536, and it gives
// 0 for text it does not take as a number, "auto" included.
TEST(MemorySettings, TakeDecimalNumbersInTheirRangeOnly) {
  struct Case {
    const char16_t* value;
    bool limit_ok, interval_ok;
    int number;
  } cases[] = {
      {u"0", true, false, 0},       {u"100", true, true, 100},      {u"65536", true, false, 65536},
      {u"1", false, true, 1},       {u"3600", true, true, 3600},   {u"", false, false, 0},
      {u"+5", false, false, 0},     {u" 5", false, false, 0},       {u"5e3", false, false, 0},
      {u"0x100", false, false, 0},  {u"1234567890", false, false, 0}, {u"auto", true, false, 0},
      {u"AUTO", false, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::IsMemoryLimit(c.value), c.limit_ok) << base::UTF16ToUTF8(c.value);
    EXPECT_EQ(app::IsMemoryCheckInterval(c.value), c.interval_ok) << base::UTF16ToUTF8(c.value);
    EXPECT_EQ(app::SettingNumber(c.value), c.number) << base::UTF16ToUTF8(c.value);
  }
}

// Auto takes half the machine's memory and holds it between 4096 and 65536. So 15900 gives 7950,
// 7850 would give 3925 and is raised to 4096, and 512000 would give 256000 and is cut to 65536. An
// unknown size of 0 also ends at 4096. A written number ignores the machine, and "0" stays 0.
TEST(MemorySettings, AutoIsHalfTheMachineNeverBelowABigGamesHeap) {
  struct Case {
    const char16_t* value;
    uint64_t machine_mb;
    int limit_mb;
  } cases[] = {
      // Machines as the system reports them (a little under their size).
      {u"auto", 7'850, 4096},     {u"auto", 15'900, 7950},   {u"auto", 32'000, 16000},
      {u"auto", 2'048, 4096},     {u"auto", 0, 4096},        {u"auto", 512'000, 65536},
      {u"2048", 32'000, 2048},    {u"0", 32'000, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::MemoryLimitMb(c.value, c.machine_mb), c.limit_mb) << base::UTF16ToUTF8(c.value) << " on "
                                                                       << c.machine_mb;
  EXPECT_GT(app::MachineMemoryMb(), 0u);
  EXPECT_EQ(app::ClientSettings().memory_limit_mb, u"auto");
}

// The shipped file, then the player's, key by key. kNone: no such file;
// kFolder: a folder where the player's file should be.
constexpr const char* kNone = nullptr;
// Serves as a marker recognised by its address, so its text is never written to a file. Being a
// named array, it has one address for the table and the comparison.
constexpr char kFolder[] = "<folder>";
// Sets all three hosts to values the cases can tell from the player's, so the result shows which
// file a value came from.
constexpr char kShipped[] =
    "[mrvn]\nuid=10001\nfilename=demo\n"
    "[client]\nportal_host=127.0.0.1:18080\npay_host=127.0.0.1:18082\ngame_host=127.0.0.1:18081\n";

TEST_F(ConfigFile, ThePlayersFileReplacesTheShippedOneKeyByKey) {
  struct Case {
    const char* name;
    const char* shipped;
    const char* user;
    const char16_t* uid;
    const char16_t* portal_host;
    const char16_t* pay_host;
    bool offscreen;
    const char* message;  // a part of the one message expected; "" for none
  } cases[] = {
      {"shipped only", kShipped, kNone, u"10001", u"127.0.0.1:18080", u"127.0.0.1:18082", false, ""},
      {"one host replaced", kShipped, "[client]\nportal_host=portal.example.com\n", u"10001",
       u"portal.example.com", u"127.0.0.1:18082", false, ""},
      {"section names in any case", kShipped, "[CLIENT]\nPay_Host=pay.example.com\n[Mrvn]\nUID=7\n", u"7",
       u"127.0.0.1:18080", u"pay.example.com", false, ""},
      {"an empty identifier is a value", kShipped, "[mrvn]\nuid=\n", u"", u"127.0.0.1:18080", u"127.0.0.1:18082",
       false, ""},
      {"a bad host keeps the shipped one", kShipped, "[client]\nportal_host=http://x/\n", u"10001",
       u"127.0.0.1:18080", u"127.0.0.1:18082", false, "user.ini: [client] portal_host is not a host"},
      {"offscreen on", kShipped, "[client]\noffscreen=1\n", u"10001", u"127.0.0.1:18080", u"127.0.0.1:18082", true,
       ""},
      {"odd offscreen keeps the shipped value", "[client]\npay_host=p.example.com\noffscreen=1\n",
       "[client]\noffscreen=on\n", u"", app::kDefaultPortalHost, u"p.example.com", true, "user.ini: [client] offscreen is not 0 or 1"},
      {"an empty file changes nothing", kShipped, "", u"10001", u"127.0.0.1:18080", u"127.0.0.1:18082", false, ""},
      {"client settings in the player's file only", "[mrvn]\nuid=3\n", "[client]\ngame_host=g.example.com\n", u"3",
       app::kDefaultPortalHost, app::kDefaultPayHost, false, ""},
      {"no client settings in either", "[mrvn]\nuid=3\n", "[mrvn]\nfilename=x\n", u"3", app::kDefaultPortalHost,
       app::kDefaultPayHost, false, "no [client] settings"},
      {"no shipped file", kNone, "[client]\nportal_host=portal.example.com\n", u"", u"portal.example.com",
       app::kDefaultPayHost, false, "no config.ini at"},
      {"no file at all", kNone, kNone, u"", app::kDefaultPortalHost, app::kDefaultPayHost, false, "no config.ini at"},
      {"a folder for the player's file", kShipped, kFolder, u"10001", u"127.0.0.1:18080", u"127.0.0.1:18082", false,
       "cannot read"},
  };
  const std::string user = dir_ + "/user.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are cleared first, so that a case with kNone really runs without the file instead
    // of finding the one from the case before.
    std::remove(path_.c_str());
    std::remove(user.c_str());
    if (c.shipped)
      std::ofstream(path_, std::ios::binary) << c.shipped;
    // This compares pointers, not text. A null user skips both branches and creates nothing,
    // whereas an empty string still creates an empty file, which is a case of its own.
    if (c.user == kFolder)
      ASSERT_EQ(mkdir(user.c_str(), 0700), 0);
    else if (c.user)
      std::ofstream(user, std::ios::binary) << c.user;
    const app::ClientSettings s = app::ReadClientSettings(base::UTF8ToUTF16(path_), base::UTF8ToUTF16(user));
    EXPECT_EQ(s.uid, c.uid);
    EXPECT_EQ(s.portal_host, c.portal_host);
    EXPECT_EQ(s.pay_host, c.pay_host);
    EXPECT_EQ(s.offscreen, c.offscreen);
    const std::string messages = Messages(s);
    if (*c.message) {
      // The count is checked too, so a bad value in the player's file must not bring a second
      // message with it.
      EXPECT_EQ(s.messages.size(), 1u) << messages;
      EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    } else {
      EXPECT_TRUE(s.messages.empty()) << messages;
    }
    // Takes away the folder of the kFolder case. On a regular file rmdir fails and changes
    // nothing; that file is removed at the start of the next round.
    rmdir(user.c_str());
  }
  // TearDown knows only config.ini, so a user.ini left here would keep the directory from being
  // removed.
  std::remove(user.c_str());
}

// An IPv6 address needs its brackets, and after them only a colon and port may follow, so
// "[::1]80" is refused. Ports run up to 65535, and a name may not be empty or begin with a dot or
// a hyphen.
TEST(HostSetting, AcceptsAuthorityFormsOnly) {
  struct Case {
    const char16_t* value;
    bool ok;
  } cases[] = {
      {u"127.0.0.1:18080", true}, {u"localhost", true},      {u"a-b.example_1.com:1", true},
      {u"[::1]", true},           {u"[::1]:65535", true},    {u"", false},
      {u":80", false},            {u".example.com", false},  {u"-x.com", false},
      {u"host:80:90", false},     {u"host:8o", false},       {u"host/", false},
      {u"host?x", false},         {u"host#x", false},        {u"[]:80", false},
      {u"[::1]80", false},        {u"[zz::1]", false},       {u"hôst.com", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::IsHostSetting(c.value), c.ok) << base::UTF16ToUTF8(c.value);
}

}  // namespace
