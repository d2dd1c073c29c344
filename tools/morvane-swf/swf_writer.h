#pragma once
// Writes small uncompressed SWF movies: a stage of a given size, frame rate and
// background colour, filled rectangles as shapes, and frames that place or move
// them. Used for the demo portal's Flash content and for tests that need a movie
// whose pixels they know.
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

struct Movie {
  int version = 10;  // SWF file version
  int width = 550, height = 400;
  double frame_rate = 24;
  uint32_t background = 0xFFFFFF;
  std::vector<Rect> shapes;
  // One entry per frame; an empty movie still gets one (empty) frame.
  std::vector<std::vector<Placement>> frames;
};

// The movie's file bytes ("FWS" header, uncompressed).
std::string WriteMovie(const Movie& movie);

// Writes the bytes to a file; false when it cannot be written.
bool WriteMovieFile(const Movie& movie, const std::string& path);

}  // namespace swf
