/*
 * Tests the path from an image attribute string to decoded frames. The string is first parsed into
 * fields, its file name is resolved against the resource path and skin folder, and the normalised
 * path then serves as the key of a process-wide cache. Images share a cached entry for as long as
 * one of them holds it, so the cache tests depend on the order in which images load, change their
 * string and clear. Decoding uses real files written by the fixture.
 */
#include "skin/image.h"

#include <gtest/gtest.h>

#include "skin/global_manager.h"
#include "test_util.h"

namespace {

using skin_test::U16;
using skin_test::U8;

TEST(ImageAttribute, DefaultsForAPlainFileName) {
  ui::ImageAttribute a;
  a.SetImageString(u"bk.png");
  EXPECT_EQ(a.image_string, u"bk.png");
  EXPECT_EQ(a.file_name, u"bk.png");
  // -1 on all sides marks a rectangle as not given, which keeps it distinct from a real one at 0.
  // The corner has no such state and starts at zero.
  EXPECT_EQ(a.dest, (ui::IntRect{-1, -1, -1, -1}));
  EXPECT_EQ(a.source, (ui::IntRect{-1, -1, -1, -1}));
  EXPECT_EQ(a.corner, (ui::IntRect{0, 0, 0, 0}));
  EXPECT_EQ(a.fade, 255);
  EXPECT_FALSE(a.xtiled);
  EXPECT_FALSE(a.ytiled);
  EXPECT_EQ(a.play_count, -1);
  EXPECT_TRUE(ui::ImageAttribute::IsUnset(a.dest));
}

TEST(ImageAttribute, ReadsKeyValuePairs) {
  ui::ImageAttribute a;
  a.SetImageString(
      u"file='bk.png' dest='1,2,3,4' source='0 0 10 10' corner='4,4,4,4' fade='128' xtiled='true' ytiled='True' "
      u"playcount='3' ignored='x'");
  EXPECT_EQ(a.file_name, u"bk.png");
  EXPECT_EQ(a.dest, (ui::IntRect{1, 2, 3, 4}));
  EXPECT_EQ(a.source, (ui::IntRect{0, 0, 10, 10}));
  EXPECT_EQ(a.corner, (ui::IntRect{4, 4, 4, 4}));
  EXPECT_EQ(a.fade, 128);
  EXPECT_TRUE(a.xtiled);
  // The comparison is case-sensitive: "True" does not count as true.
  EXPECT_FALSE(a.ytiled);
  EXPECT_EQ(a.play_count, 3);
}

TEST(ImageAttribute, StopsWhereTheSyntaxEnds) {
  // Fade is stored in eight bits: 300 is 256 + 44, so 44 remains, and -1 becomes 255. An expected
  // fade of 255 elsewhere means the pair was never reached and the default stands.
  struct Case {
    const char* name;
    std::u16string value;
    std::u16string file;
    uint8_t fade;
  } cases[] = {
      {"fade keeps the low 8 bits", u"file='a.png' fade='300'", u"a.png", 44},
      {"negative fade wraps", u"file='a.png' fade='-1'", u"a.png", 255},
      {"comma after a pair ends reading", u"file='a.png',fade='128'", u"a.png", 255},
      {"upper-case key keeps the whole string", u"FILE='x.png'", u"FILE='x.png'", 255},
      {"res sets the file", u"res='r.png'", u"r.png", 255},
      {"white space around '='", u"  file = 'a.png'   fade = '7'", u"a.png", 7},
      {"space before the apostrophe of a later pair", u"file='a.png' fade= '7'", u"a.png", 7},
      {"tab after a pair ends reading", u"file='a.png'\tfade='7'", u"a.png", 255},
      {"double quotes stop", u"file=\"a.png\"", u"file=\"a.png\"", 255},
      {"unterminated value is not applied", u"fade='7' file='a.png", u"fade='7' file='a.png", 7},
      {"empty value changes nothing", u"file='' fade='9'", u"file='' fade='9'", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::ImageAttribute a;
    a.SetImageString(c.value);
    // The file name starts out as the whole string and is replaced only by a completed, non-empty
    // file or res pair. That is why the cases that fail to parse one expect the full input here,
    // even when a fade pair was applied.
    EXPECT_EQ(a.file_name, c.file);
    EXPECT_EQ(a.fade, c.fade);
    EXPECT_EQ(a.image_string, c.value);
  }
}

TEST(ImageAttribute, SettingAgainResetsEveryField) {
  ui::ImageAttribute a;
  a.SetImageString(u"file='a.png' corner='1,1,1,1' xtiled='true'");
  // image_string holds the first string here, so the condition is false and "b.png" is set. A
  // plain name mentions neither corner nor xtiled, so both must fall back to their defaults.
  a.SetImageString(a.image_string == u"" ? u"" : u"b.png");
  EXPECT_EQ(a.file_name, u"b.png");
  EXPECT_EQ(a.corner, (ui::IntRect{0, 0, 0, 0}));
  EXPECT_FALSE(a.xtiled);
  a.SetImageString(a.image_string);  // a view into the attribute itself
  // Resetting the fields before the argument has been read would wipe the text being parsed,
  // because both are the same string.
  EXPECT_EQ(a.file_name, u"b.png");
}

TEST(ImagePath, ResolvesAgainstTheSkinFolderAndNormalises) {
  struct Case {
    std::u16string file;
    std::u16string folder;
    std::u16string path;
  } cases[] = {
      {u"bk.png", u"cef/", u"/t/cef/bk.png"},
      {u"bk.png", u"cef", u"/t/cef/bk.png"},
      {u"bk.png", u"cef\\", u"/t/cef/bk.png"},
      {u"../public/bk/bk_shadow.png", u"cef/", u"/t/cef/../public/bk/bk_shadow.png"},
      {u"img/a\\\\b//c.png", u"cef/", u"/t/cef/img/a/b/c.png"},
      {u"/abs/x.png", u"cef/", u"/abs/x.png"},
      {u"a.png", u"", u"/t/a.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.file));
    // Runs of slashes and backslashes become one slash, a folder without a trailing separator gets
    // one, and an absolute file ignores both base and folder. ".." is kept as written, so two
    // routes to one file through different folders give different paths.
    EXPECT_EQ(ui::ResolveImagePath(c.file, u"/t/", c.folder), c.path);
  }
  EXPECT_EQ(ui::ResolveImagePath(u"img/x.png", u"/t/", u"cef/"),
            ui::ResolveImagePath(u"img\\\\x.png", u"/t/", u"cef/"));
}

// A 2x1 GIF with two frames shown for 100 and 200 ms.
const unsigned char kTwoFrameGif[] = {
    'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0,                // screen 2x1, 2-colour table
    0, 0, 0, 255, 255, 255,                                              // black, white
    0x21, 0xF9, 4, 0x00, 10, 0, 0, 0,                                    // 100 ms
    0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0,                // frame 1
    0x21, 0xF9, 4, 0x00, 20, 0, 0, 0,                                    // 200 ms
    0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0,                // frame 2
    0x3B};

// Provides a resource tree with one picture in three formats, an animation and a file that cannot
// be decoded. Setting the resource path here lets the tests pass only the skin folder to
// LoadImage.
class ImageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::GlobalManager::SetResourcePath(dir_.path16());
    // The picture is 3 wide and 2 high with 8 bits per channel and alpha; the fill value below is
    // in RGBA order, so it is opaque red.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 3, 2);
    gdk_pixbuf_fill(pixbuf, 0xff0000ff);
    // The folders must exist first, since saving a pixbuf does not create them.
    std::filesystem::create_directories(dir_.path() / "cef");
    std::filesystem::create_directories(dir_.path() / "public");
    // This one lies outside "cef", so that tests have to reach it through "../public".
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, (dir_.path() / "public/red.png").c_str(), "png", nullptr, nullptr));
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, (dir_.path() / "cef/red.bmp").c_str(), "bmp", nullptr, nullptr));
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, (dir_.path() / "cef/red.jpg").c_str(), "jpeg", nullptr, nullptr));
    g_object_unref(pixbuf);
    // The length is passed explicitly because the GIF holds zero bytes, at which a string built
    // from the bare pointer would end.
    dir_.Write("cef/anim.gif", std::string(reinterpret_cast<const char*>(kTwoFrameGif), sizeof(kTwoFrameGif)));
    dir_.Write("cef/broken.png", "not an image");
  }
  void TearDown() override { ui::GlobalManager::SetResourcePath(u""); }
  skin_test::ScratchDir dir_;
};

