/*
 * Maps colours to colormap pixel values, asking the allocate callback once per unseen colour and
 * caching every answer, fallbacks included, so a colour never changes pixel. held_ keeps the
 * always cells ahead of the allocated ones, so both the cell limit and Allocated count from
 * alwaysCount_, while Nearest searches every held cell.
 */
#include "platform/x11/wire/color_table.h"

#include <limits>
#include <utility>

namespace platform::x11 {
namespace {

// Weighted as the eye tells colours apart: green most, blue least.
std::uint32_t Distance(gfx::Pixel a, gfx::Pixel b) {
  const int dr = gfx::Red(a) - gfx::Red(b);
  const int dg = gfx::Green(a) - gfx::Green(b);
  const int db = gfx::Blue(a) - gfx::Blue(b);
  // Example: dr 10, dg 0, db -10 gives 300 + 0 + 200 = 500.
  return static_cast<std::uint32_t>(3 * dr * dr + 4 * dg * dg + 2 * db * db);
}

}  // namespace

ColorTable::ColorTable(Allocate allocate, std::vector<Cell> always, std::size_t maxCells)
    : allocate_(std::move(allocate)),
      held_(std::move(always)),
      alwaysCount_(held_.size()),
      maxCells_(maxCells) {}

std::uint32_t ColorTable::PixelFor(gfx::Pixel color) {
  if (hasLast_ && color == lastColor_) return lastPixel_;
  std::uint32_t pixel;
  if (auto it = pixels_.find(color); it != pixels_.end()) {
    pixel = it->second;
  } else {
    std::optional<Cell> cell;
    // Only allocated cells count toward maxCells_. Once full_ is set, no colour, however new, is
    // asked for again.
    if (!full_ && held_.size() - alwaysCount_ < maxCells_) cell = allocate_(color);
    if (cell) {
      held_.push_back(*cell);
      pixel = cell->pixel;
    } else {
      // Asking again would cost a round trip per colour for the same answer.
      full_ = true;
      // With no held cells at all, this yields pixel 0.
      pixel = Nearest(color);
    }
    pixels_.emplace(color, pixel);
  }
  lastColor_ = color;
  lastPixel_ = pixel;
  hasLast_ = true;
  return pixel;
}

std::uint32_t ColorTable::Nearest(gfx::Pixel color) const {
  std::uint32_t best = 0;
  std::uint32_t bestDistance = std::numeric_limits<std::uint32_t>::max();
  for (const Cell& cell : held_) {
    const std::uint32_t d = Distance(cell.shown, color);
    // Strict less-than keeps the earlier cell on a tie, so an always cell wins over an allocated
    // cell that is just as near.
    if (d < bestDistance) {
      bestDistance = d;
      best = cell.pixel;
    }
  }
  return best;
}

std::vector<std::uint32_t> ColorTable::Allocated() const {
  std::vector<std::uint32_t> pixels;
  for (std::size_t i = alwaysCount_; i < held_.size(); ++i) pixels.push_back(held_[i].pixel);
  return pixels;
}

}  // namespace platform::x11
