#pragma once

#include <cstdint>
#include <vector>

namespace gfx {

// One rendered glyph: what the font makes, the painter draws and the font cache keeps.
struct Glyph {
  int left = 0;   // bitmap's left edge relative to the pen position
  int top = 0;    // bitmap's top edge above the baseline
  int width = 0;  // bitmap size in pixels
  int height = 0;
  int advance = 0;                     // pen advance in whole pixels
  std::vector<std::uint8_t> coverage;  // width * height grayscale coverage, 0..255

  bool operator==(const Glyph&) const = default;
};

}  // namespace gfx
