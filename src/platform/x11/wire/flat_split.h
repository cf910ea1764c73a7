#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gfx/pixel_buffer.h"
#include "gfx/rect.h"

namespace platform::x11 {

// Splits a changed rectangle of a frame for a put without shared memory: areas of one colour go
// as filled rectangles (a few bytes each), and only what is not flat as image. Painting the fills,
// then copying the frame's pixels of the pieces over them, gives back the rectangle exactly.
class FlatSplit {
 public:
  struct Fill {
    gfx::Rect area;
    gfx::Pixel color;
  };

  // `area` must lie inside the frame. The results hold until the next call.
  void Split(const gfx::PixelBuffer& frame, const gfx::Rect& area);

  // Disjoint, each wholly one colour in the frame, ordered by colour so one colour goes in one batch.
  std::span<const Fill> Fills() const { return fills_; }
  // What the fills leave, to send as image.
  std::span<const gfx::Rect> Pieces() const { return pieces_; }

 private:
  struct Run {
    int left, right;
    gfx::Pixel color;
    int top;
  };
  struct Span {
    int left, right;
  };

  void CloseRun(const Run& run, int bottom);
  void GroupDetail(const gfx::PixelBuffer& frame, const gfx::Rect& area);
  void AddPiece(const gfx::PixelBuffer& frame, const gfx::Rect& piece);

  std::vector<Run> open_, next_;            // runs continued from the row above, and this row's
  std::vector<std::vector<Span>> detail_;   // by row of the area: pixels too small to fill
  std::vector<gfx::Rect> growing_, grown_;  // image pieces open at the row above, and at this row
  std::vector<Fill> fills_;
  std::vector<gfx::Rect> pieces_;
  int top_ = 0;
};

// True when the rectangle holds at most two colours; `a` is the first pixel's, `b` the other's
// (or `a` again).
bool TwoColours(const gfx::PixelBuffer& frame, const gfx::Rect& r, gfx::Pixel& a, gfx::Pixel& b);

}  // namespace platform::x11