TEST_F(ImageCacheTest, DecodesEachFormat) {
  for (const char16_t* file : {u"../public/red.png", u"red.bmp", u"red.jpg"}) {
    SCOPED_TRACE(U8(file));
    ui::Image image;
    image.SetImageString(file);
    ASSERT_TRUE(image.LoadImage(u"cef/"));
    EXPECT_EQ(image.GetImageInfo()->GetWidth(), 3);
    EXPECT_EQ(image.GetImageInfo()->GetHeight(), 2);
    EXPECT_FALSE(image.GetImageInfo()->IsAnimated());
  }
}

TEST_F(ImageCacheTest, KeepsEveryGifFrameWithItsDelay) {
  ui::Image image;
  image.SetImageString(u"file='anim.gif' playcount='2'");
  ASSERT_TRUE(image.LoadImage(u"cef/"));
  const auto& info = *image.GetImageInfo();
  ASSERT_EQ(info.GetFrameCount(), 2u);
  // GIF delays count hundredths of a second, so the stored 10 and 20 become 100 and 200 ms.
  EXPECT_EQ(info.GetFrame(0).delay_ms, 100);
  EXPECT_EQ(info.GetFrame(1).delay_ms, 200);
  EXPECT_EQ(info.GetWidth(), 2);
}

TEST_F(ImageCacheTest, SharesOneImagePerPathAndFreesItWithTheLastUser) {
  auto& cache = ui::ImageCache::GetInstance();
  // The cache outlives this test, so counts are compared with the starting value rather than with
  // zero.
  const size_t before = cache.GetCachedCount();
  ui::Image a, b;
  a.SetImageString(u"../public/red.png");
  // This is a different spelling of the same file: the doubled separators collapse to the path
  // that image a uses.
  b.SetImageString(u"..\\\\public//red.png");
  ASSERT_TRUE(a.LoadImage(u"cef/"));
  ASSERT_TRUE(b.LoadImage(u"cef"));
  EXPECT_EQ(a.GetImageInfo(), b.GetImageInfo());
  EXPECT_EQ(cache.GetCachedCount(), before + 1);
  // Copied, because image a is about to let go of the object that owns the path.
  const std::u16string path = a.GetImageInfo()->GetPath();
  // Loading again for the same path keeps the held image.
  const ui::ImageInfo* held = a.GetImageInfo().get();
  ASSERT_TRUE(a.LoadImage(u"cef/"));
  EXPECT_EQ(a.GetImageInfo().get(), held);
  a.SetImageString(u"red.bmp");  // drops the old image
  // Image b still holds the entry, so it survives the change in a. red.bmp is only named, not
  // loaded, so it adds no entry and the count can return to its start.
  EXPECT_TRUE(cache.IsCached(path));
  b.ClearImage();
  EXPECT_FALSE(cache.IsCached(path));
  EXPECT_EQ(cache.GetCachedCount(), before);
}

TEST_F(ImageCacheTest, UnreadableFilesDrawNothingAndAreNotCached) {
  // "." resolves to the folder itself, which exists but cannot be decoded.
  for (const char16_t* file : {u"broken.png", u"missing.png", u"."}) {
    ui::Image image;
    image.SetImageString(file);
    EXPECT_FALSE(image.LoadImage(u"cef/"));
    EXPECT_EQ(image.GetImageInfo(), nullptr);
  }
}

}  // namespace
