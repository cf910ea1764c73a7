/*
 * Shows a string grid as a table whose cells are made on first use and kept, with selection read
 * from how cells are drawn. PeerChanged hands each grid notice to GridChanged, which notes cells
 * whose text changed and rows whose look changed. TakeChanges then compares those rows' selection
 * with told_, the selection last reported, and reports the differences. TakeAsTold, and any change
 * in the grid's size, take the current selection as told without reporting.
 */
#include "ui/accessible_grid.h"

#include <algorithm>

#include "ui/form.h"

namespace ui {

using platform::a11y::Bit;
using platform::a11y::State;

std::unique_ptr<TAccessible> TStringGrid::CreateAccessible(TAccessible& parent) {
  return std::make_unique<TAccessibleGrid>(*this, parent);
}

void TStringGrid::PeerChanged(TGridChange change, const TGridRect& cells) {
  static_cast<TAccessibleGrid*>(MadeAccessible())->GridChanged(change, cells);
}

TAccessibleGrid::TAccessibleGrid(TStringGrid& grid, TAccessible& parent)
    : TAccessible(&parent), grid_(grid) {}

TForm& TAccessibleGrid::Form() const {
  return Parent()->Form();
}

TAccessibleCell* TAccessibleGrid::Cell(int aCol, int aRow) const {
  const int cols = grid_.ColCount(), rows = grid_.RowCount();
  if (aCol < 0 || aCol >= cols || aRow < 0 || aRow >= rows) return nullptr;
  // When the grid's size differs from the cache's, every cell is dropped; each destroyed cell
  // tells the model to forget its node.
  if (cols != madeCols_ || rows != madeRows_) {
    cells_.clear();
    cells_.resize(static_cast<std::size_t>(cols) * rows);
    madeCols_ = cols;
    madeRows_ = rows;
  }
  auto& cell = cells_[static_cast<std::size_t>(aRow) * cols + aCol];
  if (!cell) cell = std::make_unique<TAccessibleCell>(const_cast<TAccessibleGrid&>(*this), aCol, aRow);
  return cell.get();
}

TAccessible* TAccessibleGrid::Child(int index) const {
  const int cols = grid_.ColCount();
  if (index < 0 || index >= ChildCount()) return nullptr;
  // Child indexes cover every grid cell row by row, fixed ones included: with 3 columns, index 7
  // is column 1 of grid row 2.
  return Cell(index % cols, index / cols);
}

TAccessible* TAccessibleGrid::CellAt(int row, int col) const {
  if (row < -1 || row >= RowCount()) return nullptr;
  // Row -1 is grid row 0. Other rows skip the fixed rows, so with 1 fixed row, table row 0 is grid
  // row 1. The column is checked only by Cell.
  return Cell(col, row < 0 ? 0 : row + grid_.FixedRows());
}

TAccessible* TAccessibleGrid::FocusedDescendant() const {
  return grid_.Focused() ? Cell(grid_.Col(), grid_.Row()) : nullptr;
}

bool TAccessibleGrid::CellSelected(int aCol, int aRow) const {
  if (aRow < grid_.FixedRows() || aCol < grid_.FixedCols()) return false;
  // A cell counts as selected when drawn on the highlight colour; fixed cells never do.
  return grid_.CellLook(aCol, aRow).background == gfx::clHighlight;
}

bool TAccessibleGrid::RowSelected(int aRow) const {
  // A row counts only when each of its non-fixed cells does; with no such columns, no row does.
  if (aRow < grid_.FixedRows() || grid_.FixedCols() >= grid_.ColCount()) return false;
  for (int c = grid_.FixedCols(); c < grid_.ColCount(); ++c)
    if (!CellSelected(c, aRow)) return false;
  return true;
}

std::vector<int> TAccessibleGrid::SelectedRows() const {
  std::vector<int> rows;
  for (int r = grid_.FixedRows(); r < grid_.RowCount(); ++r)
    if (RowSelected(r)) rows.push_back(r - grid_.FixedRows());
  return rows;
}

TAccessible::States TAccessibleGrid::StatesOf() const {
  States s = Bit(State::Enabled) | Bit(State::Sensitive) | Bit(State::Focusable) |
             Bit(State::ManagesDescendants) | Bit(State::MultiSelectable);
  const TForm* form = grid_.Parent();
  if (form && form->Visible()) s |= Bit(State::Showing) | Bit(State::Visible);
  if (grid_.Focused()) s |= Bit(State::Focused);
  return s;
}

void TAccessibleGrid::GridChanged(TGridChange change, const TGridRect& cells) {
  if (change == TGridChange::Text) {
    // A text notice keeps only its rect's top-left cell, once, in the order the notices came.
    const TextChange cell{cells.Left, cells.Top};
    if (std::find(textChanged_.begin(), textChanged_.end(), cell) == textChanged_.end())
      textChanged_.push_back(cell);
    return;
  }
  if (lookChanged_.size() != static_cast<std::size_t>(grid_.RowCount()))
    lookChanged_.assign(grid_.RowCount(), false);
  for (int r = std::max(cells.Top, 0); r <= cells.Bottom && r < grid_.RowCount(); ++r) lookChanged_[r] = true;
}

void TAccessibleGrid::TakeAsTold() {
  const int cols = grid_.ColCount(), rows = grid_.RowCount();
  textChanged_.clear();
  lookChanged_.assign(static_cast<std::size_t>(rows), false);
  // Everything read again, as told.
  told_.assign(static_cast<std::size_t>(cols) * rows, false);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) told_[static_cast<std::size_t>(r) * cols + c] = CellSelected(c, r);
}

