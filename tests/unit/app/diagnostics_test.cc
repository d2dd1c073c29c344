/*
 * Checks that identifiers are taken out of settings and log text, that lines about ended web
 * processes are picked from a log, and that both end up in a .tar.gz archive. The text functions
 * are tested on strings in memory. The archive tests use a fixture with a temporary folder: they
 * write the input files there, call WriteDiagnosticsArchive, then list and unpack the result with
 * the system's tar and compare the files. Using tar proves that the format is readable by a
 * program other than the client.
 */
#include "app/diagnostics.h"

#include <gtest/gtest.h>
#include <glib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/string_util.h"
#include "engine/runtime.h"

namespace {

// A file that cannot be opened reads as an empty string, so a check that some text is absent would
// pass on it. Binary mode keeps the bytes as they are.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Debian's tar, with no shell, on an archive; its standard output.
std::string Tar(const std::vector<std::string>& args, int* status) {
  // The pointers borrow the strings in args, which outlive the spawn call. The casts are there
  // because GLib takes non-const argument strings.
  std::vector<char*> argv{const_cast<char*>("tar")};
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  // GLib finds the end of the argument list by this null entry.
  argv.push_back(nullptr);
  gchar* out = nullptr;
  // When tar cannot be started, status is not written, so the value the caller put there stays.
  g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, nullptr, status, nullptr);
  // The output pointer is still null after a failed start, and a std::string must not be built
  // from null.
  std::string text = out ? out : "";
  g_free(out);
  return text;
}

// The whole line is replaced, with its spacing and value, but its line ending stays: "  UID = 7
// \r\n" becomes "; uid removed\r\n", and a last line without a newline gets none. The key must
// match in full, so "uids" and "my_uid" are kept.
TEST(Diagnostics, IdentifiersLeaveTheSettingsWhateverTheirSectionCaseOrSpacing) {
  struct Case {
    const char* config;
    const char* expected;
  } cases[] = {
      {"[mrvn]\nuid=10001\nfilename=save\n", "[mrvn]\n; uid removed\n; filename removed\n"},
      {"[MRVN]\r\n  UID = 7 \r\nFileName=\"a b\"\r\n", "[MRVN]\r\n; uid removed\r\n; filename removed\r\n"},
      {"[client]\nportal_host=p\nuid=1", "[client]\nportal_host=p\n; uid removed"},
      {"; uid=1 in a comment is no key\nuids=2\nmy_uid=3\n", "; uid=1 in a comment is no key\nuids=2\nmy_uid=3\n"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::RemoveIdentifiers(c.config), c.expected) << c.config;
}

TEST(Diagnostics, IdentifiersLeaveTheLogAsValuesAndAsUrlParameters) {
  // The lines cover three cases: known values in a URL, an unknown value in a "UID" parameter, and
  // a known value inside another word, "hero10001".
  const std::string log =
      "[1:INFO:engine] load http://p/game/s/wdAccess/?name=mrvn&uid=10001&suid=hero\n"
      "[2:INFO:engine] load http://g/wd/play?m=game&UID=42|x\n"
      "[3:WARNING:js] hero10001 said hi\n"
      "[4:INFO:engine] 7 pages\n";
  const std::string out = app::RemoveIdentifiersFromLog(log, {"10001", "hero", "7"});
  EXPECT_EQ(out.find("10001"), std::string::npos) << out;
  EXPECT_EQ(out.find("hero"), std::string::npos) << out;
  // 42 is not in the list of values, so it can only be found by its parameter name, here in
  // capitals.
  EXPECT_EQ(out.find("UID=42"), std::string::npos) << out;
  EXPECT_NE(out.find("uid=(removed)&suid=(removed)"), std::string::npos) << out;
  // A value too short to be told from other text stays where it is not a parameter.
  EXPECT_NE(out.find("7 pages"), std::string::npos) << out;
}

// A line as the engine writes it when a page's web process ends.
std::string Ended(const std::string& reason, int page) {
  // The marker comes from the engine's header, so these lines follow it if its text changes.
  return "[x:WARNING:engine] " + std::string(engine::kWebProcessEndedMarker) + reason + " (page " +
         std::to_string(page) + ")";
}

TEST(Diagnostics, TerminationsAreTheLastLinesWithTheEnginesMarker) {
  std::string log;
  // Pages 0 to 29 crash and page 99 follows, so the last three terminations are pages 28, 29 and
  // 99, oldest first.
  for (int i = 0; i < 30; ++i) {
    log += "[x:INFO:engine] page loaded\n";
    log += Ended("crashed", i) + "\n";
  }
  // No newline follows, so an unfinished last line has to count as well.
  log += Ended("exceeded its memory limit", 99);
  const std::vector<std::string> lines = app::RecentTerminations(log, 3);
  // An assertion stops the test here, because the indexes below would run past a shorter list.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("crashed (page 28)"), std::string::npos) << lines[0];
  EXPECT_NE(lines[2].find("exceeded its memory limit (page 99)"), std::string::npos) << lines[2];
  EXPECT_TRUE(app::RecentTerminations("no such line\n", 20).empty());
}

// SetUp makes a new folder for each test and TearDown deletes it with everything in it, including
// after a failed assertion in the test body.
class DiagnosticsArchive : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array.
    char pattern[] = "/tmp/morvane_diag_XXXXXX";
    dir_ = std::string(mkdtemp(pattern)) + "/";
  }
  void TearDown() override {
    int status = 0;
    gchar* argv[] = {const_cast<gchar*>("rm"), const_cast<gchar*>("-rf"), const_cast<gchar*>(dir_.c_str()), nullptr};
    g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, &status, nullptr);
  }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next call reads it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ + name, std::ios::binary) << text; }
  // Ends with "/", so file names are appended to it directly.
  std::string dir_;
};

