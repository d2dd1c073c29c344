// morvane-swf: writes a small SWF movie of coloured rectangles.
//
//   morvane-swf --size 320x240 --background 2040a0 --rect 40,30,100,80,ffd020
//               [--frames 24 --step 4,0] [--rate 24] OUT.swf
//
// Every rectangle is placed in frame 1; with --frames N each later frame moves
// them all by --step pixels more, so the movie shows motion.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "swf_writer.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: morvane-swf [--size WxH] [--background RRGGBB] [--rect X,Y,W,H,RRGGBB]...\n"
               "                   [--frames N] [--step DX,DY] [--rate FPS] OUT.swf\n");
  return 2;
}

// Takes exactly six characters and requires the hex conversion to stop at the end of the text, so
// "2040a0" gives 0x2040A0 and "2040g0" is refused. On failure *color keeps its old value.
bool ParseColor(const char* text, uint32_t* color) {
  if (std::strlen(text) != 6)
    return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 16);
  if (*end)
    return false;
  *color = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  swf::Movie movie;
  int frames = 1, step_x = 0, step_y = 0;
  const char* out = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Null for the last argument: an option given there without its value matches none of the
    // branches that need one and ends in the usage error.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "--size" && value) {
      if (std::sscanf(value, "%dx%d", &movie.width, &movie.height) != 2 || movie.width <= 0 || movie.height <= 0 ||
          movie.width > 8000 || movie.height > 8000)
        return Usage();
      ++i;
    } else if (arg == "--background" && value) {
      if (!ParseColor(value, &movie.background))
        return Usage();
      ++i;
    } else if (arg == "--rect" && value) {
      swf::Rect rect;
      char color[16] = {};
      // At most 15 characters go into color, which leaves room for the terminating NUL in its 16
      // bytes.
      if (std::sscanf(value, "%d,%d,%d,%d,%15s", &rect.x, &rect.y, &rect.width, &rect.height, color) != 5 ||
          !ParseColor(color, &rect.color) || rect.width <= 0 || rect.height <= 0)
        return Usage();
      movie.shapes.push_back(rect);
      ++i;
    } else if (arg == "--frames" && value) {
      // atoi gives 0 for text that does not start with a number, and the range check below refuses
      // it.
      frames = std::atoi(value);
      if (frames < 1 || frames > 1000)
        return Usage();
      ++i;
    } else if (arg == "--step" && value) {
      if (std::sscanf(value, "%d,%d", &step_x, &step_y) != 2)
        return Usage();
      ++i;
    } else if (arg == "--rate" && value) {
      movie.frame_rate = std::atof(value);
      if (movie.frame_rate <= 0 || movie.frame_rate > 120)
        return Usage();
      ++i;
    } else if (arg[0] != '-' && !out) {
      out = argv[i];
    } else {
      return Usage();
    }
  }
  if (!out)
    return Usage();
  for (int f = 0; f < frames; ++f) {
    std::vector<swf::Placement> frame;
    // The shape number doubles as its depth, so later --rect options are drawn over earlier ones.
    // Offsets count from the shape's defined position, not from the previous frame: with --step
    // 4,0 the frame at f = 3 gets dx = 12.
    for (size_t s = 0; s < movie.shapes.size(); ++s)
      frame.push_back({static_cast<int>(s + 1), static_cast<int>(s + 1), f * step_x, f * step_y});
    movie.frames.push_back(frame);
  }
  if (!swf::WriteMovieFile(movie, out)) {
    std::fprintf(stderr, "morvane-swf: cannot write %s\n", out);
    return 1;
  }
  return 0;
}
