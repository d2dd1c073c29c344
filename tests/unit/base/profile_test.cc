/*
 * Writes small INI files into a fresh temporary directory and compares what
 * GetPrivateProfileString reads back. Tables pair file content with the expected value, covering
 * lookup, trimming, quotes and the cut to a buffer size; a last test feeds random bytes and checks
 * just the length bound. Rows of a table reuse one path, so each write has to replace the previous
 * content before the read.
 */
#include "base/profile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "base/string_util.h"

namespace {

namespace fs = std::filesystem;

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in place, so it needs a writable buffer. dir_ is set only
    // after it succeeds and stays empty otherwise.
    std::string tmpl = (fs::temp_directory_path() / "morvane-profile-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // With an error code, remove_all reports file system errors there instead of throwing, so a
    // failed cleanup does not fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::u16string Write(const std::string& content) {
    const std::string path = dir_ + "/config.ini";
    // The stream is a temporary: it closes at the end of this statement, so the content is on file
    // before the path is returned. Binary mode keeps the bytes as given, and trunc drops the
    // previous row's content.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return base::UTF8ToUTF16(path);
  }

  std::string dir_;
};

TEST_F(ProfileTest, ReadsWithTheProfileRules) {
  struct Case {
    const char* name;
    std::string file;
    std::u16string section;
    std::u16string key;
    std::u16string expected;  // the default is "dflt"
  };
  // Blanks outside the quotes go first, then one matching pair of quotes: ""x"" becomes "x" with
  // its inner pair kept. Lookup stops at the first section that matches, so uid in a second [MRVN]
  // gives the default. The NUL row passes its length, 15, because a plain literal would end at the
  // NUL.
  const Case cases[] = {
      {"plain", "[mrvn]\nuid=123\nfilename=abc\n", u"mrvn", u"filename", u"abc"},
      {"missing section", "[other]\nuid=1\n", u"mrvn", u"uid", u"dflt"},
      {"missing key", "[mrvn]\nfilename=x\n", u"mrvn", u"uid", u"dflt"},
      {"empty file", "", u"mrvn", u"uid", u"dflt"},
      {"ascii case ignored", "[MrVn]\nUID=1\n", u"mrvn", u"uid", u"1"},
      {"non-ascii compares exactly", "[\xC3\x84]\nk=1\n", u"\u00E4", u"k", u"dflt"},
      {"non-ascii names", "[\xC3\x84]\n\xE5\x90\x8D=\xE5\x80\xBC\n", u"\u00C4", u"名", u"值"},
      {"white space around everything", "  [ mrvn ]  \n \t uid  =  \t 12 3 \t \n", u"mrvn", u"uid", u"12 3"},
      {"double quotes keep inner space", "[mrvn]\nuid=  \"  a b  \"  \n", u"mrvn", u"uid", u"  a b  "},
      {"single quotes", "[mrvn]\nuid='x'\n", u"mrvn", u"uid", u"x"},
      {"mismatched quotes stay", "[mrvn]\nuid=\"x'\n", u"mrvn", u"uid", u"\"x'"},
      {"only one pair removed", "[mrvn]\nuid=\"\"x\"\"\n", u"mrvn", u"uid", u"\"x\""},
      {"lone quote stays", "[mrvn]\nuid=\"\n", u"mrvn", u"uid", u"\""},
      {"empty quotes", "[mrvn]\nuid=\"\"\n", u"mrvn", u"uid", u""},
      {"empty value is not the default", "[mrvn]\nuid=\n", u"mrvn", u"uid", u""},
      {"value keeps '=' and ';'", "[mrvn]\nuid=a=b ; c\n", u"mrvn", u"uid", u"a=b ; c"},
      {"crlf", "[mrvn]\r\nuid=5\r\nfilename=f\r\n", u"mrvn", u"uid", u"5"},
      {"no final newline", "[mrvn]\nuid=6", u"mrvn", u"uid", u"6"},
      {"byte-order mark skipped", "\xEF\xBB\xBF[mrvn]\nuid=7\n", u"mrvn", u"uid", u"7"},
      {"comment lines", "[mrvn]\n;uid=1\n  ; uid=2\nuid=3\n", u"mrvn", u"uid", u"3"},
      {"text after the header", "[mrvn] ; player\nuid=1\n", u"mrvn", u"uid", u"1"},
      {"first key wins", "[mrvn]\nuid=1\nUID=2\n", u"mrvn", u"uid", u"1"},
      {"first section wins", "[mrvn]\nuid=1\n[mrvn]\nuid=2\n", u"mrvn", u"uid", u"1"},
      {"later section is not searched", "[mrvn]\nx=1\n[MRVN]\nuid=2\n", u"mrvn", u"uid", u"dflt"},
      {"key of another section", "[a]\nuid=1\n[mrvn]\nfilename=2\n", u"mrvn", u"uid", u"dflt"},
      {"key before any section", "uid=1\n[mrvn]\n", u"mrvn", u"uid", u"dflt"},
      {"broken header ends the section", "[mrvn]\n[broken\nuid=1\n", u"mrvn", u"uid", u"dflt"},
      {"line without '='", "[mrvn]\nuid\nuid=4\n", u"mrvn", u"uid", u"4"},
      {"invalid utf-8 reads as U+FFFD", "[mrvn]\nuid=a\xFF" "b\n", u"mrvn", u"uid", u"a\uFFFDb"},
      {"nul byte in the file", std::string("[mrvn]\nuid=a\0b\n", 15), u"mrvn", u"uid",
       std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = Write(c.file);
    // No row expects "dflt" as a stored value, so a key that is present but empty can be told from
    // a missing one.
    EXPECT_EQ(base::GetPrivateProfileString(c.section, c.key, u"dflt", path), c.expected);
  }
}

TEST_F(ProfileTest, MissingFileGivesTheDefault) {
  // Three paths that give no readable file: a missing name, a directory and an empty path. The
  // default comes back, even when it is empty.
  EXPECT_EQ(base::GetPrivateProfileString(u"mrvn", u"uid", u"", base::UTF8ToUTF16(dir_ + "/none.ini")), u"");
  EXPECT_EQ(base::GetPrivateProfileString(u"mrvn", u"uid", u"d", base::UTF8ToUTF16(dir_)), u"d");  // a directory
  EXPECT_EQ(base::GetPrivateProfileString(u"mrvn", u"uid", u"d", u""), u"d");
}

TEST_F(ProfileTest, ResultIsCutToTheBuffer) {
  const std::string a300(300, 'a');
  const std::u16string a255(255, u'a');
  struct Case {
    const char* name;
    std::string value;  // empty: the key is missing and the default is used
    std::u16string default_value;
    size_t buffer_size;
    std::u16string expected;
  };
  // The size counts one unit for a terminator, so 256 leaves 255 and 4 leaves "abc"; 1 and 0 both
  // give an empty result. A surrogate pair is kept whole or dropped: after 254 letters it would
  // need 256 units, so the result stops at 254, while 253 + 2 = 255 fits.
  const Case cases[] = {
      {"long value", a300, u"", 256, a255},
      {"255 fits", std::string(255, 'a'), u"", 256, a255},
      {"256 does not", std::string(256, 'a'), u"", 256, a255},
      {"quotes removed before the cut", "\"" + std::string(255, 'a') + "\"", u"", 256, a255},
      {"long default", "", std::u16string(300, u'a'), 256, a255},
      {"default loses trailing blanks", "", u" d \t ", 256, u" d"},
      {"small buffer", "abcdef", u"", 4, u"abc"},
      {"buffer of one", "abcdef", u"", 1, u""},
      {"buffer of zero", "abcdef", u"xyz", 0, u""},
      {"no half surrogate pair", std::string(254, 'a') + "\xF0\x9F\x98\x80", u"", 256,
       std::u16string(254, u'a')},
      {"whole pair fits", std::string(253, 'a') + "\xF0\x9F\x98\x80", u"", 256,
       std::u16string(253, u'a') + u"\U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = Write(c.value.empty() ? "[s]\n" : "[s]\nk=" + c.value + "\n");
    EXPECT_EQ(base::GetPrivateProfileString(u"s", u"k", c.default_value, path, c.buffer_size), c.expected);
  }
}

TEST_F(ProfileTest, ArbitraryBytesNeverBreakTheReader) {
  // The fixed seed produces the same 300 files on each run, so a failure can be repeated.
  std::mt19937 random(1234);
  // Mostly syntax characters, the letters of the section and key, and pieces of UTF-8, so random
  // text often comes close to real headers and keys. The draw below leaves out the literal's
  // closing NUL.
  const char alphabet[] = "[]=;'\" \t\r\nkKs\xC3\xA4\xFF\xEF\xBB\xBF";
  for (int round = 0; round < 300; ++round) {
    std::string file;
    const int length = static_cast<int>(random() % 200);
    for (int i = 0; i < length; ++i)
      file += alphabet[random() % (sizeof(alphabet) - 1)];
    const std::u16string value = base::GetPrivateProfileString(u"s", u"k", u"d", Write(file), 16);
    EXPECT_LE(value.size(), 15u);
  }
}

}  // namespace
