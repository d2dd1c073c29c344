// The written movie read back: header fields, and a tag list that ends
// exactly at the end of the file with one ShowFrame per frame.
#include "swf_writer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Reads bit fields from the highest bit of each byte down, and 16-bit and 32-bit numbers from
// whole bytes, low byte first. It keeps a reference to the data, so the string must outlive the
// reader.
class BitReader {
 public:
  explicit BitReader(const std::string& data, size_t at = 0) : data_(data), byte_(at) {}
  uint32_t Bits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      // at() throws past the end, so a file that is too short fails the test instead of giving
      // stray bits.
      const uint8_t byte = static_cast<uint8_t>(data_.at(byte_));
      value = (value << 1) | ((byte >> (7 - bit_)) & 1);
      if (++bit_ == 8) {
        bit_ = 0;
        ++byte_;
      }
    }
    return value;
  }
  int32_t Signed(int count) {
    const uint32_t value = Bits(count);
    // Copies the sign bit into the upper bits: 11101 in five bits is 29 and becomes -3. Widths
    // come from a 5-bit field, at most 31, so the shifts stay in range.
    return count > 0 && (value >> (count - 1)) ? static_cast<int32_t>(value | (~0u << count)) : static_cast<int32_t>(value);
  }
  void Align() {
    if (bit_) {
      bit_ = 0;
      ++byte_;
    }
  }
  uint32_t U16() {
    // Numbers start on a byte boundary; the unused bits of a preceding bit field are dropped.
    Align();
    const uint32_t v = static_cast<uint8_t>(data_.at(byte_)) | (static_cast<uint8_t>(data_.at(byte_ + 1)) << 8);
    byte_ += 2;
    return v;
  }
  uint32_t U32() { return U16() | (U16() << 16); }
  size_t at() const { return byte_; }
  void Skip(size_t n) { byte_ += n; }

 private:
  const std::string& data_;
  size_t byte_;
  int bit_ = 0;
};

TEST(SwfWriter, MovieReadsBack) {
  struct Case {
    int width, height, frames;
    double rate;
  };
  // The sizes need different bit widths, 12.5 tests the fraction of the rate, and the last case
  // has no frames at all.
  const Case cases[] = {{320, 240, 1, 24}, {1, 1, 1, 12.5}, {2000, 1500, 30, 60}, {550, 400, 0, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " frames " << c.frames);
    swf::Movie movie;
    movie.width = c.width;
    movie.height = c.height;
    movie.frame_rate = c.rate;
    movie.background = 0x123456;
    movie.shapes.push_back({10, 20, 30, 40, 0xABCDEF});
    movie.shapes.push_back({0, 0, 1, 1, 0x000000});
    for (int f = 0; f < c.frames; ++f)
      movie.frames.push_back({{1, 1, f * 3, -f}, {2, 2, 0, 0}});
    const std::string bytes = swf::WriteMovie(movie);

    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 3), "FWS");
    EXPECT_EQ(bytes[3], 10);
    BitReader in(bytes, 4);
    // The stored length covers the whole file, including these first eight bytes.
    EXPECT_EQ(in.U32(), bytes.size());
    // The rectangle gives the width of its fields in five bits, then left, right, top and bottom
    // in twentieths of a pixel: 320 pixels are stored as 6400.
    const int bits = static_cast<int>(in.Bits(5));
    EXPECT_EQ(in.Signed(bits), 0);
    EXPECT_EQ(in.Signed(bits), c.width * 20);
    EXPECT_EQ(in.Signed(bits), 0);
    EXPECT_EQ(in.Signed(bits), c.height * 20);
    // The rate has eight fraction bits, so 12.5 is stored as 3200.
    EXPECT_EQ(in.U16(), static_cast<uint32_t>(c.rate * 256));
    // A movie without frames is still written with one.
    const int frames = c.frames == 0 ? 1 : c.frames;
    EXPECT_EQ(in.U16(), static_cast<uint32_t>(frames));

    int show_frames = 0, shapes = 0;
    bool background_seen = false;
    for (;;) {
      // The upper ten bits are the tag's code and the lower six its length. A length of 0x3F means
      // that the real one follows in 32 bits.
      const uint32_t header = in.U16();
      const uint32_t code = header >> 6;
      uint32_t length = header & 0x3F;
      if (length == 0x3F)
        length = in.U32();
      // Checked before the body is read or skipped, so a wrong length ends the test here.
      ASSERT_LE(in.at() + length, bytes.size());
      if (code == 9) {
        background_seen = true;
        // The colour is stored as red, green, blue, not low byte first like the numbers.
        EXPECT_EQ(bytes.substr(in.at(), 3), std::string("\x12\x34\x56"));
      }
      // Code 2 defines a shape and code 1 shows a frame; each comparison adds 1 when it holds.
      shapes += code == 2;
      show_frames += code == 1;
      in.Skip(length);
      if (code == 0)
        break;
    }
    EXPECT_EQ(in.at(), bytes.size());
    EXPECT_TRUE(background_seen);
    EXPECT_EQ(shapes, 2);
    EXPECT_EQ(show_frames, frames);
  }
}

