/*
 * Allocates, copies and fills the pixel storage of a PixelBuffer.
 */
#include "gfx/pixel_buffer.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace gfx {

PixelBuffer::PixelBuffer(int width, int height, Pixel fill) {
  Resize(width, height, fill);
}

PixelBuffer::PixelBuffer(const PixelBuffer& other) {
  *this = other;
}

PixelBuffer& PixelBuffer::operator=(const PixelBuffer& other) {
  if (this == &other) return *this;
  Resize(other.width_, other.height_);
  std::copy_n(other.pixels_.get(), Size(), pixels_.get());
  return *this;
}

void PixelBuffer::Resize(int width, int height, Pixel fill) {
  assert(width >= 0 && height >= 0);
  width_ = width;
  height_ = height;
  // At least one pixel is asked for, so a 0 by 0 buffer still gets a non-null block and a null
  // result means the allocation really failed.
  pixels_.reset(static_cast<Pixel*>(std::calloc(std::max<std::size_t>(Size(), 1), sizeof(Pixel))));
  if (!pixels_) throw std::bad_alloc();
  // calloc already zeroed the block, so a zero fill needs no pass over it.
  if (fill != 0) Fill(fill);
}

void PixelBuffer::Fill(Pixel color) {
  std::fill_n(pixels_.get(), Size(), color);
}

}  // namespace gfx
