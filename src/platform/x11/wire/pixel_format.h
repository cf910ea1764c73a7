#pragma once

#include <cstdint>

#include "gfx/pixel_buffer.h"

namespace platform::x11 {

// How a TrueColor visual packs red, green and blue into a pixel value, given its channel masks.
class PixelFormat {
 public:
  PixelFormat(std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask);

  // True when the visual stores pixels exactly as our buffers do (0x00RRGGBB), so no conversion.
  bool IsNative() const;
  // The visual's pixel value for one of our pixels.
  std::uint32_t Convert(gfx::Pixel p) const;

 private:
  struct Channel {
    int shift = 0;
    int bits = 0;
    std::uint32_t Scale(std::uint8_t v) const;
  };
  static Channel FromMask(std::uint32_t mask);

  std::uint32_t redMask_, greenMask_, blueMask_;
  Channel red_, green_, blue_;
};

}  // namespace platform::x11
