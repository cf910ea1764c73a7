/*
 * Tests ui::TCanvas drawing into an 80 by 40 pixel buffer through a gfx::Painter: brush fills,
 * text placed in a rectangle, measuring with the canvas font, and a canvas with no painter bound.
 * Most checks find what changed by comparing each pixel with one fixed background colour. The
 * second half runs the same drawing steps twice, once directly and once under a TCanvas::THold,
 * and requires the two buffers to match pixel for pixel. Holding back drawing may therefore drop
 * only work that a later fill hides. A canvas needs a font handle and a bound painter before it
 * draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "gfx/painter.h"
#include "support/pixels.h"
#include "ui/canvas.h"

namespace {

using gfx::MakePixel;
using gfx::Pixel;

// Every buffer starts in this colour, and any pixel that differs counts as ink, so a colour under
// test must not equal it.
constexpr Pixel kBackground = MakePixel(10, 20, 30);

class CanvasTest : public testing::Test {
 protected:
  // Members are built in declaration order, so the buffer exists before the painter takes it. The
  // canvas gets the default font and is bound to the painter before any test draws.
  CanvasTest() : buffer_(80, 40, kBackground), painter_(buffer_) {
    canvas_.Font.Handle = gfx::Font::Default();
    canvas_.Bind(&painter_);
  }

  // The smallest rectangle holding every pixel that is no longer the background.
  ui::TRect Inked() const {
    // With nothing drawn the result is an empty rectangle, which UnboundCanvasDrawsNothing relies
    // on.
    return testing_support::InkedArea(buffer_, [](Pixel p) { return p != kBackground; });
  }

  gfx::PixelBuffer buffer_;
  gfx::Painter painter_;
  ui::TCanvas canvas_;
};

// Rectangles are half-open: filling {5, 6, 15, 10} writes pixels up to (14, 9), and the inked area
// reports the same exclusive Right 15 and Bottom 10.
TEST_F(CanvasTest, FillRectUsesTheBrushAndLeavesRightAndBottom) {
  canvas_.Brush.Color = gfx::clHighlight;
  canvas_.FillRect({5, 6, 15, 10});
  EXPECT_EQ(Inked(), (ui::TRect{5, 6, 15, 10}));
  // The named highlight colour must resolve to this exact pixel. Later tests compare against it.
  EXPECT_EQ(buffer_.At(14, 9), MakePixel(0, 120, 215));
  canvas_.Brush.Color = 0x0000FF;  // 0x00BBGGRR: red
  // A 1 by 1 rectangle at the origin writes exactly pixel (0, 0), which confirms the byte order in
  // the comment above.
  canvas_.FillRect({0, 0, 1, 1});
  EXPECT_EQ(buffer_.At(0, 0), MakePixel(255, 0, 0));
}

// TextRect centres one line vertically in the cell and ignores the Y it is given. For this cell of
// height 22, the baseline is 4 + (22 - font height) / 2 + ascent. Redrawing with Y 30 instead of 4
// must give an identical buffer.
TEST_F(CanvasTest, TextRectCentresTheLineAndIgnoresY) {
  const ui::TRect cell{10, 4, 70, 26};
  canvas_.Font.Color = gfx::clBlack;
  canvas_.TextRect(cell, 10, 4, "H");
  const ui::TRect first = Inked();
  const gfx::Font& font = *canvas_.Font.Handle;
  const int baseline = cell.Top + (cell.Height() - font.Height()) / 2 + font.Ascent();
  // Bottom is exclusive, so the capital's lowest inked row is the one just above the baseline
  // value.
  EXPECT_EQ(first.Bottom, baseline) << "a capital stands on the baseline";
  // The glyph may start at the given X or one pixel to its right.
  EXPECT_GE(first.Left, 10);
  EXPECT_LE(first.Left, 11);

  // A fresh buffer and painter keep the second drawing from landing on the first. Rebinding the
  // canvas sends its output there.
  gfx::PixelBuffer again(80, 40, kBackground);
  gfx::Painter painter(again);
  canvas_.Bind(&painter);
  canvas_.TextRect(cell, 10, 30, "H");
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(again.At(x, y), buffer_.At(x, y)) << x << "," << y;
}

// The cell is only 20 pixels wide, so the run of W's is cut there and the ink stops exactly at the
// cell's Right.
TEST_F(CanvasTest, TextRectIsClippedToItsRectangle) {
  canvas_.Font.Color = gfx::clWhite;
  const ui::TRect cell{10, 4, 30, 26};
  canvas_.TextRect(cell, 10, 4, "WWWWWWWWWW");
  const ui::TRect inked = Inked();
  EXPECT_EQ(inked.Right, cell.Right);
  EXPECT_GE(inked.Left, cell.Left);
  // A 6-pixel-high rectangle is shorter than the text line, so nothing may spill below its Bottom
  // of 36.
  canvas_.TextRect({10, 30, 70, 36}, 10, 30, "Hg");  // a rectangle lower than the text
  EXPECT_LE(Inked().Bottom, 36);
}

// Text sets only glyph pixels, in the font colour, and fills nothing behind them. The highlight
// fill underneath stays visible everywhere else.
TEST_F(CanvasTest, TextRectIsTransparentAndUsesTheFontColour) {
  canvas_.Brush.Color = gfx::clHighlight;
  canvas_.FillRect({0, 0, 80, 40});
  canvas_.Font.Color = gfx::clHighlightText;
  canvas_.TextRect({0, 0, 80, 22}, 0, 0, "H");
  int brightest = 0;
  // Grows through Union with each changed one-pixel rectangle into the bounding box of every pixel
  // the text altered.
  ui::TRect changed;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) {
      const Pixel p = buffer_.At(x, y);
      // The highlight fill has red 0, so a red of 200 or more can only come from the text.
      brightest = std::max<int>(brightest, gfx::Red(p));
      if (p != MakePixel(0, 120, 215)) changed = changed.Union({x, y, x + 1, y + 1});
    }
  EXPECT_GE(brightest, 200) << "white ink over the highlight";
  // The changed width may exceed the measured advance of "H" by at most one pixel.
  EXPECT_LE(changed.Width(), canvas_.TextWidth("H") + 1) << "only the glyph changes pixels";
}

// '&' is drawn and measured as a plain glyph. It leaves ink, and "&&" measures exactly twice a
// single "&" rather than collapsing to one.
TEST_F(CanvasTest, AmpersandIsAnOrdinaryCharacter) {
  canvas_.Font.Color = gfx::clBlack;
  canvas_.TextRect({0, 0, 80, 22}, 0, 0, "&");
  const ui::TRect amp = Inked();
  EXPECT_FALSE(amp.IsEmpty());
  EXPECT_EQ(canvas_.TextWidth("&&"), 2 * canvas_.TextWidth("&"));
}

// Measuring goes to the font handle: TextHeight is the font's line height, and the width grows
// with each added character.
TEST_F(CanvasTest, MeasuresWithItsFont) {
  EXPECT_EQ(canvas_.TextHeight(), canvas_.Font.Handle->Height());
  EXPECT_EQ(canvas_.TextWidth("ABC"), canvas_.Font.Handle->TextWidth("ABC"));
  EXPECT_GT(canvas_.TextWidth("ABC"), canvas_.TextWidth("AB"));
}

// After Bind(nullptr) the drawing calls are still accepted but change no pixel.
TEST_F(CanvasTest, UnboundCanvasDrawsNothing) {
  canvas_.Bind(nullptr);
  canvas_.FillRect({0, 0, 80, 40});
  canvas_.TextRect({0, 0, 80, 40}, 0, 0, "ABC");
  EXPECT_TRUE(Inked().IsEmpty());
}

// Drawing held back must come out exactly as drawing at once: what a later fill covers may be
// dropped, nothing else. Each case runs its steps once drawn at once and once held back.
using gfx::TColor;
constexpr TColor kBlue = 0xFF0000;  // 0x00BBGGRR
// Same byte order as kBlue; the middle byte is green in either order.
constexpr TColor kGreen = 0x00FF00;

// One held-drawing scenario: a clip that stays on the painter for the whole pass, steps made while
// holding, and steps made after Stop() while the hold still exists.
struct HeldCase {
  const char* name;
  ui::TRect clip;
  void (*held)(ui::TCanvas&);   // while a hold is in force
  void (*after)(ui::TCanvas&);  // then, after its Stop() and before its end
};

class CanvasHoldTest : public testing::TestWithParam<HeldCase> {};

// A canvas fill always uses the current brush colour, so it is set first.
void Fill(ui::TCanvas& c, TColor color, const ui::TRect& r) {
  c.Brush.Color = color;
  c.FillRect(r);
}
// The text starts two pixels in from the left. The Y passed is the rectangle's top, which TextRect
// ignores when placing the line.
void Text(ui::TCanvas& c, TColor color, const ui::TRect& r, std::string_view text) {
  c.Font.Color = color;
  c.TextRect(r, r.Left + 2, r.Top, text);
}

// Whatever the hold defers, the held buffer must end up showing the held steps beneath the after
// steps, exactly as drawing them in order directly would.
TEST_P(CanvasHoldTest, LooksAsDrawnInOrder) {
  const HeldCase& c = GetParam();
  gfx::PixelBuffer direct(80, 40, kBackground);
  gfx::PixelBuffer held(80, 40, kBackground);
  // Both passes run identical steps. Whether b is the held buffer is the only difference between
  // them.
  for (gfx::PixelBuffer* b : {&direct, &held}) {
    gfx::Painter painter(*b);
    // The clip is set before the canvas and hold exist, so every held call is made under it.
    gfx::ScopedClip clip(painter, c.clip);
    ui::TCanvas canvas;
    canvas.Font.Handle = gfx::Font::Default();
    canvas.Bind(&painter);
    std::optional<ui::TCanvas::THold> hold;
    if (b == &held) hold.emplace(canvas);
    c.held(canvas);
    if (b == &held) {
      // (20, 10) lies under the held fills of most cases, so background there shows nothing has
      // reached the buffer yet.
      EXPECT_EQ(held.At(20, 10), kBackground) << "nothing is drawn while holding";
      hold->Stop();
    }
    c.after(canvas);
    // Destroying the hold is the last chance for deferred drawing to reach the buffer before the
    // comparison.
    hold.reset();
  }
  int changed = 0;
  // Counting changed pixels in the direct buffer stops a case that draws nothing from passing by
  // comparing two untouched buffers.
  testing_support::InkedArea(
      direct, [](Pixel p) { return p != kBackground; }, &changed);
  ASSERT_GT(changed, 0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(held.At(x, y), direct.At(x, y)) << "at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Sequences, CanvasHoldTest,
                         testing::Values(HeldCase{"DefaultLookThenAFullRepaint",
                                                  {0, 0, 80, 40},
                                                  [](ui::TCanvas& c) {
                                                    // The later fill covers exactly this rectangle, so
                                                    // every held step here may be dropped without a
                                                    // visible difference.
                                                    Fill(c, gfx::clHighlight, {5, 5, 75, 30});
                                                    Text(c, gfx::clHighlightText, {5, 5, 75, 30}, "ABC");
                                                  },
                                                  [](ui::TCanvas& c) {
                                                    Fill(c, gfx::clWindow, {5, 5, 75, 30});
                                                    Text(c, gfx::clBlack, {5, 5, 75, 30}, "xyz");
                                                  }},
                                         HeldCase{"AFillCoveringPartOnly",
                                                  {0, 0, 80, 40},
                                                  [](ui::TCanvas& c) {
                                                    Fill(c, gfx::clHighlight, {5, 5, 75, 30});
                                                    Text(c, gfx::clWhite, {5, 5, 75, 30}, "WWWW");
                                                  },
                                                  [](ui::TCanvas& c) {
                                                    // This fill hides only the left part of the held
                                                    // highlight and text, so their right side must still
                                                    // appear.
                                                    Fill(c, gfx::clWindow, {5, 5, 40, 30});
                                                  }},
                                         HeldCase{"TextAfterTheHeldFill",
                                                  {0, 0, 80, 40},
                                                  [](ui::TCanvas& c) {
                                                    Fill(c, gfx::clHighlight, {0, 0, 80, 40});
                                                  },
                                                  [](ui::TCanvas& c) {
                                                    // The text comes after the held full fill, so the
                                                    // fill must land first or it would cover the text.
                                                    Text(c, gfx::clBlack, {0, 0, 80, 20}, "Hg");
                                                    Fill(c, kGreen, {0, 20, 80, 40});
                                                  }},
                                         HeldCase{"TextOutsideTheLaterFill",
                                                  {0, 0, 80, 40},
                                                  [](ui::TCanvas& c) {
                                                    // The later fill lies below the text's rectangle, so
                                                    // the held text must survive it.
                                                    Text(c, gfx::clBlack, {0, 0, 80, 20}, "Hg");
                                                  },
                                                  [](ui::TCanvas& c) {
                                                    Fill(c, gfx::clHighlight, {0, 20, 80, 40});
                                                  }},
                                         HeldCase{"AFillThatCoversOnlyWhatTheClipShows",
                                                  {10, 10, 40, 30},
                                                  [](ui::TCanvas& c) {
                                                    // The held steps cover the whole buffer, but the
                                                    // clip shows only {10, 10, 40, 30}, which is exactly
                                                    // what the later blue fill covers.
                                                    Fill(c, gfx::clRed, {0, 0, 80, 40});
                                                    Text(c, gfx::clWhite, {0, 0, 80, 40}, "MMMMMMMM");
                                                  },
                                                  [](ui::TCanvas& c) {
                                                    Fill(c, kBlue, {10, 10, 40, 30});
                                                    Text(c, gfx::clWhite, {10, 10, 40, 30}, "k");
                                                  }},
                                         HeldCase{"HeldFillsLaterOpsDependOn",
                                                  {0, 0, 80, 40},
                                                  [](ui::TCanvas& c) {
                                                    // The blue fill and white text sit on the red fill,
                                                    // and the later green fill covers only a left strip,
                                                    // so the held fills must be replayed in order.
                                                    Fill(c, gfx::clRed, {0, 0, 80, 40});
                                                    Fill(c, kBlue, {10, 10, 70, 30});
                                                    Text(c, gfx::clWhite, {10, 10, 70, 30}, "W");
                                                  },
                                                  [](ui::TCanvas& c) {
                                                    Fill(c, kGreen, {0, 0, 20, 40});
                                                  }},
                                         HeldCase{"NothingAfter",
                                                  {0, 0, 80, 40},
                                                  [](ui::TCanvas& c) {
                                                    // With no later steps, every held step must come out
                                                    // by the hold's end.
                                                    Fill(c, gfx::clHighlight, {5, 5, 75, 30});
                                                    Text(c, gfx::clWhite, {5, 5, 75, 30}, "ABC");
                                                  },
                                                  [](ui::TCanvas&) {}}),
                         [](const testing::TestParamInfo<HeldCase>& param) {
                           // Each test is named after its case's name field.
                           return std::string(param.param.name);
                         });

// A held call must keep the translation and clip that were in force when it was made. Inside the
// block the origin moves by (10, 5) and the clip is {0, 0, 60, 30}, but both are undone before the
// hold ends.
TEST(CanvasHold, AHeldCallIsDrawnUnderTheOriginAndClipItWasMadeUnder) {
  gfx::PixelBuffer direct(80, 40, kBackground);
  gfx::PixelBuffer held(80, 40, kBackground);
  for (gfx::PixelBuffer* b : {&direct, &held}) {
    gfx::Painter painter(*b);
    ui::TCanvas canvas;
    canvas.Font.Handle = gfx::Font::Default();
    canvas.Bind(&painter);
    std::optional<ui::TCanvas::THold> hold;
    if (b == &held) hold.emplace(canvas);
    {
      gfx::ScopedClip clip(painter, {0, 0, 60, 30});
      gfx::ScopedTranslate moved(painter, 10, 5);
      Fill(canvas, kBlue, {0, 0, 70, 40});
      Text(canvas, gfx::clWhite, {0, 0, 70, 40}, "MMMMMMMM");
    }
    hold.reset();  // the painter is back at its own origin, under no clip
  }
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(held.At(x, y), direct.At(x, y)) << "at " << x << "," << y;
  // (5, 2) lies above and left of the moved origin (10, 5), so the fill at (0, 0) in moved
  // coordinates never reaches it.
  EXPECT_EQ(held.At(5, 2), kBackground) << "outside the origin the fill was made at";
  // (70, 35) falls inside the moved fill but outside the clip, so it stays background.
  EXPECT_EQ(held.At(70, 35), kBackground) << "outside the clip it was made under";
}

}  // namespace
