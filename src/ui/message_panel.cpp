/*
 * Paints the error panel: fills it with the window colour, draws the icon at the margin, then
 * draws each line one font height below the previous one, starting at TextTop, with the text
 * placed on its baseline by adding the ascent.
 */
#include "ui/message_panel.h"

#include <algorithm>
#include <cmath>

#include "gfx/color.h"

namespace ui {
namespace {

constexpr gfx::Pixel kIconRed = gfx::MakePixel(232, 17, 35);

}  // namespace

int TMessagePanel::TextTop() const {
  const int textHeight = static_cast<int>(lines_.size()) * Font()->Height();
  // Text shorter than the icon is centred against it: 2 lines of 13 px give 24 + 3 = 27. Taller
  // text starts at the margin.
  return kMargin + std::max(0, (kIconSize - textHeight) / 2);
}

void TMessagePanel::Paint(gfx::Painter& p) {
  p.FillRect({0, 0, Width(), Height()}, gfx::ColorToPixel(gfx::clWindow));
  PaintIcon(p, kMargin, kMargin);
  gfx::Font& font = *Font();
  int y = TextTop();
  const gfx::Pixel ink = gfx::ColorToPixel(gfx::clWindowText);
  for (const std::string& line : lines_) {
    p.DrawText(TextLeft(), y + font.Ascent(), line, font, ink);
    y += font.Height();
  }
}

void TMessagePanel::PaintIcon(gfx::Painter& p, int left, int top) {
  const double c = kIconSize / 2.0;
  const double radius = kIconSize / 2.0 - 0.5;
  const gfx::Pixel white = gfx::ColorToPixel(gfx::clWhite);
  const gfx::Pixel back = gfx::ColorToPixel(gfx::clWindow);
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      const double dx = x + 0.5 - c;
      const double dy = y + 0.5 - c;
      // Coverage is 1 well inside the circle, 0 outside it, and falls off linearly over one pixel
      // at the rim.
      const double disc = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5, 0.0, 1.0);
      if (disc <= 0) continue;
      // Distance to the nearer diagonal, for a cross of bars 3 px wide and 16 px long.
      const double d = std::min(std::abs(dx - dy), std::abs(dx + dy)) / std::sqrt(2.0);
      const double along = std::max(std::abs(dx), std::abs(dy));
      // Both factors must be non-zero, so coverage fades at the bars' sides and at their ends.
      const double cross = std::clamp(1.75 - d, 0.0, 1.0) * std::clamp(8.5 - along, 0.0, 1.0);
      auto mix = [](gfx::Pixel a, gfx::Pixel b, double t) {
        auto ch = [&](std::uint8_t ca, std::uint8_t cb) {
          // Linear blend per channel: t = 0 gives a and t = 1 gives b.
          return static_cast<std::uint8_t>(std::lround(ca * (1 - t) + cb * t));
        };
        return gfx::MakePixel(ch(gfx::Red(a), gfx::Red(b)), ch(gfx::Green(a), gfx::Green(b)),
                              ch(gfx::Blue(a), gfx::Blue(b)));
      };
      const gfx::Pixel inner = mix(kIconRed, white, cross);
      // The cross is blended onto the red first, then the disc's coverage blends the result onto
      // the background, which anti-aliases the rim.
      p.SetPixel(left + x, top + y, mix(back, inner, disc));
    }
  }
}

}  // namespace ui
