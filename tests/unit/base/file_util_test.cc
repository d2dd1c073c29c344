/*
 * Checks the file, directory and environment helpers against the real system, with expected
 * results set up or read back through std::filesystem and plain POSIX calls. Each test that needs
 * files works in its own TempDir, which is deleted when the test ends. Several cases put a NUL
 * inside a name, because a C string would end there and the call would act on a different, shorter
 * name.
 */
#include "base/file_util.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/string_util.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the final name into this buffer, so it is a non-const string passed through
    // data().
    std::string tmpl = (fs::temp_directory_path() / "morvane-base-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    // The overload with an error code reports a failed removal through ec instead of throwing,
    // since an exception leaving a destructor would end the program.
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::u16string u16(const std::string& sub = "") const { return base::UTF8ToUTF16(path_ + sub); }

 private:
  std::string path_;
};

// Replaces any existing content. The stream closes on return, so the caller can read the file
// straight away.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

TEST(FileUtil, ExecutableDirectoryEndsWithSeparatorAndHoldsTheExecutable) {
  const std::u16string dir = base::GetExecutableDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), u'/');
  EXPECT_EQ(dir.back(), u'/');
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  // The directory already ends with a slash, so adding the bare file name must give the full path
  // of the running binary.
  EXPECT_EQ(base::UTF16ToUTF8(dir) + exe.filename().string(), exe.string());
}

TEST(FileUtil, CreateDirectoryRecursiveMakesEveryMissingParent) {
  TempDir tmp;
  // The cases build on each other: the first makes the tree that the second and fourth find
  // already there, which must count as success.
  const std::u16string cases[] = {
      tmp.u16("/a/b/c"),
      tmp.u16("/a/b/c/"),         // existing, trailing separator
      tmp.u16("/x//y///z/"),      // doubled separators
      tmp.u16("/a/b/c"),          // already there
  };
  for (const std::u16string& path : cases) {
    SCOPED_TRACE(base::UTF16ToUTF8(path));
    EXPECT_TRUE(base::CreateDirectoryRecursive(path));
    EXPECT_TRUE(base::IsDirectory(path));
  }
  EXPECT_TRUE(fs::is_directory(tmp.path() + "/x/y/z"));
}

// A file blocks the path both as its last part and as a parent, and an empty path fails as well.
TEST(FileUtil, CreateDirectoryRecursiveFailsWhereAFileIsInTheWay) {
  TempDir tmp;
  WriteFile(tmp.path() + "/file", "x");
  EXPECT_FALSE(base::CreateDirectoryRecursive(tmp.u16("/file")));
  EXPECT_FALSE(base::CreateDirectoryRecursive(tmp.u16("/file/sub")));
  EXPECT_FALSE(base::CreateDirectoryRecursive(u""));
  EXPECT_FALSE(fs::exists(tmp.path() + "/file/sub"));
}

TEST(FileUtil, PathExistsAndIsDirectory) {
  TempDir tmp;
  WriteFile(tmp.path() + "/file", "x");
  struct Case {
    std::u16string path;
    bool exists;
    bool is_directory;
  };
  // The last path would shrink to the temporary directory itself if it were cut at the NUL, and
  // would then wrongly be reported as an existing directory.
  const Case cases[] = {
      {tmp.u16(), true, true},
      {tmp.u16("/file"), true, false},
      {tmp.u16("/missing"), false, false},
      {u"", false, false},
      {tmp.u16() + std::u16string(1, u'\0') + u"/file", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::UTF16ToUTF8(c.path));
    EXPECT_EQ(base::PathExists(c.path), c.exists);
    EXPECT_EQ(base::IsDirectory(c.path), c.is_directory);
  }
}

TEST(FileUtil, ReadFileToStringReadsBytesUnchanged) {
  TempDir tmp;
  // The length of 9 counts three BOM bytes and six more, including the NUL that would otherwise
  // end the string. The literal is split after \xBF because the following "a" would be read as
  // another hex digit.
  std::string content("\xEF\xBB\xBF" "a\r\nb\0c", 9);
  for (int i = 0; i < 5000; ++i)
    content += "0123456789";  // larger than one read
  WriteFile(tmp.path() + "/data", content);
  WriteFile(tmp.path() + "/empty", "");
  EXPECT_EQ(base::ReadFileToString(tmp.u16("/data")), content);
  // An empty file gives an empty string, which is different from the nullopt of a failed read.
  EXPECT_EQ(base::ReadFileToString(tmp.u16("/empty")), std::string());
  // Non-ASCII names reach the system as UTF-8.
  WriteFile(tmp.path() + "/\xE4\xBD\xA0.ini", "k");
  EXPECT_EQ(base::ReadFileToString(tmp.u16("/\xE4\xBD\xA0.ini")), "k");
  // A name in the system's own bytes, which need not be UTF-8.
  WriteFile(tmp.path() + "/\xFF.bin", "raw");
  EXPECT_EQ(base::ReadFileToString(std::string_view(tmp.path() + "/\xFF.bin")), "raw");
}

