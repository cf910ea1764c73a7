#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace icon {

// A PNG file of an 8-bit RGBA image from straight ARGB pixels, row by row. The image data is
// deflate-stored (not compressed): installing a few icons needs no more.
std::string EncodePng(int width, int height, std::span<const std::uint32_t> argb);

// The checksums PNG and zlib use, exposed for the round-trip tests.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
std::uint32_t Adler32(std::span<const std::uint8_t> bytes);

}  // namespace icon
