#pragma once

#include "platform/backend.h"

namespace icon {

// Draws the application icon at `size` x `size` pixels: a small window with a grid, its header row
// and one marked row in the highlight colour. Straight (not premultiplied) ARGB, edges anti-aliased.
platform::IconImage PaintIcon(int size);

}  // namespace icon
