#pragma once

#include <string>

namespace gfx {

// What fontconfig chose for a request: the file, the face in it, the size and how to render it.
struct FontMatch {
  std::string file;
  int index = 0;
  double pixelSize = 0;
  bool antialias = true;
  bool hinting = true;
  int hintStyle = 3;  // fontconfig's FC_HINT_FULL
  bool autohint = false;
  bool embeddedBitmap = false;

  bool operator==(const FontMatch&) const = default;
};

}  // namespace gfx
