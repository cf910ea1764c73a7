/*
 * Tests the default font's identity and metrics, glyph caching and text width, then the painter's
 * text drawing into a 60 by 30 white buffer. The TextTest fixture binds to the shared default font
 * and finds ink with Changed, which scans every pixel against a background colour. Drawing tests
 * check against one of three things: bounds taken from the font's ascent, descent and advances; a
 * second buffer drawn the same way without the condition under test; or, for one glyph, its
 * coverage blended pixel by pixel.
 */
#include <gtest/gtest.h>

#include <string>

#include "gfx/color.h"
#include "gfx/font.h"
#include "gfx/painter.h"

namespace gfx {
namespace {

constexpr Pixel kHighlightBlue = MakePixel(0, 120, 215);
constexpr Pixel kWhite = MakePixel(255, 255, 255);

// Mixes one channel by coverage a in 0..255, rounding to nearest. With src 255, dst 0 and a 128 it
// gives (32640 + 127) / 255 = 128, and with a 0 it returns dst unchanged.
std::uint32_t Blend(std::uint32_t src, std::uint32_t dst, std::uint32_t a) {
  return (src * a + dst * (255 - a) + 127) / 255;
}

class TextTest : public testing::Test {
 protected:
  // font_ binds to the object Font::Default() points at, which the first test shows is the same on
  // every call, so all fixture tests share its glyph cache.
  TextTest() : font_(*Font::Default()), buffer_(60, 30, kWhite), painter_(buffer_) {}

  // The smallest rectangle holding every pixel that differs from `background`.
  Rect Changed(Pixel background) const {
    // Starts from a default Rect and unions in the one-pixel rectangle of each differing pixel, so
    // Right and Bottom end one past the last changed pixel.
    Rect area;
    for (int y = 0; y < buffer_.Height(); ++y) {
      for (int x = 0; x < buffer_.Width(); ++x) {
        if (buffer_.At(x, y) != background) area = area.Union({x, y, x + 1, y + 1});
      }
    }
    return area;
  }