TEST_F(DiagnosticsArchive, TarReadsTheArchiveWithEveryFileAndNoIdentifier) {
  Write("config.ini", "[mrvn]\nuid=10001\nfilename=hero\n[client]\nportal_host=p.example\n");
  std::string log;
  for (int i = 0; i < 2000; ++i)  // more than one tar block, not a multiple of it
    log += "[x:INFO:engine] line " + std::to_string(i) + " of http://p/?uid=10001&suid=hero\n";
  log += Ended("crashed", 3) + "\n";
  Write("cef.log", log);
  mkdir((dir_ + "home").c_str(), 0700);
  // The last path names a file that is never written: a missing settings file must be left out
  // without making the archive fail.
  app::DiagnosticsInput input{"WebKitGTK 2.50.0", "Ruffle 0.6.0", "software (no GPU device)", u"b",
                              base::UTF8ToUTF16(dir_ + "cef.log"), base::UTF8ToUTF16(dir_ + "config.ini"),
                              base::UTF8ToUTF16(dir_ + "none.ini")};
  std::string error;
  const std::string path = base::UTF16ToUTF8(app::WriteDiagnosticsArchive(input, base::UTF8ToUTF16(dir_ + "home/"), &error));
  ASSERT_FALSE(path.empty()) << error;
  EXPECT_NE(path.find("/home/morvane-diagnostics-"), std::string::npos) << path;
  EXPECT_NE(path.find("-b.tar.gz"), std::string::npos) << path;
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions. A plain creation under the
  // common umask 022 would give 0644, so owner-only access has to be asked for.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Starts at -1 so that a tar that never ran fails the check below.
  int status = -1;
  const std::string listing = Tar({"-tzf", path}, &status);
  ASSERT_EQ(status, 0) << listing;
  // The leading "/" keeps an entry "user-config.ini" from passing for "config.ini".
  for (const char* name : {"versions.txt", "renderer.txt", "terminations.txt", "cef.log", "config.ini"})
    EXPECT_NE(listing.find(std::string("/") + name + "\n"), std::string::npos) << name << " in\n" << listing;
  EXPECT_EQ(listing.find("user-config.ini"), std::string::npos) << "a missing file came along";

  const std::string out = dir_ + "out/";
  mkdir(out.c_str(), 0700);
  // Dropping the first path component puts the files straight into out/, so the test need not know
  // the name of the archive's top folder.
  Tar({"-xzf", path, "-C", out, "--strip-components=1"}, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ReadFile(out + "versions.txt"),
            std::string("client: Morvane ") + app::ClientVersion() +
                "\nengine: WebKitGTK 2.50.0\nSWF runtime: Ruffle 0.6.0\nprofile: b\n");
  EXPECT_EQ(ReadFile(out + "renderer.txt"), "software (no GPU device)\n");
  EXPECT_NE(ReadFile(out + "terminations.txt").find("web process ended: crashed (page 3)"), std::string::npos);
  const std::string unpacked_log = ReadFile(out + "cef.log");
  EXPECT_NE(unpacked_log.find("line 1999 of"), std::string::npos) << "the log is cut";
  EXPECT_EQ(ReadFile(out + "config.ini"), "[mrvn]\n; uid removed\n; filename removed\n[client]\nportal_host=p.example\n");
  for (const char* name : {"versions.txt", "terminations.txt", "cef.log", "config.ini"}) {
    const std::string text = ReadFile(out + name);
    EXPECT_EQ(text.find("10001"), std::string::npos) << name;
    EXPECT_EQ(text.find("hero"), std::string::npos) << name;
  }

  // A second archive in the same second gets a name of its own; the first stays.
  const std::string again = base::UTF16ToUTF8(app::WriteDiagnosticsArchive(input, base::UTF8ToUTF16(dir_ + "home/"), &error));
  ASSERT_FALSE(again.empty()) << error;
  EXPECT_NE(again, path);
  EXPECT_EQ(stat(path.c_str(), &info), 0);
}

TEST_F(DiagnosticsArchive, AFolderThatCannotBeWrittenGivesNoPathAndAReason) {
  app::DiagnosticsInput input;
  std::string error;
  // /proc takes no new folders even from root, so this also fails when the tests run as root.
  EXPECT_TRUE(app::WriteDiagnosticsArchive(input, u"/proc/no-such-folder/", &error).empty());
  EXPECT_FALSE(error.empty());
}

}  // namespace
