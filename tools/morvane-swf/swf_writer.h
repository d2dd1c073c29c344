#pragma once
// Writes small uncompressed SWF movies: a stage of a given size, frame rate and
// background colour, filled rectangles as shapes, frames that place or move
// them, and frame scripts in AVM1 bytecode (ActionScript 2). Used for the demo
// portal's Flash content and for tests that need a movie whose pixels or
// script they know.
//
//   swf::Movie movie;
//   movie.width = 320; movie.height = 240; movie.background = 0x2040A0;
//   movie.shapes.push_back({40, 30, 100, 80, 0xFFD020});
//   movie.frames.push_back({{1, 1, 0, 0}});   // frame 1: shape 1 at depth 1
//   std::string bytes = swf::WriteMovie(movie);

#include <cstdint>
#include <string>
#include <vector>

namespace swf {

// A filled rectangle in stage pixels; colour is 0xRRGGBB.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  uint32_t color = 0;
};

// Shows shape `shape` (1-based index into Movie::shapes) at `depth`, moved by
// (dx, dy) pixels. A depth used in an earlier frame is moved, not placed again.
struct Placement {
  int shape = 1;
  int depth = 1;
  int dx = 0, dy = 0;
};

// An AVM1 program, written as the stack machine runs it: operands are pushed,
// then an operation takes them. A call pushes its arguments last to first,
// then their count, then (for a method) the object and the method's name.
//
//   swf::Actions a;                        // trace("hi" + 1)
//   a.Push("hi").Push(1).Op(swf::Actions::kAdd2).Op(swf::Actions::kTrace);
class Actions {
 public:
  // Operations without operands.
  enum Code : uint8_t {
    kStop = 0x07,
    kNot = 0x12,
    kPop = 0x17,
    kGetVariable = 0x1C,
    kSetVariable = 0x1D,
    kTrace = 0x26,
    kDefineLocal = 0x3C,
    kCallFunction = 0x3D,
    kReturn = 0x3E,
    kNewObject = 0x40,
    kInitArray = 0x42,
    kInitObject = 0x43,
    kTypeOf = 0x44,
    kAdd2 = 0x47,
    kEquals2 = 0x49,
    kToString = 0x4B,
    kPushDuplicate = 0x4C,
    kGetMember = 0x4E,
    kSetMember = 0x4F,
    kCallMethod = 0x52,
  };

  // A record holds at most 64 KiB: a text is cut at a NUL and to 65533 bytes,
  // and a function whose body is longer gets an empty body.
  Actions& Push(const std::string& text);
  Actions& Push(const char* text) { return Push(std::string(text)); }
  Actions& Push(int value);
  Actions& Push(bool value);
  Actions& PushNull();
  Actions& PushUndefined();
  Actions& Op(Code code);
  // Pushes an anonymous function whose parameters are local variables of its body.
  Actions& Function(const std::vector<std::string>& params, const Actions& body);
  // Appends another program's code.
  Actions& Then(const Actions& more);
  // Loads the URL below the target on the stack into that target (a window
  // name such as "_self" or "_blank"), as getURL(url, target) does.
  Actions& GetUrl2();
  // Skips the next `bytes` bytes of code when the value on top is true.
  Actions& If(int16_t bytes);
  Actions& Jump(int16_t bytes);

  // Conveniences over the above: push a variable's value; obj.method(args)
  // with the arguments already pushed last to first.
  Actions& Get(const std::string& name) { return Push(name).Op(kGetVariable); }
  Actions& CallMethod(int arg_count, const Actions& object, const std::string& method);

  const std::string& bytes() const { return code_; }

 private:
  void Record(uint8_t code, const std::string& body);
  std::string code_;
};

struct Movie {
  int version = 10;  // SWF file version
  int width = 550, height = 400;
  double frame_rate = 24;
  uint32_t background = 0xFFFFFF;
  std::vector<Rect> shapes;
  // One entry per frame; an empty movie still gets one (empty) frame.
  std::vector<std::vector<Placement>> frames;
  // AVM1 programs run by frame i (a DoAction tag before its ShowFrame).
  std::vector<Actions> scripts;
};

// The movie's file bytes ("FWS" header, uncompressed).
std::string WriteMovie(const Movie& movie);

// Writes the bytes to a file; false when it cannot be written.
bool WriteMovieFile(const Movie& movie, const std::string& path);

}  // namespace swf
