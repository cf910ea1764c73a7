#pragma once

#include <memory>
#include <vector>

#include "ui/accessible.h"
#include "ui/string_grid.h"

namespace ui {

class TAccessibleCell;

// A string grid as a table, read from the grid's public state. The table's rows are the grid's
// data rows (table row 0 is the grid's first row below the fixed ones); the fixed row's cells are
// the column headers. The children are the cells in the grid's own row-major order, header row
// first. A cell is selected while it is drawn in the highlight colour, whatever made it so: the
// grid tells its peer which cells may look different, and those are read again.
class TAccessibleGrid : public TAccessible {
 public:
  TAccessibleGrid(TStringGrid& grid, TAccessible& parent);

  TStringGrid& Grid() const { return grid_; }

  Role RoleOf() const override { return Role::Table; }
  std::string Name() const override { return {}; }
  States StatesOf() const override;
  TForm& Form() const override;
  TRect Bounds() const override { return grid_.BoundsRect(); }
  int ChildCount() const override { return grid_.ColCount() * grid_.RowCount(); }
  TAccessible* Child(int index) const override;
  TAccessible* FocusedDescendant() const override;

  int RowCount() const override { return grid_.RowCount() - grid_.FixedRows(); }
  int ColumnCount() const override { return grid_.ColCount(); }
  TAccessible* CellAt(int row, int col) const override;
  std::vector<int> SelectedRows() const override;
  void TakeChanges(Changes& out) override;
  void TakeAsTold() override;
  // From the grid: what OnChange says.
  void GridChanged(TGridChange change, const TGridRect& cells);

  // Grid coordinates.
  TAccessibleCell* Cell(int aCol, int aRow) const;
  bool CellSelected(int aCol, int aRow) const;
  bool RowSelected(int aRow) const;

 private:
  struct TextChange {
    int col;
    int row;
    friend bool operator==(const TextChange&, const TextChange&) = default;
  };

  TStringGrid& grid_;
  mutable std::vector<std::unique_ptr<TAccessibleCell>> cells_;  // made at the first ask
  mutable int madeCols_ = 0;                                     // the shape cells_ was made for
  mutable int madeRows_ = 0;
  std::vector<TextChange> textChanged_;  // cells whose text changed, in order
  std::vector<bool> lookChanged_;        // by grid row: may be drawn differently
  std::vector<bool> told_;               // by grid cell, row-major: told as selected
};

// One cell of a string grid's table.
class TAccessibleCell : public TAccessible {
 public:
  TAccessibleCell(TAccessibleGrid& table, int aCol, int aRow)
      : TAccessible(&table), table_(table), col_(aCol), row_(aRow) {}

  Role RoleOf() const override { return IsHeader() ? Role::ColumnHeader : Role::TableCell; }
  std::string Name() const override { return table_.Grid().Cells(col_, row_); }
  States StatesOf() const override;
  TForm& Form() const override { return table_.Form(); }
  TRect Bounds() const override;
  int IndexInParent() const override { return row_ * table_.Grid().ColCount() + col_; }
  std::vector<platform::a11y::Action> Actions() const override;
  void DoAction(int index) override;
  bool HasText() const override { return true; }
  std::string Text() const override { return Name(); }
  TRect CharacterBounds(int index) const override;
  const TAccessible* Table() const override { return &table_; }
  platform::a11y::CellSpot Spot() const override;

 private:
  bool IsHeader() const { return row_ < table_.Grid().FixedRows(); }

  TAccessibleGrid& table_;
  int col_;
  int row_;
};

}  // namespace ui
