#pragma once

#include <array>
#include <string>

#include "ui/canvas.h"
#include "ui/control.h"

namespace ui {

using TGridOptions = std::uint32_t;
constexpr TGridOptions goFixedVertLine = 1u << 0;
constexpr TGridOptions goFixedHorzLine = 1u << 1;
constexpr TGridOptions goVertLine = 1u << 2;
constexpr TGridOptions goHorzLine = 1u << 3;
constexpr TGridOptions goRangeSelect = 1u << 4;
constexpr TGridOptions goDrawFocusSelected = 1u << 5;
constexpr TGridOptions goRowSizing = 1u << 6;
constexpr TGridOptions goColSizing = 1u << 7;
constexpr TGridOptions goRowMoving = 1u << 8;
constexpr TGridOptions goColMoving = 1u << 9;
constexpr TGridOptions goEditing = 1u << 10;
constexpr TGridOptions goTabs = 1u << 11;
constexpr TGridOptions goRowSelect = 1u << 12;
constexpr TGridOptions goAlwaysShowEditor = 1u << 13;
constexpr TGridOptions goThumbTracking = 1u << 14;
constexpr TGridOptions goSmoothScroll = 1u << 15;

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A range of cells, both corners inclusive.
struct TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

// What lies under a point of the grid (in the control's coordinates).
struct TGridHit {
  enum class Kind { None, Cell, ScrollUpArrow, ScrollDownArrow, ScrollTrackAbove, ScrollThumb, ScrollTrackBelow };
  Kind kind = Kind::None;
  int col = -1;
  int row = -1;
};

class TStringGrid : public TControl {
 public:
  static constexpr int kEdge = 2;             // sunken client edge, each side
  static constexpr int kScrollBarWidth = 17;  // vertical bar, arrow buttons square

  explicit TStringGrid(TComponent* AOwner);
  ~TStringGrid() override;

  // The cell table; never-written cells read as empty.
  const std::string& Cells(int aCol, int aRow) const;
  // Writing repaints the cell if any of it is visible.
  void SetCells(int aCol, int aRow, std::string text);

  int Row() const;
  void SetRow(int row);
  int Col() const;
  void SetCol(int col);
  int RowCount() const;
  void SetRowCount(int n);
  int ColCount() const;
  void SetColCount(int n);
  int FixedRows() const;
  void SetFixedRows(int n);
  int FixedCols() const;
  void SetFixedCols(int n);
  int DefaultColWidth() const;
  void SetDefaultColWidth(int w);
  // The height of "Fj" in the grid's font plus 7.
  int DefaultRowHeight() const;
  TGridOptions Options() const;
  void SetOptions(TGridOptions options);
  TScrollStyle ScrollBars() const;
  void SetScrollBars(TScrollStyle style);

  // The selected rows and columns; with goRowSelect it spans all columns.
  TGridRect Selection() const;
  // The client area: inside the edges, left of the vertical scroll bar, in the control's coordinates.
  TRect ClientRect() const;
  // A cell's rectangle in client coordinates (0, 0 at the client area's top-left), as the view
  // shows it now; it may lie partly or wholly outside the client area.
  TRect CellRect(int aCol, int aRow) const;
  int TopOffset() const;   // pixels the data rows are scrolled up
  int LeftOffset() const;  // pixels the columns are shifted left
  TGridHit HitTest(int x, int y) const;

  // The text Ctrl+C puts on the clipboard for the selected rows.
  std::string SelectionText() const;

  void InvalidateCell(int aCol, int aRow);
  void InvalidateRow(int aRow);

  TCanvas* Canvas() { return &canvas_; }

  TNotifyEvent OnClick;
  TDrawCellEvent OnDrawCell;

  void MouseDown(const TMouseEvent& e) override;
  void MouseMove(const TMouseEvent& e) override;
  void MouseUp(const TMouseEvent& e) override;
  void MouseWheel(const TMouseEvent& e, int delta) override;
  void KeyDown(const TKeyEvent& e) override;
  void FocusChanged() override;
  void Paint(gfx::Painter& painter) override;

 private:
  TCanvas canvas_;
  // The implementation's state follows.
};

}  // namespace ui
