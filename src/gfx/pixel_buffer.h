/*
 * Defines packed 0x00RRGGBB pixels and their channel helpers, and a PixelBuffer that owns width *
 * height of them row by row with no padding. The storage comes from calloc and is released with
 * free through the Free deleter. At and Row do not check bounds, so callers such as Painter clip
 * first. Copying duplicates the pixels, while moving takes over the block.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "gfx/rect.h"

namespace gfx {

// A 32-bit pixel as X's 24-bit TrueColor visuals store it: 0x00RRGGBB.
using Pixel = std::uint32_t;

// For example, MakePixel(0x12, 0x34, 0x56) gives 0x00123456, and Red, Green and Blue get those
// bytes back through shifts and truncation.
constexpr Pixel MakePixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (Pixel{r} << 16) | (Pixel{g} << 8) | Pixel{b};
}
constexpr std::uint8_t Red(Pixel p) {
  return static_cast<std::uint8_t>(p >> 16);
}
constexpr std::uint8_t Green(Pixel p) {
  return static_cast<std::uint8_t>(p >> 8);
}
constexpr std::uint8_t Blue(Pixel p) {
  return static_cast<std::uint8_t>(p);
}

class PixelBuffer {
 public:
  PixelBuffer() = default;
  PixelBuffer(int width, int height, Pixel fill = 0);
  PixelBuffer(const PixelBuffer& other);
  PixelBuffer& operator=(const PixelBuffer& other);
  PixelBuffer(PixelBuffer&&) noexcept = default;
  PixelBuffer& operator=(PixelBuffer&&) noexcept = default;

  int Width() const { return width_; }
  int Height() const { return height_; }
  Rect Bounds() const { return {0, 0, width_, height_}; }
  // Resizing keeps nothing of the old contents.
  void Resize(int width, int height, Pixel fill = 0);
  void Fill(Pixel color);

  // The index is computed in size_t, so a large buffer does not overflow int. There is no bounds
  // check.
  Pixel At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  Pixel& At(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  Pixel* Row(int y) { return pixels_.get() + static_cast<std::size_t>(y) * width_; }
  const Pixel* Row(int y) const { return pixels_.get() + static_cast<std::size_t>(y) * width_; }
  const Pixel* Data() const { return pixels_.get(); }
  Pixel* Data() { return pixels_.get(); }

 private:
  int width_ = 0;
  int height_ = 0;
  struct Free {
    void operator()(Pixel* p) const { std::free(p); }
  };
  // Both factors are widened before the multiplication, so the pixel count cannot overflow int.
  std::size_t Size() const { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_); }

  // calloc: a large zeroed block costs no page faults until it is painted.
  std::unique_ptr<Pixel[], Free> pixels_;
};

}  // namespace gfx
