/*
 * Builds a PNG file in memory from straight ARGB pixels. EncodePng writes the signature and an
 * IHDR chunk. It then turns each row into a filter byte followed by RGBA bytes, wraps those rows
 * in a zlib stream of stored blocks from ZlibStored, and ends with an empty IEND. AppendChunk
 * frames each chunk and checksums it with Crc32.
 */
#include "app/icon/png_writer.h"

#include <array>
#include <vector>

namespace icon {
namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // Each entry is the byte's value after eight shift-and-xor steps, so Crc32 can then handle a
    // whole byte with one lookup.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void AppendChunk(std::string& file, const char (&type)[5], const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> chunk;
  chunk.reserve(data.size() + 12);
  PutBigEndian(chunk, static_cast<std::uint32_t>(data.size()));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  // The CRC covers the type and the data, not the length.
  PutBigEndian(chunk, Crc32(std::span(chunk).subspan(4)));
  file.append(chunk.begin(), chunk.end());
}

// A zlib stream of stored deflate blocks, each at most 65535 bytes.
std::vector<std::uint8_t> ZlibStored(const std::vector<std::uint8_t>& raw) {
  // 0x7801 is 30721 = 31 × 991, a multiple of 31 as the zlib header check requires.
  std::vector<std::uint8_t> out = {0x78, 0x01};  // deflate, 32 KiB window, no preset dictionary
  std::size_t pos = 0;
  // A do-while, so that empty input still yields one final stored block of length 0. Example:
  // 70000 bytes give a non-final block of 65535 and a final one of 4465.
  do {
    std::size_t length = std::min<std::size_t>(raw.size() - pos, 65535);
    bool last = pos + length == raw.size();
    out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
    out.push_back(static_cast<std::uint8_t>(length));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    // The length is stored little-endian, followed by its ones' complement.
    out.push_back(static_cast<std::uint8_t>(~length));
    out.push_back(static_cast<std::uint8_t>(~length >> 8));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
               raw.begin() + static_cast<std::ptrdiff_t>(pos + length));
    pos += length;
  } while (pos < raw.size());
  PutBigEndian(out, Adler32(raw));
  return out;
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  // Inverting on entry and on exit lets a caller pass an earlier result as crc to continue over
  // more bytes.
  crc = ~crc;
  for (std::uint8_t b : bytes) crc = kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t Adler32(std::span<const std::uint8_t> bytes) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : bytes) {
    // Example: the single byte 97 gives a = 98 and b = 98, so the result is 0x00620062.
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

std::string EncodePng(int width, int height, std::span<const std::uint32_t> argb) {
  std::string file = "\x89PNG\r\n\x1a\n";
  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(width));
  PutBigEndian(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
  AppendChunk(file, "IHDR", header);

  std::vector<std::uint8_t> raw;
  raw.reserve(static_cast<std::size_t>(height) * (1 + 4 * static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < width; ++x) {
      // argb must hold at least width × height pixels. Example: 0x80FF0000 becomes the bytes FF 00
      // 00 80.
      std::uint32_t p = argb[static_cast<std::size_t>(y) * width + x];
      raw.insert(raw.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
    }
  }
  AppendChunk(file, "IDAT", ZlibStored(raw));
  AppendChunk(file, "IEND", {});
  return file;
}

}  // namespace icon
