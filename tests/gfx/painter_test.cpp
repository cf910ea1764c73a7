#include <gtest/gtest.h>

#include "gfx/painter.h"
#include "support/pixels.h"

namespace gfx {
namespace {

constexpr Pixel kBackground = MakePixel(1, 2, 3);
constexpr Pixel kInk = MakePixel(200, 100, 50);

class PainterTest : public testing::Test {
 protected:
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
  painter_.FillRect({2, 3, 6, 7}, kInk);
  int count = 0;
  EXPECT_EQ(InkedArea(&count), (Rect{2, 3, 6, 7}));
  EXPECT_EQ(count, 16);
  EXPECT_EQ(buffer_.At(5, 6), kInk);
}

TEST_F(PainterTest, FillRectWithNoAreaDrawsNothing) {
  painter_.FillRect({4, 4, 4, 9}, kInk);
  painter_.FillRect({4, 4, 9, 4}, kInk);
  painter_.FillRect({9, 9, 4, 4}, kInk);
  EXPECT_TRUE(InkedArea().IsEmpty());
}

TEST_F(PainterTest, FillRectIsTranslatedAndClipped) {
  painter_.Translate(5, 2);
  painter_.PushClip({0, 0, 4, 4});
  painter_.FillRect({-100, -100, 100, 100}, kInk);
  int count = 0;
  EXPECT_EQ(InkedArea(&count), (Rect{5, 2, 9, 6}));
  EXPECT_EQ(count, 16);
}

TEST_F(PainterTest, FillRectStaysInsideBuffer) {
  painter_.Translate(-3, 7);
  painter_.FillRect({-1000, -1000, 1000, 1000}, kInk);
  EXPECT_EQ(InkedArea(), (Rect{0, 0, 20, 12}));
}

TEST_F(PainterTest, ClipIsKeptInBufferCoordinates) {
  painter_.Translate(3, 4);
  painter_.PushClip({1, 1, 5, 5});
  EXPECT_EQ(painter_.Clip(), (Rect{4, 5, 8, 9}));
  painter_.Translate(-3, -4);
  EXPECT_EQ(painter_.Clip(), (Rect{4, 5, 8, 9}));
  painter_.FillRect({0, 0, 20, 12}, kInk);
  EXPECT_EQ(InkedArea(), (Rect{4, 5, 8, 9}));
}

TEST_F(PainterTest, ClipStackIntersectsAndRestores) {
  EXPECT_EQ(painter_.Clip(), buffer_.Bounds());
  painter_.PushClip({-5, 2, 10, 30});
  EXPECT_EQ(painter_.Clip(), (Rect{0, 2, 10, 12}));
  {
    ScopedClip inner(painter_, {6, 0, 15, 5});
    EXPECT_EQ(painter_.Clip(), (Rect{6, 2, 10, 5}));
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

TEST_F(PainterTest, LinesIncludeBothEnds) {
  painter_.HLine(3, 7, 1, kInk);
  int count = 0;
  EXPECT_EQ(InkedArea(&count), (Rect{3, 1, 8, 2}));
  EXPECT_EQ(count, 5);

  buffer_.Resize(20, 12, kBackground);
  painter_.VLine(4, 9, 6, kInk);
  EXPECT_EQ(InkedArea(&count), (Rect{4, 6, 5, 10}));
  EXPECT_EQ(count, 4);
}

TEST_F(PainterTest, LinesAndPixelsAreClipped) {
  painter_.Translate(1, 1);
  painter_.PushClip({2, 2, 6, 6});
  painter_.HLine(-10, 30, 3, kInk);
  painter_.VLine(3, -10, 30, kInk);
  painter_.SetPixel(1, 1, kInk);
  painter_.SetPixel(5, 5, kInk);
  painter_.SetPixel(6, 5, kInk);
  painter_.SetPixel(-100, 5000, kInk);
  int count = 0;
  EXPECT_EQ(InkedArea(&count), (Rect{3, 3, 7, 7}));
  EXPECT_EQ(count, 4 + 3 + 1);
  EXPECT_EQ(buffer_.At(6, 6), kInk);
}

}  // namespace
}  // namespace gfx
