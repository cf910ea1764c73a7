/*
 * Checks that ColorToPixel turns each named system color and each plain color value into the
 * expected pixel, with one parameterized case per color, and that SystemColor given a bare index
 * agrees with the flagged form.
 */
#include <gtest/gtest.h>

#include "gfx/color.h"

namespace gfx {
namespace {

// The name becomes the test's suffix through the name generator at the end of the instantiation,
// so it must be a valid identifier.
struct ColorCase {
  const char* name;
  TColor color;
  Pixel expected;
};

class ColorToPixelTest : public testing::TestWithParam<ColorCase> {};

TEST_P(ColorToPixelTest, ResolvesToPixel) {
  // The color is streamed in hex on failure, so a flagged system value shows its index bits.
  EXPECT_EQ(ColorToPixel(GetParam().color), GetParam().expected) << std::hex << GetParam().color;
}

// The last case fixes the channel order: 0x123456 gives MakePixel(0x56, 0x34, 0x12), so the low
// byte goes to the first argument, as clRed's expected pixel also shows. The flag with 0xC8, an
// index without a color of its own, resolves to black.
INSTANTIATE_TEST_SUITE_P(
    Colors, ColorToPixelTest,
    testing::Values(ColorCase{"ScrollBar", clScrollBar, MakePixel(200, 200, 200)},
                    ColorCase{"Window", clWindow, MakePixel(255, 255, 255)},
                    ColorCase{"WindowFrame", clWindowFrame, MakePixel(100, 100, 100)},
                    ColorCase{"WindowText", clWindowText, MakePixel(0, 0, 0)},
                    ColorCase{"Highlight", clHighlight, MakePixel(0, 120, 215)},
                    ColorCase{"HighlightText", clHighlightText, MakePixel(255, 255, 255)},
                    ColorCase{"BtnFace", clBtnFace, MakePixel(240, 240, 240)},
                    ColorCase{"BtnShadow", clBtnShadow, MakePixel(160, 160, 160)},
                    ColorCase{"GrayText", clGrayText, MakePixel(109, 109, 109)},
                    ColorCase{"BtnHighlight", clBtnHighlight, MakePixel(255, 255, 255)},
                    ColorCase{"DkShadow", cl3DDkShadow, MakePixel(105, 105, 105)},
                    ColorCase{"Light", cl3DLight, MakePixel(227, 227, 227)},
                    ColorCase{"InfoBk", clInfoBk, MakePixel(255, 255, 225)},
                    ColorCase{"UnknownSystemIndex", kSystemColorFlag | 0xC8u, MakePixel(0, 0, 0)},
                    ColorCase{"Red", clRed, MakePixel(255, 0, 0)},
                    ColorCase{"Silver", clSilver, MakePixel(192, 192, 192)},
                    ColorCase{"Black", clBlack, MakePixel(0, 0, 0)},
                    ColorCase{"White", clWhite, MakePixel(255, 255, 255)},
                    ColorCase{"ChannelOrder", 0x123456u, MakePixel(0x56, 0x34, 0x12)}),
    [](const testing::TestParamInfo<ColorCase>& param) { return std::string(param.param.name); });

// SystemColor takes the index without the flag: 13 gives clHighlight's pixel, 24 the InfoBk color,
// and 255 black, like the unknown index above.
TEST(SystemColorTest, IndexMatchesFlaggedValue) {
  EXPECT_EQ(SystemColor(13), ColorToPixel(clHighlight));
  EXPECT_EQ(SystemColor(24), MakePixel(255, 255, 225));
  EXPECT_EQ(SystemColor(255), MakePixel(0, 0, 0));
}

}  // namespace
}  // namespace gfx
