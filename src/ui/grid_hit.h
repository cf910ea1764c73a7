#pragma once

namespace ui {

// What lies under a point of the grid (in the control's coordinates).
struct TGridHit {
  enum class Kind {
    None,
    Cell,
    ScrollUpArrow,
    ScrollDownArrow,
    ScrollTrackAbove,
    ScrollThumb,
    ScrollTrackBelow
  };
  Kind kind = Kind::None;
  int col = -1;
  int row = -1;
};

}  // namespace ui
