/*
 * Tests Painter's rectangles, lines, dotted lines and pixels on a 20 by 12 buffer filled with
 * kBackground, including translation and the clip stack. Ink is found by
 * testing_support::InkedArea, which returns the bounds of non-background pixels and their count.
 * Rectangles are half open while lines include both ends. Clips are given in painter coordinates,
 * stored in buffer coordinates at push time and intersected with the clip below. PainterShapeTest
 * draws each case twice, once through the call under test and once through SetPixel, under the
 * same translation and clip, and requires identical buffers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gfx/painter.h"
#include "support/pixels.h"

namespace gfx {
namespace {

constexpr Pixel kBackground = MakePixel(1, 2, 3);
constexpr Pixel kInk = MakePixel(200, 100, 50);

class PainterTest : public testing::Test {
 protected:
  // buffer_ is declared before painter_, so painter_ is built on an already constructed buffer.
  PainterTest() : buffer_(20, 12, kBackground), painter_(buffer_) {}

  // The smallest rectangle holding every pixel that is no longer the background, and their count.
  Rect InkedArea(int* count = nullptr) const {
    return testing_support::InkedArea(
        buffer_, [](Pixel p) { return p != kBackground; }, count);
  }

  PixelBuffer buffer_;
  Painter painter_;
};

TEST_F(PainterTest, FillRectLeavesRightColumnAndBottomRow) {
  // Right and Bottom are exclusive: {2, 3, 6, 7} covers columns 2 to 5 and rows 3 to 6, 4 × 4 = 16
  // pixels, with (5, 6) the last.
  painter_.FillRect({2, 3, 6, 7}, kInk);
  int count = 0;
  EXPECT_EQ(InkedArea(&count), (Rect{2, 3, 6, 7}));
  EXPECT_EQ(count, 16);
  EXPECT_EQ(buffer_.At(5, 6), kInk);
}

TEST_F(PainterTest, FillRectWithNoAreaDrawsNothing) {
  // Zero width, zero height, and a rectangle with Left > Right and Top > Bottom all draw nothing.
  painter_.FillRect({4, 4, 4, 9}, kInk);
  painter_.FillRect({4, 4, 9, 4}, kInk);
  painter_.FillRect({9, 9, 4, 4}, kInk);
  EXPECT_TRUE(InkedArea().IsEmpty());
}

TEST_F(PainterTest, FillRectIsTranslatedAndClipped) {
  painter_.Translate(5, 2);
  // The clip {0, 0, 4, 4} is in painter coordinates, so after the (5, 2) translation it covers
  // buffer {5, 2, 9, 6}, and the huge fill is cut to those 16 pixels.
  painter_.PushClip({0, 0, 4, 4});
  painter_.FillRect({-100, -100, 100, 100}, kInk);
  int count = 0;
  EXPECT_EQ(InkedArea(&count), (Rect{5, 2, 9, 6}));
  EXPECT_EQ(count, 16);
}

TEST_F(PainterTest, FillRectStaysInsideBuffer) {
  painter_.Translate(-3, 7);
  // Even with no clip pushed, the fill is limited to the buffer's bounds.
  painter_.FillRect({-1000, -1000, 1000, 1000}, kInk);
  EXPECT_EQ(InkedArea(), (Rect{0, 0, 20, 12}));
}

TEST_F(PainterTest, ClipIsKeptInBufferCoordinates) {
  painter_.Translate(3, 4);
  painter_.PushClip({1, 1, 5, 5});
  // The clip is converted to buffer coordinates when pushed: {1, 1, 5, 5} moved by (3, 4).
  EXPECT_EQ(painter_.Clip(), (Rect{4, 5, 8, 9}));
  painter_.Translate(-3, -4);
  // Undoing the translation leaves the stored clip where it was.
  EXPECT_EQ(painter_.Clip(), (Rect{4, 5, 8, 9}));
  painter_.FillRect({0, 0, 20, 12}, kInk);
  EXPECT_EQ(InkedArea(), (Rect{4, 5, 8, 9}));
}

TEST_F(PainterTest, ClipStackIntersectsAndRestores) {
  EXPECT_EQ(painter_.Clip(), buffer_.Bounds());
  // Each push intersects with the current clip, which starts as the buffer bounds: {-5, 2, 10, 30}
  // becomes {0, 2, 10, 12}.
  painter_.PushClip({-5, 2, 10, 30});
  EXPECT_EQ(painter_.Clip(), (Rect{0, 2, 10, 12}));
  {
    // ScopedClip pushes on construction and pops when it leaves scope, as the check after the
    // block shows.
    ScopedClip inner(painter_, {6, 0, 15, 5});
    EXPECT_EQ(painter_.Clip(), (Rect{6, 2, 10, 5}));
    // Columns 12 to 14 lie outside the current 6 to 10, so the intersection is empty and fills
    // draw nothing.
    painter_.PushClip({12, 0, 14, 5});
    EXPECT_TRUE(painter_.Clip().IsEmpty());
    painter_.FillRect({0, 0, 20, 12}, kInk);
    EXPECT_TRUE(InkedArea().IsEmpty());
    painter_.PopClip();
    EXPECT_EQ(painter_.Clip(), (Rect{6, 2, 10, 5}));
  }
  EXPECT_EQ(painter_.Clip(), (Rect{0, 2, 10, 12}));
  painter_.PopClip();
  EXPECT_EQ(painter_.Clip(), buffer_.Bounds());
}

TEST_F(PainterTest, DeepClipStacksRestoreEveryLevel) {
  std::vector<Rect> seen;
  for (int i = 0; i < 12; ++i) {
    // Records each level's clip before pushing, so popping must restore them in reverse.
    seen.push_back(painter_.Clip());
    painter_.PushClip({i % 2, i / 2, 20 - i % 3, 12 - i / 3});
  }
  // The intersection of all twelve takes the largest Left 1 and Top 5 (from i = 11) and the
  // smallest Right 20 - 2 = 18 and Bottom 12 - 3 = 9.
  EXPECT_EQ(painter_.Clip(), (Rect{1, 5, 18, 9}));
  for (int i = 11; i >= 0; --i) {
    painter_.PopClip();
    ASSERT_EQ(painter_.Clip(), seen[static_cast<std::size_t>(i)]) << "level " << i;
  }
  EXPECT_EQ(painter_.Clip(), buffer_.Bounds());
}

TEST_F(PainterTest, LinesIncludeBothEnds) {
  // Both ends are included: x 3 through 7 is 5 pixels.
  painter_.HLine(3, 7, 1, kInk);
  int count = 0;
  EXPECT_EQ(InkedArea(&count), (Rect{3, 1, 8, 2}));
  EXPECT_EQ(count, 5);

  // Resizing to the same size with the background colour clears the buffer between checks.
  buffer_.Resize(20, 12, kBackground);
  // The ends are given as 9 then 6 and still give rows 6 through 9, 4 pixels.
  painter_.VLine(4, 9, 6, kInk);
  EXPECT_EQ(InkedArea(&count), (Rect{4, 6, 5, 10}));
  EXPECT_EQ(count, 4);
}

TEST_F(PainterTest, LinesAndPixelsAreClipped) {
  painter_.Translate(1, 1);
  // After the (1, 1) translation the clip is buffer {3, 3, 7, 7}.
  painter_.PushClip({2, 2, 6, 6});
  painter_.HLine(-10, 30, 3, kInk);
  painter_.VLine(3, -10, 30, kInk);
  painter_.SetPixel(1, 1, kInk);
  painter_.SetPixel(5, 5, kInk);
  painter_.SetPixel(6, 5, kInk);
  painter_.SetPixel(-100, 5000, kInk);
  int count = 0;
  EXPECT_EQ(InkedArea(&count), (Rect{3, 3, 7, 7}));
  // HLine gives row 4, columns 3 to 6 (4 pixels). VLine gives column 4, rows 3 to 6, sharing (4,
  // 4) with the row (3 new). Only SetPixel(5, 5) lands inside, at (6, 6).
  EXPECT_EQ(count, 4 + 3 + 1);
  EXPECT_EQ(buffer_.At(6, 6), kInk);
}

// Each drawing call against a pixel-by-pixel reference: SetPixel, clipped by hand, at every pixel
// the call should reach. Widths on both sides of the fill's switch to copying whole rows.
struct ShapeCase {
  // Also becomes the test's name in the suite.
  const char* name;
  Rect clip;  // buffer coordinates; the painter is translated by (1, 2)
  void (*draw)(Painter&);
  void (*reference)(Painter&);
};

// Goes through SetPixel, so the reference gets the same translation and clip as the call it
// checks.
void FillByPixels(Painter& p, const Rect& r) {
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) p.SetPixel(x, y, kInk);
}

class PainterShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(PainterShapeTest, DrawsExactlyThePixelsOfItsReference) {
  const ShapeCase& c = GetParam();
  PixelBuffer drawn(40, 12, kBackground);
  PixelBuffer expected(40, 12, kBackground);
  for (PixelBuffer* b : {&drawn, &expected}) {
    Painter p(*b);
    p.Translate(1, 2);
    // The case gives its clip in buffer coordinates; subtracting the (1, 2) translation makes the
    // push land exactly on it.
    p.PushClip(c.clip.Offset(-1, -2));
    (b == &drawn ? c.draw : c.reference)(p);
  }
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(drawn.At(x, y), expected.At(x, y)) << "at " << x << "," << y;
  int inked = 0;
  testing_support::InkedArea(
      drawn, [](Pixel px) { return px != kBackground; }, &inked);
  // Requires some ink, so a case whose clip hides everything cannot pass by matching an empty
  // reference.
  EXPECT_GT(inked, 0) << "the case draws nothing and shows nothing";
}

INSTANTIATE_TEST_SUITE_P(Shapes, PainterShapeTest,
                         testing::Values(ShapeCase{"Fill15Wide",
                                                   {0, 0, 40, 12},
                                                   [](Painter& p) {
                                                     // 15 pixels wide; the next case is 16, one on each
                                                     // side of the switch the note above mentions.
                                                     p.FillRect({2, 1, 17, 6}, kInk);
                                                   },
                                                   [](Painter& p) {
                                                     FillByPixels(p, {2, 1, 17, 6});
                                                   }},
                                         ShapeCase{"Fill16Wide",
                                                   {0, 0, 40, 12},
                                                   [](Painter& p) {
                                                     p.FillRect({2, 1, 18, 6}, kInk);
                                                   },
                                                   [](Painter& p) {
                                                     FillByPixels(p, {2, 1, 18, 6});
                                                   }},
                                         ShapeCase{"Fill37WideClipped",
                                                   {3, 4, 39, 9},
                                                   [](Painter& p) {
                                                     // The fill crosses the clip's left, top and bottom
                                                     // edges, so only buffer columns 3 to 32 and rows 4
                                                     // to 8 show.
                                                     p.FillRect({-5, -5, 32, 30}, kInk);
                                                   },
                                                   [](Painter& p) {
                                                     FillByPixels(p, {-5, -5, 32, 30});
                                                   }},
                                         ShapeCase{"FillOneRowWide",
                                                   {0, 0, 40, 12},
                                                   [](Painter& p) {
                                                     // One row 39 wide; with the (1, 2) translation it
                                                     // reaches buffer column 39, the last one.
                                                     p.FillRect({0, 3, 39, 4}, kInk);
                                                   },
                                                   [](Painter& p) {
                                                     FillByPixels(p, {0, 3, 39, 4});
                                                   }},
                                         ShapeCase{"DotsAcrossTheClip",
                                                   {5, 0, 30, 12},
                                                   [](Painter& p) {
                                                     // The reference shows the arguments as inclusive
                                                     // ends, then the row, then the step. Dots stay on
                                                     // odd x from 1 even though the clip, at painter x 4,
                                                     // cuts the run.
                                                     p.DotHLine(1, 35, 2, 2, kInk);
                                                     p.DotVLine(10, 0, 9, 3, kInk);
                                                   },
                                                   [](Painter& p) {
                                                     for (int x = 1; x <= 35; x += 2) p.SetPixel(x, 2, kInk);
                                                     for (int y = 0; y <= 9; y += 3) p.SetPixel(10, y, kInk);
                                                   }},
                                         ShapeCase{"DotsStartingBeforeAnOddClip",
                                                   {7, 5, 40, 8},
                                                   [](Painter& p) {
                                                     // The painter clip is {6, 3, 39, 6}, and the dots
                                                     // keep their phase from -7, so the first visible one
                                                     // is at 9, not at the clip edge 6. The vertical run
                                                     // likewise shows only rows 3 and 5.
                                                     p.DotHLine(-7, 20, 4, 4, kInk);
                                                     p.DotVLine(8, -9, 30, 2, kInk);
                                                   },
                                                   [](Painter& p) {
                                                     for (int x = -7; x <= 20; x += 4) p.SetPixel(x, 4, kInk);
                                                     for (int y = -9; y <= 30; y += 2) p.SetPixel(8, y, kInk);
                                                   }},
                                         ShapeCase{"DotsEndingOnTheLastPixel",
                                                   {0, 0, 40, 12},
                                                   [](Painter& p) { p.DotHLine(0, 6, 0, 3, kInk); },
                                                   [](Painter& p) {
                                                     // 0 plus two steps of 3 lands exactly on the end 6,
                                                     // which is drawn.
                                                     p.SetPixel(0, 0, kInk);
                                                     p.SetPixel(3, 0, kInk);
                                                     p.SetPixel(6, 0, kInk);
                                                   }}),
                         [](const testing::TestParamInfo<ShapeCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace gfx
