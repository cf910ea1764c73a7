#pragma once

#include "ui/grid_hit.h"
#include "ui/types.h"

namespace ui {

// The grid's layout at one moment, as plain values: where the client area, the cells and the
// scroll bar parts lie, and which offsets keep a row or column in view. Nothing here touches a
// control, so every answer follows from the fields alone.
struct GridGeometry {
  int width = 0;  // outer size of the control
  int height = 0;
  int edge = 0;            // sunken edge width, each side
  int scrollBarWidth = 0;  // vertical bar; 0 when there is none
  int colCount = 0;
  int rowCount = 0;
  int fixedCols = 0;
  int fixedRows = 0;
  int colWidth = 0;
  int rowHeight = 0;
  int topOffset = 0;   // pixels the data rows are scrolled up, within 0..MaxTopOffset()
  int leftOffset = 0;  // pixels the scrolling columns are shifted left, within 0..MaxLeftOffset()

  // Brings both offsets into their ranges.
  void ClampOffsets();

  // In the control's coordinates.
  TRect ClientRect() const;
  int ClientWidth() const;
  int ClientHeight() const;
  int FixedHeight() const { return fixedRows * rowHeight; }
  int FixedWidth() const { return fixedCols * colWidth; }
  int MaxTopOffset() const;
  int MaxLeftOffset() const;

  // In client coordinates; may lie outside the client area.
  TRect CellRect(int col, int row) const;
  // The row or column drawn at a client position; may be outside the table (negative or past the end).
  int RowAtClientY(int y) const;
  int ColAtClientX(int x) const;
  bool IsDataRow(int row) const { return row >= fixedRows && row < rowCount; }
  bool IsDataCol(int col) const { return col >= fixedCols && col < colCount; }
  // Data rows wholly inside the client area below the fixed rows, in the current view.
  int FullyVisibleDataRows() const;
  // The offset nearest to the current one that shows the row (column) in full, as far as it fits.
  int TopOffsetShowing(int row) const;
  int LeftOffsetShowing(int col) const;

  // Scroll bar parts, in the control's coordinates; all empty when there is no bar.
  TRect ScrollBarRect() const;
  TRect UpArrowRect() const;
  TRect DownArrowRect() const;
  TRect TrackRect() const;
  int ThumbLength() const;
  // The thumb's top for a given top offset, and the top offset a thumb top stands for.
  int ThumbTopFor(int offset) const;
  int OffsetForThumbTop(int thumbTop) const;
  // A thumb top brought inside the track.
  int ClampThumbTop(int thumbTop) const;
  TRect ThumbRect(int thumbTop) const;
  TRect ThumbRect() const { return ThumbRect(ThumbTopFor(topOffset)); }

  // What lies under a point in the control's coordinates.
  TGridHit HitTest(int x, int y) const;
};

}  // namespace ui