// Tags of a movie in file order: code and body.
std::vector<std::pair<uint32_t, std::string>> Tags(const std::string& bytes) {
  BitReader in(bytes, 8);
  const int bits = static_cast<int>(in.Bits(5));
  // Moves past the rectangle. The four fields can exceed 32 bits together, which does no harm as
  // the value is not used.
  in.Bits(bits * 4);
  in.U16();
  in.U16();
  std::vector<std::pair<uint32_t, std::string>> tags;
  for (;;) {
    const uint32_t header = in.U16();
    uint32_t length = header & 0x3F;
    if (length == 0x3F)
      length = in.U32();
    tags.push_back({header >> 6, bytes.substr(in.at(), length)});
    in.Skip(length);
    // Also stops at the end of the data, so a list without an end tag cannot keep the loop going.
    if ((header >> 6) == 0 || in.at() >= bytes.size())
      return tags;
  }
}

// AVM1 records as the format lays them out: the operation, for codes from
// 0x80 a 16-bit length and its body; a function's body follows its record.
TEST(SwfWriter, ActionsAreEncodedAsTheFormatSays) {
  using A = swf::Actions;
  struct Case {
    const char* what;
    A actions;
    // Given with its length where it holds zero bytes, which would end a plain literal. The push
    // of "ab" has length 4: a type byte, two letters and the closing zero.
    std::string bytes;
  };
  // The function record counts 7 bytes: an empty name, one parameter, "v" with its zero, and the
  // body size; the return behind it is not included. A method call pushes the argument count, the
  // object and the name, in that order.
  const Case cases[] = {
      {"string", A().Push("ab"), std::string("\x96\x04\x00\x00" "ab\x00", 7)},
      {"integer", A().Push(-2), std::string("\x96\x05\x00\x07\xFE\xFF\xFF\xFF", 8)},
      {"boolean, null, undefined", A().Push(true).PushNull().PushUndefined(),
       std::string("\x96\x02\x00\x05\x01\x96\x01\x00\x02\x96\x01\x00\x03", 13)},
      {"one-byte operations", A().Op(A::kGetVariable).Op(A::kCallMethod).Op(A::kReturn), "\x1C\x52\x3E"},
      {"function", A().Function({"v"}, A().Op(A::kReturn)),
       std::string("\x9B\x07\x00\x00\x01\x00v\x00\x01\x00\x3E", 11)},
      {"getURL2 and branches", A().GetUrl2().If(3).Jump(-5),
       std::string("\x9A\x01\x00\x00\x9D\x02\x00\x03\x00\x99\x02\x00\xFB\xFF", 14)},
      {"method call", A().CallMethod(0, A().PushNull(), "f"),
       std::string("\x96\x05\x00\x07\x00\x00\x00\x00\x96\x01\x00\x02\x96\x03\x00\x00" "f\x00\x52", 19)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.actions.bytes(), c.bytes) << c.what;
}

// Records keep their 16-bit lengths true: longer texts are cut, longer function bodies dropped.
TEST(SwfWriter, OverlongRecordsStayWellFormed) {
  using A = swf::Actions;
  const std::string push = A().Push(std::string(70000, 'x')).bytes();
  // The length includes the type byte and the closing zero, so 65533 of the 70000 letters remain.
  ASSERT_EQ(push.size(), 3u + 0xFFFF);
  EXPECT_EQ(static_cast<uint8_t>(push[1]) | (static_cast<uint8_t>(push[2]) << 8), 0xFFFF);
  EXPECT_EQ(push.back(), '\0');
  A long_body;
  // 65536 one-byte operations, one more than a 16-bit body size can hold.
  for (int i = 0; i < 0x10000; ++i)
    long_body.Op(A::kPop);
  // The function itself stays, with a body size of 0.
  EXPECT_EQ(A().Function({}, long_body).bytes(), std::string("\x9B\x05\x00\x00\x00\x00\x00\x00", 8));
}

// A frame's script is a DoAction tag (ending in the end action) before that
// frame's ShowFrame; frames without a script have none.
TEST(SwfWriter, ScriptsHaveTheirFramesTags) {
  swf::Movie movie;
  // Two scripts without frames still give two shown frames. The first script is empty, so no
  // action tag precedes the first ShowFrame.
  movie.scripts.resize(2);
  movie.scripts[1].Op(swf::Actions::kStop);
  std::vector<uint32_t> codes;
  std::string action;
  for (const auto& [code, body] : Tags(swf::WriteMovie(movie))) {
    codes.push_back(code);
    if (code == 12)
      action = body;
  }
  EXPECT_EQ(codes, (std::vector<uint32_t>{69, 9, 1, 12, 1, 0}));
  EXPECT_EQ(action, std::string("\x07\x00", 2));
}

}  // namespace
