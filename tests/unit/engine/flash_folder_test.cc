/*
 * Builds a small but complete runtime folder on disk, damages it in one way at a time and checks
 * which of two checks notices. ReadFlashFolder looks at the folder and at the structure of its
 * modules, and CheckFlashLoader then compares the names in the loader's text with the files found.
 * The second needs the FlashFolder that the first has filled, so it runs only after a successful
 * read.
 */
#include "engine/webkit/flash_folder.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine::webkit {
namespace {

// A module of one section: the header, section 1 of 2 bytes.
const std::string kModule("\0asm\1\0\0\0\1\2\0\0", 12);
// A loader naming one chunk (by the table the real loader has) and one module.
const char kLoader[] = "var c=\"core.ruffle.\"+{482:\"ab12cd\"}[e]+\".js\";var m=\"72a2ff.wasm\";";

// A runtime folder made in the test, removed with its files.
class FixtureFolder {
 public:
  FixtureFolder() {
    gchar* path = g_dir_make_tmp("flash-folder-XXXXXX", nullptr);
    path_ = path ? path : "";
    // The path has been copied into the string by now, so GLib's buffer can go; g_free accepts
    // null as well.
    g_free(path);
    Write("ruffle.js", kLoader);
    Write("core.ruffle.ab12cd.js", "export{};");
    Write("72a2ff.wasm", kModule);
    Write("package.json", "{\n  \"name\": \"@ruffle-rs/ruffle\",\n  \"version\": \"0.6.0\"\n}\n");
  }
  // The files have to go first, since a folder is removed only when empty. Subfolders are not
  // descended into, and the tests create none.
  ~FixtureFolder() {
    if (GDir* dir = g_dir_open(path_.c_str(), 0, nullptr)) {
      for (const char* name = g_dir_read_name(dir); name; name = g_dir_read_name(dir))
        g_remove((path_ + "/" + name).c_str());
      g_dir_close(dir);
    }
    g_rmdir(path_.c_str());
  }
  // The length is passed explicitly because a module contains zero bytes. A failed assertion here
  // leaves only this function, not the calling test.
  void Write(const std::string& name, const std::string& contents) {
    ASSERT_TRUE(g_file_set_contents((path_ + "/" + name).c_str(), contents.data(),
                                    static_cast<gssize>(contents.size()), nullptr));
  }
  void Remove(const std::string& name) { g_remove((path_ + "/" + name).c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(FlashFolder, AWholeFolderPassesBothChecks) {
  FixtureFolder fixture;
  FlashFolder folder;
  std::string error;
  ASSERT_TRUE(ReadFlashFolder(fixture.path(), &folder, &error)) << error;
  EXPECT_EQ(folder.path, fixture.path());
  EXPECT_EQ(folder.version, "0.6.0");
  // Only the loader's own kinds of file are served.
  std::vector<std::string> names;
  for (const auto& [name, full] : folder.files) {
    names.push_back(name);
    EXPECT_EQ(full, fixture.path() + "/" + name);
  }
  // The names come out in sorted order. package.json is read for its version but is not among the
  // files.
  EXPECT_EQ(names, (std::vector<std::string>{"72a2ff.wasm", "core.ruffle.ab12cd.js", "ruffle.js"}));
  EXPECT_TRUE(CheckFlashLoader(folder, &error)) << error;
}

// One kind of damage. When read_passes is false the first check must fail, otherwise the first
// must pass and the second must fail, and error is the beginning of the message from whichever one
// failed.
struct DamageCase {
  const char* name;
  std::function<void(FixtureFolder&)> damage;
  bool read_passes;     // the quick check at start
  const char* error;    // what the failing check says (its start)
};

// The sound module is 12 bytes: 8 of header, a section number, a length of 2 and two bytes of
// content. Cutting it to 11 leaves the section one byte short, and the length 0x7f promises 127
// bytes where one remains. An empty loader is noticed at once, but invalid text in it only when
// the second check reads it.
const DamageCase kDamageCases[] = {
    {"no loader", [](FixtureFolder& f) { f.Remove("ruffle.js"); }, false, "ruffle.js missing"},
    {"empty loader", [](FixtureFolder& f) { f.Write("ruffle.js", ""); }, false, "ruffle.js empty or not text"},
    {"module cut short", [](FixtureFolder& f) { f.Write("72a2ff.wasm", kModule.substr(0, 11)); }, false,
     "72a2ff.wasm missing or not a complete WebAssembly module"},
    {"module of another kind", [](FixtureFolder& f) { f.Write("72a2ff.wasm", "\x89PNG\r\n\x1a\n\0\0\0\0"); }, false,
     "72a2ff.wasm missing or not a complete WebAssembly module"},
    {"section past the end", [](FixtureFolder& f) { f.Write("72a2ff.wasm", std::string("\0asm\1\0\0\0\1\x7f\0", 11)); },
     false, "72a2ff.wasm missing"},
    {"no module at all", [](FixtureFolder& f) { f.Remove("72a2ff.wasm"); }, false, "no WebAssembly module"},
    {"chunk missing", [](FixtureFolder& f) { f.Remove("core.ruffle.ab12cd.js"); }, true,
     "core.ruffle.ab12cd.js missing or empty"},
    {"chunk empty", [](FixtureFolder& f) { f.Write("core.ruffle.ab12cd.js", ""); }, true,
     "core.ruffle.ab12cd.js missing or empty"},
    {"named module missing", [](FixtureFolder& f) {
       f.Remove("72a2ff.wasm");
       // Without another valid module the first check would already fail with "no WebAssembly
       // module", and the missing name would never be looked up.
       f.Write("0000.wasm", kModule);
     }, true, "72a2ff.wasm missing or not a complete WebAssembly module"},
    {"loader not text", [](FixtureFolder& f) { f.Write("ruffle.js", std::string(kLoader) + "\xff\xfe"); }, true,
     "ruffle.js empty or not text"},
    {"loader names nothing", [](FixtureFolder& f) { f.Write("ruffle.js", "console.log(1);"); }, true,
     "ruffle.js names no runtime chunks or WebAssembly modules"},
};

TEST(FlashFolder, DamageIsFoundByTheCheckThatCanSeeIt) {
  for (const DamageCase& c : kDamageCases) {
    // A new folder for each case, so damage does not add up.
    FixtureFolder fixture;
    c.damage(fixture);
    FlashFolder folder;
    std::string error;
    const bool read = ReadFlashFolder(fixture.path(), &folder, &error);
    EXPECT_EQ(read, c.read_passes) << c.name << ": " << error;
    if (read) {
      EXPECT_FALSE(CheckFlashLoader(folder, &error)) << c.name;
    }
    // The message is compared from its start only, and it comes from the first check or the
    // second, whichever failed last.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
  }
}

TEST(FlashFolder, EveryModuleCutInsideItsHeaderOrASectionIsRefused) {
  FixtureFolder fixture;
  // Sizes 0 to 7 cut the header, 9 leaves a section number without a length, 10 a length without
  // content, and 11 half of the content.
  for (size_t size = 0; size < kModule.size(); ++size) {
    if (size == 8)
      continue;  // the header alone is a whole (empty) module
    fixture.Write("72a2ff.wasm", kModule.substr(0, size));
    FlashFolder folder;
    std::string error;
    EXPECT_FALSE(ReadFlashFolder(fixture.path(), &folder, &error)) << size << " bytes";
  }
}

TEST(FlashFolder, MissingFolderOrPackageFile) {
  FlashFolder folder;
  std::string error;
  EXPECT_FALSE(ReadFlashFolder("/nonexistent/flash-folder", &folder, &error));
  EXPECT_EQ(error, "folder not found");

  FixtureFolder fixture;
  fixture.Remove("package.json");
  // Only the version is lost when package.json is absent; the read itself succeeds.
  ASSERT_TRUE(ReadFlashFolder(fixture.path(), &folder, &error)) << error;
  EXPECT_EQ(folder.version, "") << "an unknown version is no fault";
}

TEST(FlashFolder, ContentTypesByKind) {
  EXPECT_STREQ(FlashContentType("72a2ff.wasm"), "application/wasm");
  EXPECT_STREQ(FlashContentType("ruffle.js"), "text/javascript");
  // Kinds other than modules and scripts get the general binary type, even when their ending is
  // well known.
  EXPECT_STREQ(FlashContentType("package.json"), "application/octet-stream");
}

}  // namespace
}  // namespace engine::webkit
