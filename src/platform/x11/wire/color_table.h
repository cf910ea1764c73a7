#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "gfx/pixel_buffer.h"

namespace platform::x11 {

// Pixel values for our colours on a visual that looks them up in a colormap (8-bit PseudoColor,
// grey scales, fixed palettes). Each colour is asked of the server once, on first sight; once the
// server has no room left, or the table holds its share of the colormap, the nearest colour held
// stands in. A frame is a few dozen flat colours and their text's blends, so it is exact as long as
// the colormap has room for them.
class ColorTable {
 public:
  struct Cell {
    std::uint32_t pixel = 0;
    gfx::Pixel shown = 0;  // the colour the server shows for it
  };
  // A read-only cell for the colour, or nothing when the colormap has no room.
  using Allocate = std::function<std::optional<Cell>(gfx::Pixel)>;

  // `always` are cells the screen holds whatever we do (its black and white): the last resort.
  ColorTable(Allocate allocate, std::vector<Cell> always, std::size_t maxCells);

  std::uint32_t PixelFor(gfx::Pixel color);
  // The cells allocated through `allocate`, to be freed with the table.
  std::vector<std::uint32_t> Allocated() const;

 private:
  std::uint32_t Nearest(gfx::Pixel color) const;

  Allocate allocate_;
  std::vector<Cell> held_;  // `always` first, then the allocated ones
  std::size_t alwaysCount_;
  std::size_t maxCells_;
  bool full_ = false;  // no more cells are asked for
  std::unordered_map<gfx::Pixel, std::uint32_t> pixels_;
  gfx::Pixel lastColor_ = 0;  // runs of one colour skip the map
  std::uint32_t lastPixel_ = 0;
  bool hasLast_ = false;
};

}  // namespace platform::x11
