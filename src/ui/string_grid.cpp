// TStringGrid: a table of texts with one current row, a selected range of rows and a vertical
// scroll bar. The pieces, and the one way data flows through them:
//   GridGeometry (grid_geometry.cpp) - pure layout: cell rectangles, offsets, scroll bar parts and
//     the hit test, built fresh from the grid's state by Geometry();
//   input (string_grid_input.cpp) - mouse, wheel and key handlers; each is a transition of Mode
//     that moves row_/col_/anchor_ and the offsets, invalidates what changed (InvalidateChanges)
//     and only then raises OnClick;
//   paint (string_grid_paint.cpp) - reads the state and draws edge, scroll bar, cells (default
//     look, then OnDrawCell, then grid lines) and the focus dots; it changes nothing;
//   this file - the cell table, the properties, the selection and its copy text, and OnChange,
//     raised wherever a text is written or cells are invalidated.
// Assistive technology reads the grid as a table (accessible_grid.cpp), told of each change.
#include "ui/string_grid.h"

#include <algorithm>

#include "ui/exception.h"
#include "ui/grid_geometry.h"

namespace ui {

namespace {

// Cells returns a reference, so an unwritten or out-of-range cell needs a string that lives as
// long as the program.
const std::string kEmptyText;

// A text holding a tab, CR or LF would break the tab and CRLF layout of SelectionText, so only
// such texts get quoted.
bool NeedsQuotes(const std::string& text) {
  return text.find_first_of("\t\r\n") != std::string::npos;
}

// Quotes inside a quoted text are doubled, so a"b<tab>c becomes "a""b<tab>c"; a text with quotes
// but no separator is left as it is.
void AppendCell(std::string& out, const std::string& text) {
  if (!NeedsQuotes(text)) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

TStringGrid::TStringGrid(TComponent* AOwner) : TControl(AOwner) {}

// Unlike SetCells, reading outside the table does not throw and yields the empty text.
const std::string& TStringGrid::Cells(int aCol, int aRow) const {
  if (aCol < 0 || aCol >= colCount_ || aRow < 0 || aRow >= rowCount_) return kEmptyText;
  const auto it = cells_.find(CellKey(aCol, aRow));
  return it == cells_.end() ? kEmptyText : it->second;
}

// Only cells holding text are kept, so writing an empty text erases the entry instead of storing
// "".
void TStringGrid::SetCells(int aCol, int aRow, std::string text) {
  if (aCol < 0 || aCol >= colCount_ || aRow < 0 || aRow >= rowCount_)
    throw Exception("Grid index out of range");
  const std::uint64_t key = CellKey(aCol, aRow);
  bool changed = true;
  if (text.empty()) {
    // Clearing a cell that was already empty is no change at all: no repaint and no OnChange.
    if (cells_.erase(key) == 0) return;
  } else {
    std::string& cell = cells_[key];
    // Rewriting the same text still repaints and raises OnChange, but as Look rather than Text.
    changed = cell != text;
    cell = std::move(text);
  }
  InvalidateClientRect(Geometry().CellRect(aCol, aRow));
  Changed(changed ? TGridChange::Text : TGridChange::Look, {aCol, aRow, aCol, aRow});
}

int TStringGrid::Row() const {
  return row_;
}

// The row is clamped to the data rows, and the range collapses onto it because extend is false.
// The scroll uses row_ after the move, so the view shows the clamped row.
void TStringGrid::SetRow(int row) {
  const ViewState before = Snapshot();
  MoveCurrent(ClampRow(row), false);
  ScrollTo(Geometry().TopOffsetShowing(row_));
  InvalidateChanges(before);
}

int TStringGrid::Col() const {
  return col_;
}

void TStringGrid::SetCol(int col) {
  const ViewState before = Snapshot();
  MoveCurrentCol(ClampCol(col));
  InvalidateChanges(before);
}

int TStringGrid::RowCount() const {
  return rowCount_;
}

// The count is at least 1, and the fixed rows shrink to n - 1 so that at least one data row
// remains. Cells in removed rows are dropped, and the current row and anchor are pulled back
// inside.
void TStringGrid::SetRowCount(int n) {
  n = std::max(n, 1);
  if (n <= fixedRows_) fixedRows_ = n - 1;
  rowCount_ = n;
  // The row is the low 32 bits of a CellKey, so with n = 3 a cell in row 3 or below is erased.
  std::erase_if(cells_, [n](const auto& cell) { return static_cast<int>(cell.first & 0xFFFFFFFFu) >= n; });
  row_ = ClampRow(row_);
  anchor_ = ClampRow(anchor_);
  InvalidateAll();
}

int TStringGrid::ColCount() const {
  return colCount_;
}

void TStringGrid::SetColCount(int n) {
  n = std::max(n, 1);
  if (n <= fixedCols_) fixedCols_ = n - 1;
  colCount_ = n;
  // The column is the high 32 bits of a CellKey.
  std::erase_if(cells_, [n](const auto& cell) { return static_cast<int>(cell.first >> 32) >= n; });
  col_ = ClampCol(col_);
  InvalidateAll();
}

int TStringGrid::FixedRows() const {
  return fixedRows_;
}

// Changing the fixed rows resets the current row and the anchor to the first data row and scrolls
// back to the top.
void TStringGrid::SetFixedRows(int n) {
  if (n < 0 || n >= rowCount_) throw Exception("Fixed row count must be less than row count");
  fixedRows_ = n;
  row_ = anchor_ = n;
  topOffset_ = 0;
  InvalidateAll();
}

int TStringGrid::FixedCols() const {
  return fixedCols_;
}

void TStringGrid::SetFixedCols(int n) {
  if (n < 0 || n >= colCount_) throw Exception("Fixed column count must be less than column count");
  fixedCols_ = n;
  col_ = n;
  leftOffset_ = 0;
  InvalidateAll();
}

int TStringGrid::DefaultColWidth() const {
  return defaultColWidth_;
}

void TStringGrid::SetDefaultColWidth(int w) {
  defaultColWidth_ = std::max(w, 0);
  InvalidateAll();
}

int TStringGrid::DefaultRowHeight() const {
  return Font()->Height() + 7;
}

TGridOptions TStringGrid::Options() const {
  return options_;
}

// Without goRangeSelect no range can be held, so the anchor is put on the current row.
void TStringGrid::SetOptions(TGridOptions options) {
  options_ = options;
  if (!(options_ & goRangeSelect)) anchor_ = row_;
  InvalidateAll();
}

TScrollStyle TStringGrid::ScrollBars() const {
  return scrollBars_;
}

void TStringGrid::SetScrollBars(TScrollStyle style) {
  scrollBars_ = style;
  InvalidateAll();
}

// The anchor may lie above or below the current row, so min and max order them: anchor 5 with row
// 2 selects rows 2..5.
TGridRect TStringGrid::Selection() const {
  const int top = std::min(anchor_, row_);
  const int bottom = std::max(anchor_, row_);
  if (options_ & goRowSelect) return {fixedCols_, top, colCount_ - 1, bottom};
  return {col_, top, col_, bottom};
}

TRect TStringGrid::ClientRect() const {
  return Geometry().ClientRect();
}

TRect TStringGrid::CellRect(int aCol, int aRow) const {
  return Geometry().CellRect(aCol, aRow);
}

int TStringGrid::TopOffset() const {
  return Geometry().topOffset;
}

int TStringGrid::LeftOffset() const {
  return Geometry().leftOffset;
}

TGridHit TStringGrid::HitTest(int x, int y) const {
  return Geometry().HitTest(x, y);
}

// Each selected row is copied across every column, the fixed ones included, whatever the
// selection's columns are; each line ends with CRLF, so cells "a" and "b" give "a<tab>b\r\n".
std::string TStringGrid::SelectionText() const {
  const TGridRect sel = Selection();
  std::string out;
  for (int r = sel.Top; r <= sel.Bottom; ++r) {
    for (int c = 0; c < colCount_; ++c) {
      if (c > 0) out += '\t';
      AppendCell(out, Cells(c, r));
    }
    out += "\r\n";
  }
  return out;
}

void TStringGrid::InvalidateCell(int aCol, int aRow) {
  InvalidateClientRect(Geometry().CellRect(aCol, aRow));
  Changed(TGridChange::Look, {aCol, aRow, aCol, aRow});
}

void TStringGrid::InvalidateRow(int aRow) {
  InvalidateRows(aRow, aRow);
}

// The rows may come in either order. Column 0 gives only their vertical extent; the whole client
// width is repainted.
void TStringGrid::InvalidateRows(int firstRow, int lastRow) {
  const GridGeometry g = Geometry();
  const TRect first = g.CellRect(0, firstRow);
  const TRect last = g.CellRect(0, lastRow);
  InvalidateClientRect(
      {0, std::min(first.Top, last.Top), g.ClientWidth(), std::max(first.Bottom, last.Bottom)});
  Changed(TGridChange::Look, {0, std::min(firstRow, lastRow), colCount_ - 1, std::max(firstRow, lastRow)});
}

void TStringGrid::InvalidateAll() {
  Invalidate();
  Changed(TGridChange::Look, {0, 0, colCount_ - 1, rowCount_ - 1});
}

// The rectangle is moved from client to control coordinates and clipped to the client area, so
// nothing outside it, such as the edge or the scroll bar, is invalidated here.
void TStringGrid::InvalidateClientRect(const TRect& clientRect) {
  const TRect client = Geometry().ClientRect();
  const TRect r = clientRect.Offset(client.Left, client.Top).Intersect(client);
  if (!r.IsEmpty()) InvalidateRect(r);
}

// The geometry is built fresh on every call. The offsets are clamped only in this copy, so
// topOffset_ and leftOffset_ may hold values out of range, and readers must go through Geometry().
GridGeometry TStringGrid::Geometry() const {
  GridGeometry g;
  g.width = Width();
  g.height = Height();
  g.edge = kEdge;
  const bool vertical = scrollBars_ == TScrollStyle::ssVertical || scrollBars_ == TScrollStyle::ssBoth;
  g.scrollBarWidth = vertical ? kScrollBarWidth : 0;
  g.colCount = colCount_;
  g.rowCount = rowCount_;
  g.fixedCols = fixedCols_;
  g.fixedRows = fixedRows_;
  g.colWidth = defaultColWidth_;
  g.rowHeight = DefaultRowHeight();
  g.topOffset = topOffset_;
  g.leftOffset = leftOffset_;
  g.ClampOffsets();
  return g;
}

int TStringGrid::DrawnThumbTop(const GridGeometry& g) const {
  return g.ClampThumbTop(mode_ == Mode::ThumbDragging ? thumbDragTop_ : g.ThumbTopFor(g.topOffset));
}

TStringGrid::ViewState TStringGrid::Snapshot() const {
  const GridGeometry g = Geometry();
  return {row_, anchor_, col_, g.topOffset, g.leftOffset, DrawnThumbTop(g)};
}

// A scroll moves every row, so it repaints everything. Otherwise the thumb repaints only the bar,
// a row or anchor change repaints both the old and the new range, and a column change alone
// repaints the current row.
void TStringGrid::InvalidateChanges(const ViewState& before) {
  const ViewState now = Snapshot();
  if (now.topOffset != before.topOffset || now.leftOffset != before.leftOffset) {
    InvalidateAll();
    return;
  }
  if (now.thumbTop != before.thumbTop) InvalidateRect(Geometry().ScrollBarRect());
  if (now.row != before.row || now.anchor != before.anchor) {
    InvalidateRows(std::min(before.row, before.anchor), std::max(before.row, before.anchor));
    InvalidateRows(std::min(now.row, now.anchor), std::max(now.row, now.anchor));
  } else if (now.col != before.col) {
    InvalidateRow(now.row);
  }
}

// This needs fixedRows_ < rowCount_, which SetRowCount and SetFixedRows maintain; otherwise
// std::clamp would get low > high.
int TStringGrid::ClampRow(int row) const {
  return std::clamp(row, fixedRows_, rowCount_ - 1);
}

int TStringGrid::ClampCol(int col) const {
  return std::clamp(col, fixedCols_, colCount_ - 1);
}

// Without goRangeSelect, extend is ignored and the anchor always follows the row.
void TStringGrid::MoveCurrent(int row, bool extend) {
  row_ = row;
  if (!extend || !(options_ & goRangeSelect)) anchor_ = row;
}

// The column offset changes right away, with no Snapshot of its own; callers compare views around
// the call to repaint.
void TStringGrid::MoveCurrentCol(int col) {
  col_ = col;
  GridGeometry g = Geometry();
  leftOffset_ = g.LeftOffsetShowing(col);
}

// The clamp runs through a geometry copy, so scrolling past either end stops at the first or the
// last possible offset.
void TStringGrid::ScrollTo(int topOffset) {
  GridGeometry g = Geometry();
  g.topOffset = topOffset;
  g.ClampOffsets();
  topOffset_ = g.topOffset;
}

}  // namespace ui
