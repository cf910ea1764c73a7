#pragma once

#include <vector>

#include "platform/accessible_tree.h"
#include "ui/string_grid.h"

namespace ui {

// A string grid seen as a table by assistive technology, read from the grid's public state. The
// table's rows are the grid's data rows (table row 0 is the grid's first row below the fixed
// ones); the fixed row's cells are the column headers. Cells are numbered from `firstCell` in the
// grid's own row-major order, header row first, which is also their order among the table's
// children.
class TAccessibleGrid {
 public:
  using NodeId = platform::a11y::NodeId;

  TAccessibleGrid(TStringGrid& grid, NodeId table, NodeId firstCell);

  TStringGrid& Grid() const { return grid_; }
  NodeId Table() const { return table_; }
  bool IsCell(NodeId node) const;
  NodeId Cell(int aCol, int aRow) const;  // grid coordinates
  int GridCol(NodeId cell) const;
  int GridRow(NodeId cell) const;
  int ChildCount() const { return grid_.ColCount() * grid_.RowCount(); }

  int RowCount() const { return grid_.RowCount() - grid_.FixedRows(); }
  int ColumnCount() const { return grid_.ColCount(); }
  NodeId CellAt(int row, int col) const;  // table coordinates, row -1 for a header
  platform::a11y::CellSpot SpotOf(NodeId cell) const;

  bool RowSelected(int aRow) const;  // grid row
  std::vector<int> SelectedRows() const;
  // The cell the keyboard focus sits on: the current cell while the grid has the focus.
  NodeId FocusedCell() const;

  platform::a11y::States TableStates() const;
  platform::a11y::States CellStates(NodeId cell) const;
  // In the window's client coordinates.
  TRect TableRect() const;
  TRect CellRectInWindow(NodeId cell) const;

  // What a user's click on the cell does: its row and column become current, then OnClick.
  void Click(NodeId cell);

 private:
  TStringGrid& grid_;
  NodeId table_;
  NodeId firstCell_;
};

}  // namespace ui
