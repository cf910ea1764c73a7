/*
 * Answers layout questions for a grid from the plain fields of GridGeometry, with no control
 * involved: the client area, where each cell lies, and which cell or scroll bar part is under a
 * point. Scroll bar parts derive from one another: the bar gives the arrows, the arrows bound the
 * track, and the track, the row count and the top offset place the thumb. Offsets only shift
 * non-fixed rows and columns. Methods that return offsets clamp them to 0..MaxTopOffset() or
 * 0..MaxLeftOffset().
 */
#include "ui/grid_geometry.h"

#include <algorithm>

namespace ui {

namespace {

// Division rounding towards minus infinity, so positions above or left of the table map to
// negative indices instead of to row or column 0.
int FloorDiv(int a, int b) {
  // FloorDiv(-1, 20): -1 / 20 is 0, the remainder is non-zero and the signs differ, so the result
  // is -1.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// a * b / c rounded to the nearest integer, for non-negative values.
int MulDivRound(int a, int b, int c) {
  // Adding c before halving rounds halves up, and long long keeps a * b from overflowing;
  // MulDivRound(5, 3, 2) is (30 + 2) / 4 = 8.
  return static_cast<int>((2LL * a * b + c) / (2LL * c));
}

// The offset nearest to `offset` that shows [first, first + length) inside a window of `window`
// pixels; the leading edge wins when the item is larger than the window.
int OffsetShowing(int offset, int first, int length, int window) {
  // Offset 0, first 100, length 20, window 50: the item ends past 50, so the offset becomes 70;
  // the second check then keeps the leading edge when the item is wider than the window.
  if (first + length > offset + window) offset = first + length - window;
  if (first < offset) offset = first;
  return offset;
}

}  // namespace

void GridGeometry::ClampOffsets() {
  topOffset = std::clamp(topOffset, 0, MaxTopOffset());
  leftOffset = std::clamp(leftOffset, 0, MaxLeftOffset());
}

TRect GridGeometry::ClientRect() const {
  return {edge, edge, edge + ClientWidth(), edge + ClientHeight()};
}

int GridGeometry::ClientWidth() const {
  // Only the width loses the bar, since the bar is vertical.
  return std::max(0, width - 2 * edge - scrollBarWidth);
}

int GridGeometry::ClientHeight() const {
  return std::max(0, height - 2 * edge);
}

int GridGeometry::MaxTopOffset() const {
  const int dataHeight = (rowCount - fixedRows) * rowHeight;
  // rowCount 10, fixedRows 1, rowHeight 20, ClientHeight 100: the data is 180 px high, 80 px show
  // below the fixed row, so the maximum is 100.
  return std::max(0, dataHeight - (ClientHeight() - FixedHeight()));
}

int GridGeometry::MaxLeftOffset() const {
  const int dataWidth = (colCount - fixedCols) * colWidth;
  return std::max(0, dataWidth - (ClientWidth() - FixedWidth()));
}

TRect GridGeometry::CellRect(int col, int row) const {
  // Fixed columns and rows never scroll; the others start after the fixed block and move back by
  // the offset.
  const int x = col < fixedCols ? col * colWidth : FixedWidth() + (col - fixedCols) * colWidth - leftOffset;
  const int y = row < fixedRows ? row * rowHeight : FixedHeight() + (row - fixedRows) * rowHeight - topOffset;
  return {x, y, x + colWidth, y + rowHeight};
}

int GridGeometry::RowAtClientY(int y) const {
  if (rowHeight <= 0) return -1;
  // Inside the fixed block the offset does not apply; a negative y yields a negative row through
  // FloorDiv.
  if (y < FixedHeight()) return FloorDiv(y, rowHeight);
  return fixedRows + FloorDiv(y - FixedHeight() + topOffset, rowHeight);
}

int GridGeometry::ColAtClientX(int x) const {
  if (colWidth <= 0) return -1;
  if (x < FixedWidth()) return FloorDiv(x, colWidth);
  return fixedCols + FloorDiv(x - FixedWidth() + leftOffset, colWidth);
}

int GridGeometry::FullyVisibleDataRows() const {
  if (rowHeight <= 0) return 0;
  // The first row is rounded up and the last rounded down, so partly hidden rows are excluded.
  // With rowHeight 20, fixedRows 1, topOffset 10, ClientHeight 100: first is 2, last is 4, and the
  // result is 3.
  const int first = fixedRows + (topOffset + rowHeight - 1) / rowHeight;
  const int last = fixedRows - 1 + FloorDiv(ClientHeight() - FixedHeight() + topOffset, rowHeight);
  return std::max(0, std::min(last, rowCount - 1) - first + 1);
}

int GridGeometry::TopOffsetShowing(int row) const {
  // Fixed or non-existent rows leave the offset as it is.
  if (!IsDataRow(row)) return topOffset;
  const int offset =
      OffsetShowing(topOffset, (row - fixedRows) * rowHeight, rowHeight, ClientHeight() - FixedHeight());
  return std::clamp(offset, 0, MaxTopOffset());
}

int GridGeometry::LeftOffsetShowing(int col) const {
  if (!IsDataCol(col)) return leftOffset;
  const int offset =
      OffsetShowing(leftOffset, (col - fixedCols) * colWidth, colWidth, ClientWidth() - FixedWidth());
  return std::clamp(offset, 0, MaxLeftOffset());
}

TRect GridGeometry::ScrollBarRect() const {
  if (scrollBarWidth <= 0) return {};
  return {width - edge - scrollBarWidth, edge, width - edge, height - edge};
}

TRect GridGeometry::UpArrowRect() const {
  const TRect bar = ScrollBarRect();
  // Arrows are square, but they shrink to half the bar when it is short, so they never overlap.
  const int arrow = std::min(scrollBarWidth, bar.Height() / 2);
  return {bar.Left, bar.Top, bar.Right, bar.Top + arrow};
}

TRect GridGeometry::DownArrowRect() const {
  const TRect bar = ScrollBarRect();
  const int arrow = std::min(scrollBarWidth, bar.Height() / 2);
  return {bar.Left, bar.Bottom - arrow, bar.Right, bar.Bottom};
}

TRect GridGeometry::TrackRect() const {
  const TRect bar = ScrollBarRect();
  return {bar.Left, UpArrowRect().Bottom, bar.Right, DownArrowRect().Top};
}

int GridGeometry::ThumbLength() const {
  const int track = TrackRect().Height();
  // The thumb is as long as the client height's share of all rows, fixed ones included: track 100,
  // client 200, total 400 gives 50. It is never shorter than 8 px unless the track itself is
  // shorter.
  const int total = rowCount * rowHeight;
  if (track <= 0) return 0;
  if (total <= 0) return track;
  const int length = static_cast<int>(static_cast<long long>(track) * ClientHeight() / total);
  return std::clamp(length, std::min(8, track), track);
}

int GridGeometry::ThumbTopFor(int offset) const {
  const TRect track = TrackRect();
  // With range 50 and maxOffset 100, offset 30 puts the thumb 15 px below the track top.
  const int range = track.Height() - ThumbLength();
  const int maxOffset = MaxTopOffset();
  if (range <= 0 || maxOffset <= 0) return track.Top;
  return track.Top + MulDivRound(std::clamp(offset, 0, maxOffset), range, maxOffset);
}

int GridGeometry::OffsetForThumbTop(int thumbTop) const {
  const TRect track = TrackRect();
  const int range = track.Height() - ThumbLength();
  if (range <= 0) return 0;
  // This is the inverse of ThumbTopFor: a thumb 15 px down with range 50 and maxOffset 100 gives
  // offset 30.
  return MulDivRound(std::clamp(thumbTop - track.Top, 0, range), MaxTopOffset(), range);
}

int GridGeometry::ClampThumbTop(int thumbTop) const {
  const TRect track = TrackRect();
  // The max keeps the upper bound at or above the track top when the thumb is longer than the
  // track.
  return std::clamp(thumbTop, track.Top, std::max(track.Top, track.Bottom - ThumbLength()));
}

TRect GridGeometry::ThumbRect(int thumbTop) const {
  const TRect track = TrackRect();
  if (track.IsEmpty()) return {};
  return {track.Left, thumbTop, track.Right, thumbTop + ThumbLength()};
}

TGridHit GridGeometry::HitTest(int x, int y) const {
  using Kind = TGridHit::Kind;
  const TRect bar = ScrollBarRect();
  // The arrows are tested before the track, and the thumb sits where the current topOffset puts
  // it.
  if (bar.Contains(x, y)) {
    if (UpArrowRect().Contains(x, y)) return {Kind::ScrollUpArrow};
    if (DownArrowRect().Contains(x, y)) return {Kind::ScrollDownArrow};
    const TRect thumb = ThumbRect();
    if (y < thumb.Top) return {Kind::ScrollTrackAbove};
    if (y >= thumb.Bottom) return {Kind::ScrollTrackBelow};
    return {Kind::ScrollThumb};
  }
  if (!ClientRect().Contains(x, y)) return {};
  // Subtracting the edge turns control coordinates into client coordinates.
  const int col = ColAtClientX(x - edge);
  const int row = RowAtClientY(y - edge);
  if (col < 0 || col >= colCount || row < 0 || row >= rowCount) return {};
  return {Kind::Cell, col, row};
}

}  // namespace ui
