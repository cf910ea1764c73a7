/*
 * Tests the icon code's PNG writer and its painted icons. Crc32 and Adler32 are checked against
 * fixed expected values and a bit-by-bit CRC. EncodePng output is read back by a local decoder
 * that accepts only a signature, CRC-checked chunks, an 8-bit RGBA header and stored deflate
 * blocks, and its pixels must equal the input. The MAINICON resource must hold six images matching
 * PaintIcon at each size, and each painted size must have transparent corners, partly transparent
 * pixels and enough pixels in one exact colour.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/icon/icon_painter.h"
#include "app/icon/png_writer.h"
#include "ui/resources.h"

namespace {

// A byte view over the string's storage, valid only while that string lives.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Bit by bit, as the PNG and zlib documents define them, to check the table-driven versions.
std::uint32_t ReferenceCrc32(std::span<const std::uint8_t> bytes) {
  // Reflected CRC-32: start all ones, shift right per bit and XOR the polynomial when the dropped
  // bit was 1, and invert at the end. (0u - (crc & 1)) is all ones when the low bit is set and
  // zero otherwise, so the XOR needs no branch.
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// A decoder of exactly what the encoder may write: signature, chunks with their CRCs, an RGBA
// header, stored deflate blocks with the zlib framing and Adler-32, rows with filter 0.
struct DecodedPng {
  int width = 0;
  int height = 0;
  // Pixels are packed as alpha, red, green, blue from high byte to low, row by row.
  std::vector<std::uint32_t> argb;
  // Kept in file order, so the test can require exactly IHDR, IDAT, IEND.
  std::vector<std::string> chunkTypes;
  int storedBlocks = 0;
};

// Reads four bytes, most significant first; the caller must keep at + 3 inside s.
std::uint32_t BigEndian(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3]));
}

void Decode(const std::string& file, DecodedPng& out) {
  // ASSERT macros inside this void function return from Decode only, so callers go on to compare
  // whatever was filled.
  ASSERT_GE(file.size(), 8u);
  ASSERT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
  std::string idat;
  for (std::size_t pos = 8; pos < file.size();) {
    // Each chunk is its data framed by a length, a type and a CRC of 4 bytes each, hence 12 +
    // length.
    ASSERT_LE(pos + 12, file.size());
    std::uint32_t length = BigEndian(file, pos);
    ASSERT_LE(pos + 12 + length, file.size());
    std::string type = file.substr(pos + 4, 4);
    std::string data = file.substr(pos + 8, length);
    // The CRC covers the type and the data, not the length field.
    EXPECT_EQ(BigEndian(file, pos + 8 + length), ReferenceCrc32(Bytes(file.substr(pos + 4, 4 + length))))
        << "CRC of " << type;
    out.chunkTypes.push_back(type);
    if (type == "IHDR") {
      ASSERT_EQ(length, 13u);
      out.width = static_cast<int>(BigEndian(data, 0));
      out.height = static_cast<int>(BigEndian(data, 4));
      // The bytes after width and height must be bit depth 8 and colour type 6, with compression,
      // filter and interlace all 0.
      EXPECT_EQ(data.substr(8), std::string("\x08\x06\x00\x00\x00", 5)) << "8-bit RGBA, no interlace";
    } else if (type == "IDAT") {
      // IDAT data is joined before zlib parsing, since one stream may span several chunks.
      idat += data;
    }
    pos += 12 + length;
  }
  ASSERT_GE(idat.size(), 6u);
  // Read as a 16-bit big-endian number, the two zlib header bytes must be a multiple of 31, and
  // the first byte's low nibble must be method 8.
  EXPECT_EQ((static_cast<std::uint8_t>(idat[0]) * 256 + static_cast<std::uint8_t>(idat[1])) % 31, 0)
      << "zlib header check bits";
  EXPECT_EQ(static_cast<std::uint8_t>(idat[0]) & 0x0F, 8) << "deflate";
  std::string raw;
  std::size_t pos = 2;
  for (bool last = false; !last;) {
    ASSERT_LE(pos + 5, idat.size());
    auto header = static_cast<std::uint8_t>(idat[pos]);
    last = header & 1;
    // Bit 0 marks the final block; every other header bit must be zero, which means block type 0.
    ASSERT_EQ(header >> 1, 0) << "stored block";
    // LEN and NLEN are little-endian, and NLEN must be the one's complement of LEN: LEN 0x0005
    // needs NLEN 0xFFFA.
    std::uint32_t len = static_cast<std::uint8_t>(idat[pos + 1]) | static_cast<std::uint8_t>(idat[pos + 2])
                                                                       << 8;
    std::uint32_t nlen = static_cast<std::uint8_t>(idat[pos + 3]) | static_cast<std::uint8_t>(idat[pos + 4])
                                                                        << 8;
    ASSERT_EQ(len ^ 0xFFFF, nlen);
    ASSERT_LE(pos + 5 + len, idat.size());
    raw += idat.substr(pos + 5, len);
    pos += 5 + len;
    ++out.storedBlocks;
  }
  // After the last block exactly the 4-byte Adler-32 must remain.
  ASSERT_EQ(pos + 4, idat.size());
  // Adler-32 over the uncompressed bytes: a starts at 1 and b at 0, both are kept modulo 65521,
  // and b forms the high half.
  std::uint32_t a = 1, b = 0;
  for (char c : raw) {
    a = (a + static_cast<std::uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ(BigEndian(idat, pos), b << 16 | a) << "Adler-32";
  // Each row is one filter byte then 4 bytes per pixel. At width 200 a row is 801 bytes, and 120
  // rows give 96120 bytes, more than one 65535-byte block holds.
  std::size_t stride = 1 + 4 * static_cast<std::size_t>(out.width);
  ASSERT_EQ(raw.size(), stride * out.height);
  for (int y = 0; y < out.height; ++y) {
    const char* row = raw.data() + y * stride;
    ASSERT_EQ(row[0], 0) << "filter of row " << y;
    for (int x = 0; x < out.width; ++x) {
      auto channel = [&](int i) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(row[1 + 4 * x + i]));
      };
      // The file stores R, G, B, A; this repacks them into the ARGB order of the input.
      out.argb.push_back(channel(3) << 24 | channel(0) << 16 | channel(1) << 8 | channel(2));
    }
  }
}

TEST(PngWriter, ChecksumsMatchTheirKnownValues) {
  EXPECT_EQ(icon::Crc32(Bytes("123456789")), 0xCBF43926u);
  EXPECT_EQ(icon::Crc32(Bytes("IEND")), 0xAE426082u);
  EXPECT_EQ(icon::Crc32(Bytes("")), 0u);
  EXPECT_EQ(icon::Adler32(Bytes("Wikipedia")), 0x11E60398u);
  // Adler-32 of no bytes is its starting value 1.
  EXPECT_EQ(icon::Adler32(Bytes("")), 1u);
  std::string many(100000, '\xff');  // sums past the modulus
  EXPECT_EQ(icon::Crc32(Bytes(many)), ReferenceCrc32(Bytes(many)));
}

TEST(PngWriter, RoundTripsPixelsThroughChunksAndStoredBlocks) {
  struct Case {
    int width, height, blocks;
  };
  // The smallest image, one within a block, and larger ones spread over several 65535-byte blocks.
  const Case cases[] = {{1, 1, 1}, {16, 16, 1}, {200, 120, 2}, {256, 256, 5}};
  for (const Case& c : cases) {
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(c.width) * c.height);
    // Multiplying by an odd constant modulo 2^32 gives each index a different value, so a
    // misplaced pixel or channel shows.
    for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = static_cast<std::uint32_t>(i * 2654435761u);
    DecodedPng png;
    Decode(icon::EncodePng(c.width, c.height, argb), png);
    EXPECT_EQ(png.width, c.width);
    EXPECT_EQ(png.height, c.height);
    EXPECT_EQ(png.chunkTypes, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    // The block count follows from the raw size: 256 × 1025 = 262400 bytes need 5 blocks of at
    // most 65535.
    EXPECT_EQ(png.storedBlocks, c.blocks) << c.width << "x" << c.height;
    EXPECT_EQ(png.argb, argb) << c.width << "x" << c.height;
  }
}

TEST(AppIcon, MainIconResourceHoldsTheSixPicturesAsDrawn) {
  ui::IconLoader loader = ui::FindIconResource("MAINICON");
  // Null means no resource under that name.
  ASSERT_NE(loader, nullptr);
  std::vector<platform::IconImage> images = loader();
  ASSERT_EQ(images.size(), 6u);
  // The resource's images are expected largest first.
  const int sizes[] = {256, 128, 64, 48, 32, 16};
  for (std::size_t i = 0; i < images.size(); ++i) {
    EXPECT_EQ(images[i].size, sizes[i]);
    EXPECT_EQ(images[i].argb, icon::PaintIcon(sizes[i]).argb) << "size " << sizes[i];
  }
}

TEST(AppIcon, EachSizeShowsTheMarkedRowWithSoftEdges) {
  for (int size : {256, 128, 64, 48, 32, 16}) {
    platform::IconImage image = icon::PaintIcon(size);
    ASSERT_EQ(image.argb.size(), static_cast<std::size_t>(size) * size);
    auto at = [&](int x, int y) { return image.argb[static_cast<std::size_t>(y) * size + x]; };
    // Corners must be 0 in all four channels, not only in alpha.
    EXPECT_EQ(at(0, 0), 0u) << "corner transparent at " << size;
    EXPECT_EQ(at(size - 1, size - 1), 0u) << "corner transparent at " << size;
    int highlighted = 0, partial = 0;
    for (std::uint32_t p : image.argb) {
      if (p == 0xFF0078D7) ++highlighted;
      std::uint32_t alpha = p >> 24;
      if (alpha > 0 && alpha < 255) ++partial;
    }
    // At 16 pixels this needs more than 256 / 20 = 12 pixels of exactly 0xFF0078D7.
    EXPECT_GT(highlighted, size * size / 20) << "the marked row in the highlight colour at " << size;
    EXPECT_GT(partial, 0) << "anti-aliased corners at " << size;
  }
}

}  // namespace
