#include "gfx/pixel_buffer.h"

#include <cassert>

namespace gfx {

PixelBuffer::PixelBuffer(int width, int height, Pixel fill) {
  Resize(width, height, fill);
}

void PixelBuffer::Resize(int width, int height, Pixel fill) {
  assert(width >= 0 && height >= 0);
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
}

}  // namespace gfx
