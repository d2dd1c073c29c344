/*
 * Turns a movie description into the bytes of an uncompressed SWF file and assembles the AVM1
 * bytecode its frames run. A bit-level writer produces each structure, and every tag body is
 * wrapped with its code and length and appended to one string in playing order: file attributes,
 * background, shapes, then each frame's placements, script and show-frame tag. The file header is
 * built after the tags because it holds the frame count and total length. Scripts are put together
 * beforehand by chained calls that append records to a byte string.
 */
#include "swf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace swf {

namespace {

// The format measures coordinates in twentieths of a pixel, so x = 40 is written as 800.
constexpr int kTwips = 20;

// Tag codes of the format.
enum Tag : uint16_t {
  kEnd = 0,
  kShowFrame = 1,
  kDefineShape = 2,
  kSetBackgroundColor = 9,
  kDoAction = 12,
  kPlaceObject2 = 26,
  kFileAttributes = 69,
};

// Bit fields are written most significant bit first and padded to a byte
// where the format says a structure is byte-aligned.
class BitWriter {
 public:
  // Appends the low count bits of value; higher bits are ignored and a count of 0 writes nothing.
  void Bits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      current_ = static_cast<uint8_t>((current_ << 1) | ((value >> i) & 1));
      if (++used_ == 8)
        Flush();
    }
  }
  void Signed(int32_t value, int count) { Bits(static_cast<uint32_t>(value) & Mask(count), count); }
  // Moves the bits held so far to the top of the byte and fills the rest with zeros. On a byte
  // boundary it adds nothing, so it may be called repeatedly.
  void Align() {
    if (used_ > 0) {
      current_ = static_cast<uint8_t>(current_ << (8 - used_));
      Flush();
    }
  }
  void U8(uint8_t value) {
    Align();
    out_.push_back(static_cast<char>(value));
  }
  void U16(uint16_t value) {
    U8(value & 0xFF);
    U8(value >> 8);
  }
  void U32(uint32_t value) {
    U16(value & 0xFFFF);
    U16(value >> 16);
  }
  // Red goes first, so 0x2040A0 becomes 20 40 A0, unlike the little-endian U16 and U32.
  void Rgb(uint32_t color) {
    U8((color >> 16) & 0xFF);
    U8((color >> 8) & 0xFF);
    U8(color & 0xFF);
  }
  // Pads the last partial byte and moves the buffer out, so it must be the last call on a writer.
  std::string Take() {
    Align();
    return std::move(out_);
  }

 private:
  // Shifting a 32-bit value by 32 is undefined, hence the separate case.
  static uint32_t Mask(int count) { return count >= 32 ? 0xFFFFFFFFu : ((1u << count) - 1); }
  void Flush() {
    out_.push_back(static_cast<char>(current_));
    current_ = 0;
    used_ = 0;
  }
  std::string out_;
  uint8_t current_ = 0;
  int used_ = 0;
};

// Bits a signed field needs to hold value.
int SignedBits(int32_t value) {
  // Complementing a negative value makes it need as many magnitude bits as its two's complement
  // form; one more bit holds the sign. 800 and -800 both need 11 bits, 0 and -1 need 1.
  uint32_t magnitude = value < 0 ? ~static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  int bits = 1;
  while (magnitude) {
    ++bits;
    magnitude >>= 1;
  }
  return bits;
}

void WriteRect(BitWriter* out, int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max) {
  // All four values share one field width, so the widest decides. A 320x240 stage has maxima 6400
  // and 4800, giving 14 bits each: 5 + 4 * 14 = 61 bits, padded to 8 bytes.
  const int bits = std::max({SignedBits(x_min), SignedBits(x_max), SignedBits(y_min), SignedBits(y_max)});
  out->Bits(bits, 5);
  for (int32_t v : {x_min, x_max, y_min, y_max})
    out->Signed(v, bits);
  out->Align();
}

void WriteTag(std::string* out, uint16_t code, const std::string& body) {
  BitWriter header;
  // The low six bits hold the length, and 0x3F there announces a 32-bit length instead. A 62-byte
  // body therefore still gets the short form and a 63-byte one the long form.
  if (body.size() < 0x3F) {
    header.U16(static_cast<uint16_t>((code << 6) | body.size()));
  } else {
    header.U16(static_cast<uint16_t>((code << 6) | 0x3F));
    header.U32(static_cast<uint32_t>(body.size()));
  }
  *out += header.Take();
  *out += body;
}