TEST(FileUtil, ReadFileToStringRefusesWhatIsNotARegularFile) {
  TempDir tmp;
  WriteFile(tmp.path() + "/file", "x");
  ASSERT_EQ(::mkfifo((tmp.path() + "/fifo").c_str(), 0600), 0);
  const std::u16string cases[] = {
      tmp.u16("/missing"),
      tmp.u16(),                                                // a directory
      tmp.u16("/fifo"),                                         // would block a plain open
      tmp.u16("/file") + std::u16string(1, u'\0') + u"x",       // NUL inside the name
      u"",
  };
  for (const std::u16string& path : cases) {
    SCOPED_TRACE(base::UTF16ToUTF8(path));
    EXPECT_EQ(base::ReadFileToString(path), std::nullopt);
    // The converted string lives until the end of the full expression, so the view stays valid
    // during the call.
    EXPECT_EQ(base::ReadFileToString(std::string_view(base::UTF16ToUTF8(path))), std::nullopt);
  }
}

TEST(FileUtil, WriteFileAtomicallyReplacesTheWholeFileAndLeavesNoTemporaryFile) {
  TempDir tmp;
  const std::string path = tmp.path() + "/state.ini";
  // The old content is far longer than the new, so overwriting in place without truncating would
  // leave a tail of o's behind.
  WriteFile(path, std::string(10000, 'o'));
  ASSERT_TRUE(base::WriteFileAtomically(base::UTF8ToUTF16(path), "new"));
  EXPECT_EQ(base::ReadFileToString(base::UTF8ToUTF16(path)), "new");
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Without a mode argument the file must be readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(base::WriteFileAtomically(base::UTF8ToUTF16(path), "", 0644));
  EXPECT_EQ(base::ReadFileToString(base::UTF8ToUTF16(path)), "");
  // After two writes state.ini must be the single entry, so a leftover temporary file would raise
  // the count to 2.
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(tmp.path()))
    ++files;
  EXPECT_EQ(files, 1u);
  // A folder that is not there, a NUL in the name, a directory in the way: false.
  EXPECT_FALSE(base::WriteFileAtomically(tmp.u16("/none/state.ini"), "x"));
  EXPECT_FALSE(base::WriteFileAtomically(tmp.u16("/a") + std::u16string(1, u'\0') + u"b", "x"));
  // The path is the temporary directory itself, which can't be replaced by a file.
  EXPECT_FALSE(base::WriteFileAtomically(tmp.u16(""), "x"));
}

TEST(FileUtil, EnvironmentVariablesRoundTrip) {
  const std::u16string name = u"MORVANE_BASE_TEST_VAR";
  ::unsetenv("MORVANE_BASE_TEST_VAR");
  EXPECT_EQ(base::GetEnvironmentVariable(name), std::nullopt);
  EXPECT_TRUE(base::SetEnvironmentVariable(name, u"/opt/cef:你好"));
  EXPECT_EQ(base::GetEnvironmentVariable(name), u"/opt/cef:你好");
  // Reads the variable without the helper, to show that the UTF-16 value is stored as UTF-8 bytes.
  EXPECT_STREQ(::getenv("MORVANE_BASE_TEST_VAR"), "/opt/cef:\xE4\xBD\xA0\xE5\xA5\xBD");
  EXPECT_TRUE(base::SetEnvironmentVariable(name, u""));
  // Set to empty is not the same as unset: the result holds an empty string and isn't nullopt.
  EXPECT_EQ(base::GetEnvironmentVariable(name), u"");
  ::unsetenv("MORVANE_BASE_TEST_VAR");
}

TEST(FileUtil, EnvironmentRefusesMalformedNamesAndValues) {
  const std::u16string nul(1, u'\0');
  EXPECT_FALSE(base::SetEnvironmentVariable(u"", u"x"));
  EXPECT_FALSE(base::SetEnvironmentVariable(u"A=B", u"x"));
  EXPECT_FALSE(base::SetEnvironmentVariable(u"MORVANE_BASE_TEST_VAR" + nul + u"PATH", u"x"));
  EXPECT_FALSE(base::SetEnvironmentVariable(u"MORVANE_BASE_TEST_VAR", u"x" + nul + u"y"));
  // If the name or value with a NUL had been cut short instead of refused, this variable would now
  // exist.
  EXPECT_EQ(::getenv("MORVANE_BASE_TEST_VAR"), nullptr);
  EXPECT_EQ(base::GetEnvironmentVariable(u""), std::nullopt);
  EXPECT_EQ(base::GetEnvironmentVariable(u"PATH=x"), std::nullopt);
  // Cut at the NUL this would read PATH, which is normally set, so nullopt shows that the whole
  // name was checked.
  EXPECT_EQ(base::GetEnvironmentVariable(u"PATH" + nul + u"x"), std::nullopt);
}

}  // namespace
