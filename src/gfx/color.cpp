#include "gfx/color.h"

#include <array>

namespace gfx {

namespace {

// The classic desktop defaults; indices with no entry stay black.
constexpr std::array<Pixel, 25> kSystemPalette = [] {
  std::array<Pixel, 25> p{};
  p[0] = MakePixel(200, 200, 200);   // scroll bar
  p[4] = MakePixel(240, 240, 240);   // menu
  p[5] = MakePixel(255, 255, 255);   // window
  p[6] = MakePixel(100, 100, 100);   // window frame
  p[7] = MakePixel(0, 0, 0);         // menu text
  p[8] = MakePixel(0, 0, 0);         // window text
  p[13] = MakePixel(0, 120, 215);    // highlight
  p[14] = MakePixel(255, 255, 255);  // highlight text
  p[15] = MakePixel(240, 240, 240);  // button face
  p[16] = MakePixel(160, 160, 160);  // button shadow
  p[17] = MakePixel(109, 109, 109);  // gray text
  p[18] = MakePixel(0, 0, 0);        // button text
  p[20] = MakePixel(255, 255, 255);  // button highlight
  p[21] = MakePixel(105, 105, 105);  // 3D dark shadow
  p[22] = MakePixel(227, 227, 227);  // 3D light
  p[23] = MakePixel(0, 0, 0);        // info text
  p[24] = MakePixel(255, 255, 225);  // info background
  return p;
}();

}  // namespace

Pixel SystemColor(std::uint8_t index) {
  return index < kSystemPalette.size() ? kSystemPalette[index] : 0;
}

}  // namespace gfx