// An edge along one axis: horizontal when vertical is false.
void WriteAxisEdge(BitWriter* out, bool vertical, int32_t delta) {
  // The width is stored less 2, so a field has at least 2 bits. A delta of 2000 needs 12 bits and
  // stores 10.
  const int bits = std::max(2, SignedBits(delta));
  out->Bits(1, 1);  // edge record
  out->Bits(1, 1);  // straight
  out->Bits(bits - 2, 4);
  out->Bits(0, 1);  // not a general line
  out->Bits(vertical ? 1 : 0, 1);
  out->Signed(delta, bits);
}

std::string DefineShape(uint16_t id, const Rect& rect) {
  // The stage position is part of the outline itself, so a placement with dx = dy = 0 shows the
  // rectangle where rect puts it.
  const int32_t x0 = rect.x * kTwips, y0 = rect.y * kTwips;
  const int32_t w = rect.width * kTwips, h = rect.height * kTwips;
  BitWriter out;
  out.U16(id);
  WriteRect(&out, x0, x0 + w, y0, y0 + h);
  out.U8(1);  // one fill style: solid colour
  out.U8(0x00);
  out.Rgb(rect.color);
  out.U8(0);  // no line styles
  // These counts set how wide later style indexes are: one bit for a fill index, none for a line
  // index.
  out.Bits(1, 4);  // fill-style index bits
  out.Bits(0, 4);  // line-style index bits
  // Style change: move to the top-left corner with fill style 1.
  const int move_bits = std::max(SignedBits(x0), SignedBits(y0));
  out.Bits(0, 1);
  out.Bits(0b00011, 5);  // fill style 0 and move-to present
  out.Bits(move_bits, 5);
  out.Signed(x0, move_bits);
  out.Signed(y0, move_bits);
  // Selects the fill declared above, in the single index bit; indexes start at 1 because 0 means
  // no fill.
  out.Bits(1, 1);
  // Around the rectangle and back to the start.
  WriteAxisEdge(&out, false, w);
  WriteAxisEdge(&out, true, h);
  WriteAxisEdge(&out, false, -w);
  WriteAxisEdge(&out, true, -h);
  out.Bits(0, 6);  // end of shape
  return out.Take();
}

std::string PlaceObject(const Placement& placement, bool move) {
  BitWriter out;
  // Flags, high bit first: clip actions, clip depth, name, ratio, colour
  // transform, matrix, character, move.
  out.U8(move ? 0x05 : 0x06);
  out.U16(static_cast<uint16_t>(placement.depth));
  // A move leaves the shape already at that depth in place, so placement.shape is not written.
  if (!move)
    out.U16(static_cast<uint16_t>(placement.shape));
  const int32_t tx = placement.dx * kTwips, ty = placement.dy * kTwips;
  out.Bits(0, 1);  // no scale
  out.Bits(0, 1);  // no rotation
  // A zero offset needs no value bits, which leaves 7 matrix bits padded to one byte. A dx of 4
  // pixels is 80 twips and takes 8 bits.
  const int bits = (tx == 0 && ty == 0) ? 0 : std::max(SignedBits(tx), SignedBits(ty));
  out.Bits(bits, 5);
  if (bits) {
    out.Signed(tx, bits);
    out.Signed(ty, bits);
  }
  return out.Take();
}

void Append16(std::string* out, uint16_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>(value >> 8));
}

// Push value types of the format.
enum PushType : char { kPushString = 0, kPushNull = 2, kPushUndefined = 3, kPushBoolean = 5, kPushInteger = 7 };

}  // namespace

// Operations from 0x80 up carry a 16-bit length and a body; those below are one byte.
void Actions::Record(uint8_t code, const std::string& body) {
  code_.push_back(static_cast<char>(code));
  if (code >= 0x80) {
    Append16(&code_, static_cast<uint16_t>(body.size()));
    code_ += body;
  }
}

Actions& Actions::Push(const std::string& text) {
  std::string body(1, kPushString);
  // Without a NUL, find returns npos and the limit wins. The type byte and the closing NUL take
  // the other two bytes of the 65535 a record length can express.
  body += text.substr(0, std::min(text.find('\0'), size_t{0xFFFF - 2}));
  body.push_back('\0');
  Record(0x96, body);
  return *this;
}

Actions& Actions::Push(int value) {
  std::string body(1, kPushInteger);
  // The integer is stored low byte first: Push(1) yields 96 05 00 07 01 00 00 00.
  const uint32_t bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8)
    body.push_back(static_cast<char>((bits >> shift) & 0xFF));
  Record(0x96, body);
  return *this;
}

Actions& Actions::Push(bool value) {
  Record(0x96, std::string{kPushBoolean, static_cast<char>(value ? 1 : 0)});
  return *this;
}

Actions& Actions::PushNull() {
  Record(0x96, std::string(1, kPushNull));
  return *this;
}

Actions& Actions::PushUndefined() {
  Record(0x96, std::string(1, kPushUndefined));
  return *this;
}

