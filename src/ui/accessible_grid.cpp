#include "ui/accessible_grid.h"

#include "ui/form.h"

namespace ui {

using platform::a11y::Bit;
using platform::a11y::kNoNode;
using platform::a11y::State;
using platform::a11y::States;

TAccessibleGrid::TAccessibleGrid(TStringGrid& grid, NodeId table, NodeId firstCell)
    : grid_(grid), table_(table), firstCell_(firstCell) {}

bool TAccessibleGrid::IsCell(NodeId node) const {
  return node >= firstCell_ && node - firstCell_ < static_cast<NodeId>(ChildCount());
}

TAccessibleGrid::NodeId TAccessibleGrid::Cell(int aCol, int aRow) const {
  if (aCol < 0 || aCol >= grid_.ColCount() || aRow < 0 || aRow >= grid_.RowCount()) return kNoNode;
  return firstCell_ + static_cast<NodeId>(aRow * grid_.ColCount() + aCol);
}

int TAccessibleGrid::GridCol(NodeId cell) const {
  return static_cast<int>(cell - firstCell_) % grid_.ColCount();
}

int TAccessibleGrid::GridRow(NodeId cell) const {
  return static_cast<int>(cell - firstCell_) / grid_.ColCount();
}

TAccessibleGrid::NodeId TAccessibleGrid::CellAt(int row, int col) const {
  if (row < -1 || row >= RowCount()) return kNoNode;
  return Cell(col, row < 0 ? 0 : row + grid_.FixedRows());
}

platform::a11y::CellSpot TAccessibleGrid::SpotOf(NodeId cell) const {
  const int row = GridRow(cell);
  return {row < grid_.FixedRows() ? -1 : row - grid_.FixedRows(), GridCol(cell)};
}

bool TAccessibleGrid::RowSelected(int aRow) const {
  return aRow >= grid_.FixedRows() && grid_.RowHighlighted && grid_.RowHighlighted(aRow);
}

std::vector<int> TAccessibleGrid::SelectedRows() const {
  std::vector<int> rows;
  for (int r = grid_.FixedRows(); r < grid_.RowCount(); ++r)
    if (RowSelected(r)) rows.push_back(r - grid_.FixedRows());
  return rows;
}

TAccessibleGrid::NodeId TAccessibleGrid::FocusedCell() const {
  return grid_.Focused() ? Cell(grid_.Col(), grid_.Row()) : kNoNode;
}

States TAccessibleGrid::TableStates() const {
  States s = Bit(State::Enabled) | Bit(State::Sensitive) | Bit(State::Focusable) |
             Bit(State::ManagesDescendants) | Bit(State::MultiSelectable);
  const TForm* form = grid_.Parent();
  if (form && form->Visible()) s |= Bit(State::Showing) | Bit(State::Visible);
  if (grid_.Focused()) s |= Bit(State::Focused);
  return s;
}

States TAccessibleGrid::CellStates(NodeId cell) const {
  const int col = GridCol(cell), row = GridRow(cell);
  States s = Bit(State::Enabled) | Bit(State::Sensitive) | Bit(State::Visible);
  const TForm* form = grid_.Parent();
  // Showing: some of it is in view, and not under the fixed rows unless it is one of them.
  const TRect client = grid_.ClientRect();
  TRect area{0, 0, client.Width(), client.Height()};
  if (row >= grid_.FixedRows() && grid_.FixedRows() > 0)
    area.Top = grid_.CellRect(0, grid_.FixedRows() - 1).Bottom;
  if (form && form->Visible() && !grid_.CellRect(col, row).Intersect(area).IsEmpty())
    s |= Bit(State::Showing);
  if (row < grid_.FixedRows()) return s;
  s |= Bit(State::Focusable) | Bit(State::Selectable);
  if (RowSelected(row)) s |= Bit(State::Selected);
  if (cell == FocusedCell()) s |= Bit(State::Focused);
  return s;
}

TRect TAccessibleGrid::TableRect() const {
  return grid_.BoundsRect();
}

TRect TAccessibleGrid::CellRectInWindow(NodeId cell) const {
  const TRect client = grid_.ClientRect();
  return grid_.CellRect(GridCol(cell), GridRow(cell))
      .Offset(grid_.Left() + client.Left, grid_.Top() + client.Top);
}

void TAccessibleGrid::Click(NodeId cell) {
  const int row = GridRow(cell);
  if (row < grid_.FixedRows()) return;
  grid_.SetRow(row);
  grid_.SetCol(GridCol(cell));
  if (grid_.OnClick) grid_.OnClick(&grid_);
}

}  // namespace ui