  Font& font_;
  // buffer_ is declared before painter_, so it is built first and painter_ is constructed on a
  // finished buffer; swapping the declarations would break that.
  PixelBuffer buffer_;
  Painter painter_;
};

TEST(FontTest, DefaultIsDejaVuSansAtTwelvePixels) {
  const auto font = Font::Default();
  // Default returns the same pointer on each call.
  EXPECT_EQ(font, Font::Default());
  EXPECT_NE(font->File().find("DejaVuSans.ttf"), std::string::npos) << font->File();
  EXPECT_EQ(font->Ascent(), 12);
  EXPECT_EQ(font->Descent(), 3);
  EXPECT_EQ(font->Height(), font->Ascent() + font->Descent());
}

TEST(FontTest, SizeArgumentSetsMetrics) {
  const auto big = Font::Load("sans-serif", 24.0);
  const auto small = Font::Default();
  EXPECT_GT(big->Ascent(), small->Ascent());
  EXPECT_GT(big->Descent(), 0);
  EXPECT_GT(big->TextWidth("ABC"), small->TextWidth("ABC"));
  // The size argument wins over a pixelsize in the name: loading at 12 with pixelsize=30 gives the
  // default's ascent.
  const auto overridden = Font::Load("sans-serif:pixelsize=30", 12.0);
  EXPECT_EQ(overridden->Ascent(), small->Ascent());
}

TEST(FontTest, GlyphsAreRenderedOnce) {
  auto font = Font::Default();
  const Glyph& a = font->GetGlyph(U'A');
  const Glyph& euro = font->GetGlyph(0x20AC);
  // The same address on a second lookup shows each glyph is rendered once and kept.
  EXPECT_EQ(&a, &font->GetGlyph(U'A'));
  EXPECT_EQ(&euro, &font->GetGlyph(0x20AC));
  EXPECT_GT(a.advance, 0);
  // Coverage holds one byte per pixel, row by row, width times height.
  EXPECT_EQ(a.coverage.size(), static_cast<std::size_t>(a.width) * a.height);
  const Glyph& space = font->GetGlyph(U' ');
  // A space has no bitmap but still moves the pen.
  EXPECT_EQ(space.width * space.height, 0);
  EXPECT_GT(space.advance, 0);
}

TEST(FontTest, TextWidthSumsAdvancesAndSkipsControls) {
  auto font = Font::Default();
  const int abc = font->GetGlyph(U'A').advance + font->GetGlyph(U'B').advance + font->GetGlyph(U'C').advance;
  EXPECT_EQ(font->TextWidth("ABC"), abc);
  // Tab, newline and carriage return add no width, so the mixed string measures the same as ABC.
  EXPECT_EQ(font->TextWidth("A\tB\nC\r"), abc);
  EXPECT_EQ(font->TextWidth(""), 0);
}

TEST_F(TextTest, DarkTextStartsAtPenWithinAscentAndDescent) {
  const int baseline = 20;
  const int end = painter_.DrawText(10, baseline, "ABC", font_, MakePixel(0, 0, 0));
  // DrawText returns the pen position after the last glyph, the start plus TextWidth.
  EXPECT_EQ(end, 10 + font_.TextWidth("ABC"));
  const Rect inked = Changed(kWhite);
  ASSERT_FALSE(inked.IsEmpty());
  // Bearings may put ink one pixel either side of the pen, hence 9 to 11 for a pen at 10.
  EXPECT_GE(inked.Left, 9);
  EXPECT_LE(inked.Left, 11);
  EXPECT_LE(inked.Right, end + 1);
  EXPECT_GE(inked.Top, baseline - font_.Ascent());
  EXPECT_LE(inked.Bottom, baseline + font_.Descent());
  // Counts pixels with red under 64 to show that solid strokes were drawn, not just faint edges.
  int dark = 0;
  for (int y = inked.Top; y < inked.Bottom; ++y) {
    for (int x = inked.Left; x < inked.Right; ++x) dark += Red(buffer_.At(x, y)) < 64;
  }
  EXPECT_GT(dark, 20);
}

TEST_F(TextTest, GlyphIsPlacedByItsBearingsAndBlended) {
  // Every untouched pixel must stay kHighlightBlue, which Blend reproduces exactly for coverage 0.
  buffer_.Resize(60, 30, kHighlightBlue);
  painter_.Translate(4, 3);
  const int pen = 6, baseline = 14;
  painter_.DrawText(pen, baseline, "B", font_, kWhite);
  const Glyph& g = font_.GetGlyph(U'B');
  bool between = false;
  for (int y = 0; y < buffer_.Height(); ++y) {
    for (int x = 0; x < buffer_.Width(); ++x) {
      // Maps a buffer pixel back into the glyph bitmap by undoing the (4, 3) translation, the pen
      // and the left bearing, with bitmap row 0 placed top pixels above the baseline. With top 9,
      // row 0 falls on buffer row 3 + 14 - 9 = 8.
      const int gx = x - 4 - pen - g.left, gy = y - 3 - baseline + g.top;
      const bool inside = gx >= 0 && gx < g.width && gy >= 0 && gy < g.height;
      const std::uint32_t a = inside ? g.coverage[static_cast<std::size_t>(gy) * g.width + gx] : 0;
      const Pixel expected = MakePixel(static_cast<std::uint8_t>(Blend(255, Red(kHighlightBlue), a)),
                                       static_cast<std::uint8_t>(Blend(255, Green(kHighlightBlue), a)),
                                       static_cast<std::uint8_t>(Blend(255, Blue(kHighlightBlue), a)));
      ASSERT_EQ(buffer_.At(x, y), expected) << "at " << x << "," << y;
      between = between || (a > 0 && a < 255);
    }
  }
  // Without a partly covered pixel the loop would only check coverage 0 and 255, never the blend
  // itself.
  EXPECT_TRUE(between) << "the glyph has no partly covered pixel to blend";
}

TEST_F(TextTest, NothingIsDrawnOutsideTheClip) {
  // The reference is drawn with no clip, so inside the clip the clipped draw must match it
  // exactly.
  PixelBuffer reference(60, 30, kWhite);
  Painter unclipped(reference);
  unclipped.DrawText(10, 20, "ABC", font_, 0);

  const Rect clip{14, 12, 22, 17};
  painter_.PushClip(clip);
  const int end = painter_.DrawText(10, 20, "ABC", font_, 0);
  // Clipping does not change the returned pen position.
  EXPECT_EQ(end, 10 + font_.TextWidth("ABC"));
  for (int y = 0; y < buffer_.Height(); ++y) {
    for (int x = 0; x < buffer_.Width(); ++x) {
      const Pixel expected = clip.Contains(x, y) ? reference.At(x, y) : kWhite;
      ASSERT_EQ(buffer_.At(x, y), expected) << "at " << x << "," << y;
    }
  }
  // Guards against a clip holding no ink, which would let the loop pass trivially.
  EXPECT_FALSE(Changed(kWhite).IsEmpty());
}

TEST_F(TextTest, TextOffTheBufferIsCutAtItsEdges) {
  // This run starts left of the buffer and runs past its right edge; with baseline 5 and ascent 12
  // its tops rise above row 0. The next run's baseline 40 lies below the 30-row buffer.
  painter_.DrawText(-5, 5, "ABCABCABCABCABC", font_, 0);
  painter_.DrawText(50, 40, "ABC", font_, 0);
  const Rect inked = Changed(kWhite);
  EXPECT_EQ(inked.Left, 0);
  EXPECT_EQ(inked.Top, 0);
  EXPECT_EQ(inked.Right, 60);
}

TEST_F(TextTest, ControlCharactersDrawAndAdvanceNothing) {
  PixelBuffer reference(60, 30, kWhite);
  Painter plain(reference);
  const int plainEnd = plain.DrawText(3, 18, "AB", font_, 0);
  // Tab, \x01, newline and carriage return draw nothing and do not move the pen, so the result and
  // every pixel equal the plain "AB" draw.
  EXPECT_EQ(painter_.DrawText(3, 18, "\tA\x01\nB\r", font_, 0), plainEnd);
  for (int y = 0; y < buffer_.Height(); ++y) {
    for (int x = 0; x < buffer_.Width(); ++x) ASSERT_EQ(buffer_.At(x, y), reference.At(x, y));
  }
  // An empty string returns the starting x.
  EXPECT_EQ(painter_.DrawText(7, 18, "", font_, 0), 7);
}

}  // namespace
}  // namespace gfx