void TAccessibleGrid::TakeChanges(Changes& out) {
  const int cols = grid_.ColCount(), rows = grid_.RowCount();
  // After a size change the old snapshot no longer lines up, so the state is taken as told and
  // nothing is reported.
  if (told_.size() != static_cast<std::size_t>(cols) * rows) {
    TakeAsTold();
    return;
  }
  std::vector<TextChange> texts;
  texts.swap(textChanged_);
  std::vector<bool> looks(static_cast<std::size_t>(rows), false);
  // Row marks from a different row count are dropped, not read.
  if (lookChanged_.size() == looks.size()) looks.swap(lookChanged_);
  lookChanged_.assign(looks.size(), false);
  // The rows whose texts changed, in the order they did, then the others that may look different.
  std::vector<int> order;
  // With text notices for rows 4 then 1, and look marks on rows 1 and 3, rows are visited 4, 1, 3.
  for (const TextChange& text : texts)
    if (text.row < rows && std::find(order.begin(), order.end(), text.row) == order.end())
      order.push_back(text.row);
  for (int r = 0; r < rows; ++r)
    if (looks[r] && std::find(order.begin(), order.end(), r) == order.end()) order.push_back(r);
  for (int r : order) {
    // Each row first reports each cell whose selection flipped, then one selection change for the
    // table, then its changed cell texts.
    bool changed = false;
    for (int c = 0; c < cols; ++c) {
      const bool selected = CellSelected(c, r);
      const std::size_t i = static_cast<std::size_t>(r) * cols + c;
      if (told_[i] == selected) continue;
      told_[i] = selected;
      out.StateChanged(*Cell(c, r), State::Selected, selected);
      changed = true;
    }
    if (changed) out.SelectionChanged(*this);
    for (const TextChange& text : texts)
      if (text.row == r && text.col < cols) out.NameChanged(*Cell(text.col, r));
  }
}

TAccessible::States TAccessibleCell::StatesOf() const {
  const TStringGrid& grid = table_.Grid();
  States s = Bit(State::Enabled) | Bit(State::Sensitive) | Bit(State::Visible) | Bit(State::SingleLine);
  const TForm* form = grid.Parent();
  // Showing: some of it is in view, and not under the fixed rows unless it is one of them.
  const TRect client = grid.ClientRect();
  TRect area{0, 0, client.Width(), client.Height()};
  // With fixed rows, the area for other cells starts below the last fixed row, so a cell scrolled
  // under them is not showing.
  if (row_ >= grid.FixedRows() && grid.FixedRows() > 0)
    area.Top = grid.CellRect(0, grid.FixedRows() - 1).Bottom;
  if (form && form->Visible() && !grid.CellRect(col_, row_).Intersect(area).IsEmpty())
    s |= Bit(State::Showing);
  // For a header cell the states end here.
  if (IsHeader()) return s;
  s |= Bit(State::Focusable) | Bit(State::Selectable);
  if (table_.CellSelected(col_, row_)) s |= Bit(State::Selected);
  if (table_.FocusedDescendant() == this) s |= Bit(State::Focused);
  return s;
}

TRect TAccessibleCell::Bounds() const {
  const TStringGrid& grid = table_.Grid();
  const TRect client = grid.ClientRect();
  // Cell rects are in the grid's client coordinates; adding the grid's position and its client
  // area's offset gives the form's.
  return grid.CellRect(col_, row_).Offset(grid.Left() + client.Left, grid.Top() + client.Top);
}

std::vector<platform::a11y::Action> TAccessibleCell::Actions() const {
  if (IsHeader()) return {};
  return {{.name = "click"}};
}

void TAccessibleCell::DoAction(int index) {
  if (index == 0 && !IsHeader()) table_.Grid().ClickCell(col_, row_);
}

TRect TAccessibleCell::CharacterBounds(int index) const {
  TStringGrid& grid = table_.Grid();
  const TRect cell = grid.CellRect(col_, row_);
  gfx::Font& font = *grid.Font();
  // The text is centred vertically: a cell at top 20 and 24 high, with a 16-high font, puts the
  // text top at 24.
  const int top = cell.Top + (cell.Height() - font.Height()) / 2;
  const TRect r =
      CharacterBoundsInLine(font, grid.Cells(col_, row_), grid.CellLook(col_, row_).textX, top, index);
  if (r == TRect{}) return r;
  const TRect client = grid.ClientRect();
  return r.Offset(grid.Left() + client.Left, grid.Top() + client.Top);
}

platform::a11y::CellSpot TAccessibleCell::Spot() const {
  const int fixed = table_.Grid().FixedRows();
  // Fixed rows report row -1, and the rest count from the first row past them; with 1 fixed row,
  // grid row 3 is row 2.
  return {row_ < fixed ? -1 : row_ - fixed, col_};
}

}  // namespace ui
