/*
 * Checks FlatSplit, which divides an area of a frame into single-colour fill rectangles and
 * leftover pieces whose pixels go as an image, and TwoColours. Reconstruct paints the fills and
 * then copies the pieces from the frame, checking what each fill promises: fills come in colour
 * order, lie inside the area, are flat and do not overlap, and every piece is non-empty and inside
 * the area. The table cases require exact reconstruction and put caps on the number of fills and
 * image pixels. Further tests use the program's own screen and dotted focus lines.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/x11/wire/flat_split.h"
#include "support/app_harness.h"

namespace {

using gfx::Pixel;
using gfx::PixelBuffer;
using gfx::Rect;
using platform::x11::FlatSplit;
using platform::x11::TwoColours;

constexpr Pixel kWhite = 0xFFFFFF;
constexpr Pixel kSilver = 0xC0C0C0;
constexpr Pixel kRed = 0xFF0000;
constexpr Pixel kBlue = 0x0078D7;
// No frame pixel has a top byte: what the reconstruction starts from shows wherever nothing landed.
constexpr Pixel kUnpainted = 0xAB000000;

// The area painted back from the split as the server would: the fills, then the pieces' pixels
// copied from the frame. Also checks what the split promises of each fill.
PixelBuffer Reconstruct(const PixelBuffer& frame, const Rect& area, const FlatSplit& split) {
  // Starting from kUnpainted exposes any pixel in the area that was left unpainted, and any pixel
  // painted outside the area.
  PixelBuffer out(frame.Width(), frame.Height(), kUnpainted);
  // covered marks pixels already filled, so a second fill on the same pixel is caught.
  PixelBuffer covered(frame.Width(), frame.Height(), 0);
  Pixel previous = 0;
  for (const FlatSplit::Fill& f : split.Fills()) {
    // previous starts at 0, so the first fill always passes; after that, colours may repeat but
    // never go down.
    EXPECT_GE(f.color, previous) << "fills ordered by colour";
    previous = f.color;
    EXPECT_EQ(f.area.Intersect(area), f.area) << "fill outside the area";
    for (int y = f.area.Top; y < f.area.Bottom; ++y) {
      for (int x = f.area.Left; x < f.area.Right; ++x) {
        EXPECT_EQ(frame.At(x, y), f.color) << "fill not flat at " << x << "," << y;
        EXPECT_EQ(covered.At(x, y), 0u) << "fills overlap at " << x << "," << y;
        covered.At(x, y) = 1;
        out.At(x, y) = f.color;
      }
    }
  }
  for (const Rect& p : split.Pieces()) {
    EXPECT_FALSE(p.IsEmpty());
    EXPECT_EQ(p.Intersect(area), p) << "piece outside the area";
    for (int y = p.Top; y < p.Bottom; ++y)
      for (int x = p.Left; x < p.Right; ++x) out.At(x, y) = frame.At(x, y);
  }
  return out;
}

// The pieces' areas are added up, so a pixel in two pieces counts twice.
int ImagePixels(const FlatSplit& split) {
  int n = 0;
  for (const Rect& p : split.Pieces()) n += p.Width() * p.Height();
  return n;
}

struct Case {
  std::string name;
  int width, height;
  std::function<void(PixelBuffer&)> paint;
  Rect area;           // empty: the whole frame
  int maxFills;        // at most this many fills
  int maxImagePixels;  // at most this many pixels sent as image
};

// A data row as the grid draws it: cells, silver lines right and below, dots all round when it has
// the focus.
void Row(PixelBuffer& b, int top, Pixel fill, bool focused) {
  // A row is 22 pixels tall. Its last line, and every column where x % 100 == 99, is silver; at
  // width 401 those are columns 99, 199, 299 and 399.
  for (int y = top; y < top + 22; ++y)
    for (int x = 0; x < b.Width(); ++x) b.At(x, y) = (y == top + 21 || x % 100 == 99) ? kSilver : fill;
  if (!focused) return;
  // The focus dots fall on every second pixel of lines top and top+20, and on the left column at
  // every second line from top+2 to top+18.
  for (int x = 0; x < b.Width(); x += 2) b.At(x, top) = b.At(x, top + 20) = kRed;
  for (int y = top + 2; y < top + 20; y += 2) b.At(0, y) = kRed;
}

// Each image cap is derived from the pattern. A focused row may send its two dotted lines as
// image, which is 2 × 401 pixels. A checkerboard has nothing flat, so it allows no fills and all
// 256 pixels as image.
const Case kCases[] = {
    {"one colour", 40, 30, [](PixelBuffer& b) { b.Fill(kWhite); }, {}, 1, 0},
    {"one pixel", 1, 1, [](PixelBuffer& b) { b.Fill(kRed); }, {}, 1, 0},
    {"a grid row", 401, 22, [](PixelBuffer& b) { Row(b, 0, kWhite, false); }, {}, 10, 0},
    {"a marked row with the focus dots",
     401,
     22,
     [](PixelBuffer& b) { Row(b, 0, kBlue, true); },
     {},
     40,
     2 * 401},
    {"two rows after a click",
     401,
     44,
     [](PixelBuffer& b) {
       Row(b, 0, kWhite, false);
       Row(b, 22, kBlue, true);
     },
     {},
     50,
     2 * 401},
    {"a part of a row away from the frame's corner",
     401,
     44,
     [](PixelBuffer& b) {
       Row(b, 0, kWhite, false);
       Row(b, 22, kBlue, true);
     },
     {37, 13, 250, 43},
     40,
     2 * 213},
    {"rows of one colour each",
     30,
     20,
     [](PixelBuffer& b) {
       // Each row has one colour, y × 10, so 20 fills cover the frame with no image pixels.
       for (int y = 0; y < 20; ++y)
         for (int x = 0; x < 30; ++x) b.At(x, y) = static_cast<Pixel>(y * 10);
     },
     {},
     20,
     0},
    {"columns of one colour each",
     30,
     20,
     [](PixelBuffer& b) {
       for (int y = 0; y < 20; ++y)
         for (int x = 0; x < 30; ++x) b.At(x, y) = static_cast<Pixel>(x * 10);
     },
     {},
     30,
     0},
    {"a single odd pixel in the middle",
     50,
     50,
     [](PixelBuffer& b) {
       b.Fill(kWhite);
       b.At(25, 25) = kRed;
     },
     {},
     5,
     0},
    {"a checkerboard",
     16,
     16,
     [](PixelBuffer& b) {
       for (int y = 0; y < 16; ++y)
         for (int x = 0; x < 16; ++x) b.At(x, y) = (x + y) % 2 ? kRed : kWhite;
     },
     {},
     0,
     16 * 16},
    {"noise",
     64,
     48,
     [](PixelBuffer& b) {
       // The fixed seed keeps the noise the same on every run. Pixels take one of five greys, from
       // 0 to 0xCCCCCC.
       std::mt19937 random(7);
       for (int y = 0; y < b.Height(); ++y)
         for (int x = 0; x < b.Width(); ++x) b.At(x, y) = random() % 5 * 0x333333u;
     },
     {},
     64 * 48,
     64 * 48},
    {"a blob of detail in a flat field",
     80,
     40,
     [](PixelBuffer& b) {
       b.Fill(kWhite);
       for (int y = 10; y < 22; ++y)
         for (int x = 30; x < 50; ++x) b.At(x, y) = static_cast<Pixel>((x * 7 + y * 13) % 11) * 0x101010u;
     },
     {},
     40,
     20 * 12},
};

TEST(X11FlatSplit, PaintingTheFillsThenThePiecesGivesBackTheAreaExactly) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PixelBuffer frame(c.width, c.height);
    c.paint(frame);
    const Rect area = c.area.IsEmpty() ? frame.Bounds() : c.area;
    FlatSplit split;
    split.Split(frame, area);
    const PixelBuffer out = Reconstruct(frame, area, split);
    for (int y = 0; y < frame.Height(); ++y) {
      for (int x = 0; x < frame.Width(); ++x) {
        // Pixels outside the area must stay kUnpainted: the split may touch nothing beyond it.
        const Pixel want = area.Contains(x, y) ? frame.At(x, y) : kUnpainted;
        ASSERT_EQ(out.At(x, y), want) << "at " << x << "," << y;
      }
    }
    EXPECT_LE(static_cast<int>(split.Fills().size()), c.maxFills);
    EXPECT_LE(ImagePixels(split), c.maxImagePixels);
  }
}

TEST(X11FlatSplit, TheProgramsOwnFramesGoMostlyAsFills) {
  testing_support::AppHarness h;
  FlatSplit split;
  // The first frame, and the two rows a click repaints.
  split.Split(h.Screen(), h.Screen().Bounds());
  PixelBuffer out = Reconstruct(h.Screen(), h.Screen().Bounds(), split);
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) ASSERT_EQ(out.At(x, y), h.Screen().At(x, y)) << x << "," << y;
  // On the first full frame, less than a twentieth of the screen's pixels may go as image.
  EXPECT_LT(ImagePixels(split), h.Screen().Width() * h.Screen().Height() / 20);

  h.ClickRow(3);
  // The rectangle spans three 22-pixel rows, starting one row down, over the full 401-pixel width,
  // in harness coordinates.
  const Rect rows{h.X(0), h.Y(22), h.X(401), h.Y(4 * 22)};
  split.Split(h.Screen(), rows);
  out = Reconstruct(h.Screen(), rows, split);
  for (int y = rows.Top; y < rows.Bottom; ++y)
    for (int x = rows.Left; x < rows.Right; ++x)
      ASSERT_EQ(out.At(x, y), h.Screen().At(x, y)) << x << "," << y;
  // What is not flat there is the dotted lines of the focus rectangle and "ABC" in row 1.
  EXPECT_LE(ImagePixels(split), 2 * 401 + 100 * 15);
}

TEST(X11FlatSplit, ThePiecesOfADottedLineHaveTwoColours) {
  PixelBuffer frame(401, 22);
  Row(frame, 0, kBlue, true);
  FlatSplit split;
  split.Split(frame, frame.Bounds());
  ASSERT_FALSE(split.Pieces().empty());
  for (const Rect& p : split.Pieces()) {
    Pixel a = 0, b = 0;
    // A piece from a dotted line should hold only the dot colour and the row colour.
    EXPECT_TRUE(TwoColours(frame, p, a, b))
        << p.Left << "," << p.Top << " " << p.Width() << "x" << p.Height();
  }
}

TEST(X11FlatSplit, TwoColoursTellsAtMostTwoFromMore) {
  struct Colours {
    std::vector<Pixel> pixels;
    bool two;
    Pixel a, b;
  };
  // TwoColours gives the first colour met as a and the first different one as b; with a single
  // colour, a equals b. For example, white, white, red gives a white and b red. A third distinct
  // colour makes it false.
  const Colours cases[] = {
      {{kRed, kRed, kRed}, true, kRed, kRed},
      {{kRed, kWhite, kRed, kWhite}, true, kRed, kWhite},
      {{kWhite, kWhite, kRed}, true, kWhite, kRed},
      {{kRed, kWhite, kBlue}, false, 0, 0},
      {{kRed, kRed, kWhite, kWhite, kSilver}, false, 0, 0},
  };
  for (const Colours& c : cases) {
    PixelBuffer frame(static_cast<int>(c.pixels.size()), 1);
    for (std::size_t i = 0; i < c.pixels.size(); ++i) frame.At(static_cast<int>(i), 0) = c.pixels[i];
    Pixel a = 0, b = 0;
    EXPECT_EQ(TwoColours(frame, frame.Bounds(), a, b), c.two);
    if (!c.two) continue;
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(b, c.b);
  }
}

}  // namespace