Actions& Actions::Op(Code code) {
  Record(code, {});
  return *this;
}

// DefineFunction: an empty name, the parameters, then the body's size; the
// body follows the record.
Actions& Actions::Function(const std::vector<std::string>& params, const Actions& body) {
  std::string record(1, '\0');
  Append16(&record, static_cast<uint16_t>(params.size()));
  for (const std::string& param : params) {
    record += param;
    record.push_back('\0');
  }
  // The body size is a 16-bit field. When the body is too long, size 0 is written and the body
  // left out, so both still agree.
  const bool fits = body.bytes().size() <= 0xFFFF;
  Append16(&record, static_cast<uint16_t>(fits ? body.bytes().size() : 0));
  Record(0x9B, record);
  if (fits)
    code_ += body.bytes();
  return *this;
}

Actions& Actions::Then(const Actions& more) {
  code_ += more.bytes();
  return *this;
}

Actions& Actions::GetUrl2() {
  Record(0x9A, std::string(1, '\0'));  // GET, no variables sent, a window target
  return *this;
}

// The distance counts from the end of this record, and a negative one goes backwards: -5 returns
// to the start of this five-byte record.
Actions& Actions::If(int16_t bytes) {
  std::string body;
  Append16(&body, static_cast<uint16_t>(bytes));
  Record(0x9D, body);
  return *this;
}

Actions& Actions::Jump(int16_t bytes) {
  std::string body;
  Append16(&body, static_cast<uint16_t>(bytes));
  Record(0x99, body);
  return *this;
}

// The object program must leave exactly one value on the stack, since the call takes the name, the
// object and the count in that order.
Actions& Actions::CallMethod(int arg_count, const Actions& object, const std::string& method) {
  Push(arg_count);
  Then(object);
  Push(method);
  return Op(kCallMethod);
}

std::string WriteMovie(const Movie& movie) {
  std::string tags;
  {
    BitWriter attributes;
    attributes.U32(0);  // script version 1/2, no network flag
    WriteTag(&tags, kFileAttributes, attributes.Take());
  }
  {
    BitWriter background;
    background.Rgb(movie.background);
    WriteTag(&tags, kSetBackgroundColor, background.Take());
  }
  for (size_t i = 0; i < movie.shapes.size(); ++i)
    WriteTag(&tags, kDefineShape, DefineShape(static_cast<uint16_t>(i + 1), movie.shapes[i]));

  std::vector<std::vector<Placement>> frames = movie.frames;
  if (frames.empty())
    frames.emplace_back();
  // Extra scripts get empty frames of their own, as a script is only written along with its frame.
  if (frames.size() < movie.scripts.size())
    frames.resize(movie.scripts.size());
  // Kept across all frames: the first use of a depth places a shape, each later one moves it.
  // Skipped placements do not claim their depth.
  std::set<int> used_depths;
  for (size_t index = 0; index < frames.size(); ++index) {
    const auto& frame = frames[index];
    for (const Placement& placement : frame) {
      if (placement.shape < 1 || placement.shape > static_cast<int>(movie.shapes.size()))
        continue;
      const bool move = !used_depths.insert(placement.depth).second;
      WriteTag(&tags, kPlaceObject2, PlaceObject(placement, move));
    }
    // The zero byte ends the action list. It is added here rather than in Actions, so that
    // programs can be joined by Then.
    if (index < movie.scripts.size() && !movie.scripts[index].bytes().empty())
      WriteTag(&tags, kDoAction, movie.scripts[index].bytes() + std::string(1, '\0'));
    WriteTag(&tags, kShowFrame, {});
  }
  WriteTag(&tags, kEnd, {});

  BitWriter header;
  WriteRect(&header, 0, movie.width * kTwips, 0, movie.height * kTwips);
  // The rate is 8.8 fixed point: 24 becomes 6144, written 00 18. The clamp keeps the product
  // within 16 bits.
  header.U16(static_cast<uint16_t>(std::lround(std::clamp(movie.frame_rate, 0.0, 255.0) * 256)));
  header.U16(static_cast<uint16_t>(frames.size()));
  std::string rest = header.Take() + tags;

  BitWriter start;
  start.U8('F');
  start.U8('W');
  start.U8('S');
  start.U8(static_cast<uint8_t>(movie.version));
  // The length covers the whole file, including these 8 bytes of signature, version and length.
  start.U32(static_cast<uint32_t>(8 + rest.size()));
  return start.Take() + rest;
}

bool WriteMovieFile(const Movie& movie, const std::string& path) {
  const std::string bytes = WriteMovie(movie);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; its result counts
  // because buffered data may fail to reach the disk only then.
  return std::fclose(file) == 0 && written;
}

}  // namespace swf
