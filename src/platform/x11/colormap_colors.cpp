/*
 * Maps colours to cells of the screen's default colormap for visuals without channel masks. The
 * ColorTable gets an allocator lambda that asks for read-only cells and reads back the colour the
 * screen will show. It is seeded with the screen's black and white and capped at FairShare of the
 * colormap's entries. The destructor frees the cells the table reports as allocated. The static
 * helpers decide whether this path is needed, explain a visual it cannot serve, and hand out
 * single background cells.
 */
#include "platform/x11/colormap_colors.h"

#include <algorithm>
#include <vector>

namespace platform::x11 {
namespace {

gfx::Pixel Shown(const XColor& c) {
  // Keeps the top byte of each 16-bit channel, packed as red in bits 16–23, green in 8–15 and blue
  // in 0–7; for example, red 0xFFFF becomes 0xFF.
  return gfx::Pixel{static_cast<std::uint8_t>(c.red >> 8)} << 16 |
         gfx::Pixel{static_cast<std::uint8_t>(c.green >> 8)} << 8 | static_cast<std::uint8_t>(c.blue >> 8);
}

ColorTable::Cell ScreenCell(Display* display, Colormap colormap, unsigned long pixel) {
  XColor c{};
  c.pixel = pixel;
  XQueryColor(display, colormap, &c);
  return {static_cast<std::uint32_t>(pixel), Shown(c)};
}

XColor Request(gfx::Pixel color) {
  XColor c{};
  // Multiplying by 257 stretches 8 bits to 16: 255 becomes 65535 and 128 becomes 32896.
  c.red = static_cast<unsigned short>(gfx::Red(color) * 257);
  c.green = static_cast<unsigned short>(gfx::Green(color) * 257);
  c.blue = static_cast<unsigned short>(gfx::Blue(color) * 257);
  c.flags = DoRed | DoGreen | DoBlue;
  return c;
}

// Most of the colormap, and room left for the other programs on the screen.
std::size_t FairShare(const Visual* visual) {
  const auto entries = static_cast<std::size_t>(visual->map_entries);
  // For example, 256 entries give 192 cells. The floor of 2 covers tiny maps, where 2 * 3 / 4
  // would be 1.
  return std::max<std::size_t>(entries * 3 / 4, 2);
}

}  // namespace

bool ColormapColors::Needed(const Connection& connection) {
  const int visualClass = connection.ScreenVisual()->c_class;
  // Visuals other than TrueColor and DirectColor take pixel values through the colormap.
  return visualClass != TrueColor && visualClass != DirectColor;
}

std::string ColormapColors::Unserved(const Connection& connection) {
  // Its pixels go through three ramps in the colormap that are not ours to write; the default
  // colormap's hold nothing we could rely on.
  if (connection.ScreenVisual()->c_class == DirectColor)
    return "cannot draw on this display: its default visual is DirectColor (depth " +
           std::to_string(connection.ScreenDepth()) + "); a TrueColor or PseudoColor screen is needed";
  return {};
}

unsigned long ColormapColors::HeldCell(Connection& connection, gfx::Pixel color) {
  Display* display = connection.Dpy();
  const int screen = connection.ScreenNumber();
  XColor c = Request(color);
  // No instance tracks this cell, so the destructor never frees it.
  if (XAllocColor(display, DefaultColormap(display, screen), &c)) return c.pixel;
  // The weights sum to 9, so 9 * 128 is mid-grey. (200,200,200) gives 1800 and takes white;
  // (100,50,30) gives 560 and takes black.
  const int luma = 3 * gfx::Red(color) + 4 * gfx::Green(color) + 2 * gfx::Blue(color);
  return luma >= 9 * 128 ? WhitePixel(display, screen) : BlackPixel(display, screen);
}

ColormapColors::ColormapColors(Connection& connection)
    : connection_(connection),
      colormap_(DefaultColormap(connection.Dpy(), connection.ScreenNumber())),
      table_(
          [display = connection.Dpy(),
           colormap = colormap_](gfx::Pixel color) -> std::optional<ColorTable::Cell> {
            XColor c = Request(color);
            if (!XAllocColor(display, colormap, &c)) return std::nullopt;
            return ColorTable::Cell{static_cast<std::uint32_t>(c.pixel), Shown(c)};
          },
          {ScreenCell(connection.Dpy(), colormap_, BlackPixel(connection.Dpy(), connection.ScreenNumber())),
           ScreenCell(connection.Dpy(), colormap_, WhitePixel(connection.Dpy(), connection.ScreenNumber()))},
          FairShare(connection.ScreenVisual())) {}

ColormapColors::~ColormapColors() {
  std::vector<unsigned long> pixels;
  // Only cells the table reports as allocated are freed.
  for (std::uint32_t p : table_.Allocated()) pixels.push_back(p);
  if (!pixels.empty())
    XFreeColors(connection_.Dpy(), colormap_, pixels.data(), static_cast<int>(pixels.size()), 0);
}

}  // namespace platform::x11
