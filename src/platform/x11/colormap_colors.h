#pragma once

#include <string>

#include "platform/x11/connection.h"
#include "platform/x11/wire/color_table.h"

namespace platform::x11 {

// Our colours as cells of the screen's default colormap, for a visual without channel masks:
// read-only cells allocated as colours first appear, freed when the window's presenter goes.
class ColormapColors {
 public:
  explicit ColormapColors(Connection& connection);
  ~ColormapColors();
  ColormapColors(const ColormapColors&) = delete;
  ColormapColors& operator=(const ColormapColors&) = delete;

  // True when the screen's visual needs this rather than its masks.
  static bool Needed(const Connection& connection);
  // Why our pixels cannot be shown on the screen's visual, or empty when they can.
  static std::string Unserved(const Connection& connection);

  // A cell for `color` held until the connection closes (a window's background), else the
  // screen's black or white, whichever is nearer.
  static unsigned long HeldCell(Connection& connection, gfx::Pixel color);

  unsigned long PixelFor(gfx::Pixel color) { return table_.PixelFor(color); }

 private:
  Connection& connection_;
  Colormap colormap_;
  ColorTable table_;
};

}  // namespace platform::x11
