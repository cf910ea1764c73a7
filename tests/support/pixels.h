#pragma once

#include "gfx/pixel_buffer.h"
#include "gfx/rect.h"

namespace testing_support {

// The smallest rectangle holding every point of `area` whose pixel, read with `at(x, y)`, `pick`
// accepts; empty when there is none. `count`, when given, receives how many points there are.
template <class At, class Pick>
gfx::Rect InkedArea(const gfx::Rect& area, At at, Pick pick, int* count = nullptr) {
  gfx::Rect inked;
  int n = 0;
  for (int y = area.Top; y < area.Bottom; ++y) {
    for (int x = area.Left; x < area.Right; ++x) {
      if (!pick(at(x, y))) continue;
      inked = inked.Union({x, y, x + 1, y + 1});
      ++n;
    }
  }
  if (count) *count = n;
  return inked;
}

// The same over a whole buffer.
template <class Pick>
gfx::Rect InkedArea(const gfx::PixelBuffer& frame, Pick pick, int* count = nullptr) {
  return InkedArea(
      frame.Bounds(), [&](int x, int y) { return frame.At(x, y); }, pick, count);
}

}  // namespace testing_support
