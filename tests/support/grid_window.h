#pragma once

#include "gfx/pixel_buffer.h"
#include "ui/string_grid.h"

namespace testing_support {

// The main window's grid as tests address it: points in the grid's client coordinates, or the
// middle of a row or column as the view shows it now, turned into form coordinates for input, and
// the pixels the window shows there.
class GridWindow {
 public:
  virtual ~GridWindow() = default;

  // What the window shows now.
  virtual const gfx::PixelBuffer& Screen() const = 0;

  int X(int clientX) const { return grid->Left() + ui::TStringGrid::kEdge + clientX; }
  int Y(int clientY) const { return grid->Top() + ui::TStringGrid::kEdge + clientY; }
  // The middle of a column in the current row, and of a row.
  int CellX(int col) const {
    const ui::TRect r = grid->CellRect(col, grid->Row());
    return X((r.Left + r.Right) / 2);
  }
  int RowY(int row) const {
    const ui::TRect r = grid->CellRect(0, row);
    return Y((r.Top + r.Bottom) / 2);
  }
  gfx::Pixel ClientPixel(int clientX, int clientY) const { return Screen().At(X(clientX), Y(clientY)); }

  ui::TStringGrid* grid = nullptr;  // owned by its form
};

}  // namespace testing_support
