/*
 * Derives each channel's shift and width from its mask once, at construction. Convert then
 * rescales each 8-bit component to its channel's width and ORs the three shifted results.
 */
#include "platform/x11/wire/pixel_format.h"

#include <bit>

namespace platform::x11 {

PixelFormat::PixelFormat(std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask)
    : redMask_(redMask),
      greenMask_(greenMask),
      blueMask_(blueMask),
      red_(FromMask(redMask)),
      green_(FromMask(greenMask)),
      blue_(FromMask(blueMask)) {}

PixelFormat::Channel PixelFormat::FromMask(std::uint32_t mask) {
  if (mask == 0) return {};
  int shift = std::countr_zero(mask);
  // Example: mask 0xF800 gives shift 11 and width 5. Only the lowest unbroken run of set bits
  // counts.
  return {shift, std::countr_one(mask >> shift)};
}

std::uint32_t PixelFormat::Channel::Scale(std::uint8_t v) const {
  if (bits == 0) return 0;
  std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  // Rounded, so full intensity stays full and black stays black at any channel width.
  return static_cast<std::uint32_t>((std::uint64_t{v} * max + 127) / 255) << shift;
}

bool PixelFormat::IsNative() const {
  return redMask_ == 0xFF0000 && greenMask_ == 0x00FF00 && blueMask_ == 0x0000FF;
}

std::uint32_t PixelFormat::Convert(gfx::Pixel p) const {
  return red_.Scale(gfx::Red(p)) | green_.Scale(gfx::Green(p)) | blue_.Scale(gfx::Blue(p));
}

}  // namespace platform::x11
