#pragma once

#include <cstdint>
#include <vector>

#include "gfx/rect.h"

namespace gfx {

// A 32-bit pixel as X's 24-bit TrueColor visuals store it: 0x00RRGGBB.
using Pixel = std::uint32_t;

constexpr Pixel MakePixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (Pixel{r} << 16) | (Pixel{g} << 8) | Pixel{b};
}
constexpr std::uint8_t Red(Pixel p) { return static_cast<std::uint8_t>(p >> 16); }
constexpr std::uint8_t Green(Pixel p) { return static_cast<std::uint8_t>(p >> 8); }
constexpr std::uint8_t Blue(Pixel p) { return static_cast<std::uint8_t>(p); }

class PixelBuffer {
 public:
  PixelBuffer() = default;
  PixelBuffer(int width, int height, Pixel fill = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  Rect Bounds() const { return {0, 0, width_, height_}; }
  // Resizing keeps nothing of the old contents.
  void Resize(int width, int height, Pixel fill = 0);

  Pixel At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  Pixel& At(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  Pixel* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  const Pixel* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  const Pixel* Data() const { return pixels_.data(); }
  Pixel* Data() { return pixels_.data(); }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Pixel> pixels_;
};

}  // namespace gfx
