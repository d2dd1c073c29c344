/*
 * Checks the reading of needed library names from ELF files by comparing it with what readelf
 * prints for the same file. The running test program serves as a real sample, and damaged copies
 * of its bytes are written to temporary files that must yield an empty list. The fixture records
 * those files and deletes them after the test.
 */
#include "base/elf_needed.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string SelfPath() {
  char path[4096];
  // readlink adds no terminating NUL, so the string is built from the returned length. A failure
  // gives an empty path.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ElfNeededTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    char path[] = "/tmp/morvane-elf-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    // Recorded so that TearDown can delete it; mkstemp has already put the final name into path.
    files_.push_back(path);
    return path;
  }
  void TearDown() override {
    for (const std::string& path : files_)
      std::remove(path.c_str());
  }
  std::vector<std::string> files_;
};

// What binutils reads from the same file.
std::vector<std::string> ReadelfNeeded(const std::string& path) {
  std::vector<std::string> names;
  FILE* out = popen(("readelf -d '" + path + "' 2>/dev/null").c_str(), "r");
  if (!out)
    return names;
  char line[1024];
  while (fgets(line, sizeof line, out)) {
    const std::string text = line;
    const size_t open = text.find("Shared library: [");
    if (text.find("(NEEDED)") != std::string::npos && open != std::string::npos)
      names.push_back(text.substr(open + 17, text.find(']', open) - open - 17));
  }
  pclose(out);
  return names;
}

TEST_F(ElfNeededTest, ListsTheLibrariesAnObjectNeedsInOrder) {
  for (const std::string& path : {SelfPath(), std::string("/bin/sh")}) {
    SCOPED_TRACE(path);
    const std::vector<std::string> needed = base::ElfNeededLibraries(path);
    // Without this, two empty lists would count as a match, for instance when readelf cannot be
    // run.
    EXPECT_FALSE(needed.empty());
    EXPECT_EQ(needed, ReadelfNeeded(path));
  }
}

TEST_F(ElfNeededTest, FilesThatAreNoWholeObjectGiveNothingOrWhatIsSafe) {
  const std::string self = ReadFile(SelfPath());
  // Ensures that the 64-byte and 4096-byte cuts below really shorten the file.
  ASSERT_GT(self.size(), 4096u);
  std::string wrong_class = self;
  wrong_class[4] = 1;  // 32-bit
  std::string many_headers = self;
  // Both bytes set to 0xff claim 65535 program headers.
  many_headers[56] = static_cast<char>(0xff);  // e_phnum low byte
  many_headers[57] = static_cast<char>(0xff);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "not an object at all\n"},
      {"header only", self.substr(0, 64)},
      {"first page", self.substr(0, 4096)},
      {"32-bit class", wrong_class},
      {"absurd header count", many_headers},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(base::ElfNeededLibraries(Write(c.bytes)).empty());
  }
  EXPECT_TRUE(base::ElfNeededLibraries("/nonexistent/morvane/libnothing.so").empty());
}

}  // namespace
