#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "ui/canvas.h"
#include "ui/control.h"
#include "ui/grid_hit.h"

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

struct GridGeometry;

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A range of cells, both corners inclusive.
struct TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

enum class TGridChange { Text, Look };

class TStringGrid : public TControl {
 public:
  static constexpr int kEdge = 2;             // sunken client edge, each side
  static constexpr int kScrollBarWidth = 17;  // vertical bar, arrow buttons square

  explicit TStringGrid(TComponent* AOwner);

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
  // What a click on a data cell does as a whole: its row and column become current, then OnClick.
  void ClickCell(int aCol, int aRow);
  TDrawCellEvent OnDrawCell;
  // Raised once after what the grid shows changed, whatever changed it: a cell's text was written
  // (Text, in view or not; the cell may look different too), or cells may be drawn differently now
  // (Look: a move, a scroll, a repaint the program asked for). For whoever shows the grid elsewhere
  // than on screen, who reads the cells' looks again with CellLook. The grid's accessible peer is
  // told the same, apart from this.
  std::function<void(TGridChange change, const TGridRect& cells)> OnChange;

  // How a cell is drawn now, read by running its drawing (OnDrawCell included) without pixels.
  struct TCellLook {
    TColor background = gfx::clWindow;  // the colour of its last fill
    int textX = 0;                      // where its last text starts, in client coordinates
  };
  TCellLook CellLook(int aCol, int aRow);

  void MouseDown(const TMouseEvent& e) override;
  void MouseMove(const TMouseEvent& e) override;
  void MouseUp(const TMouseEvent& e) override;
  void MouseWheel(const TMouseEvent& e, int delta) override;
  void KeyDown(const TKeyEvent& e) override;
  void FocusChanged() override;
  void Paint(gfx::Painter& painter) override;

 protected:
  // Always a TAccessibleGrid (accessible_grid.cpp), which PeerChanged counts on.
  std::unique_ptr<TAccessible> CreateAccessible(TAccessible& parent) final;

 private:
  // What the left button is doing; every other button is ignored.
  enum class Mode {
    Idle,           // no left press of ours is held
    Selecting,      // held after a press on a data cell: Row follows the pointer, the range grows
    ThumbDragging,  // held on the scroll bar thumb: only the drawn thumb moves until the release
    Inert,          // held after a press whose release does nothing (header, double click, bar buttons)
  };

  // What the paint depends on, compared before and after an input step to invalidate the difference.
  struct ViewState {
    int row = 0;
    int anchor = 0;
    int col = 0;
    int topOffset = 0;
    int leftOffset = 0;
    int thumbTop = 0;
  };

  GridGeometry Geometry() const;
  // The thumb's top as drawn: where a drag holds it, else where the offset puts it.
  int DrawnThumbTop(const GridGeometry& g) const;
  ViewState Snapshot() const;
  void InvalidateChanges(const ViewState& before);
  void InvalidateRows(int firstRow, int lastRow);
  void InvalidateClientRect(const TRect& clientRect);
  // Everything, the shape of the table included.
  void InvalidateAll();
  void Changed(TGridChange change, const TGridRect& cells) {
    if (OnChange) OnChange(change, cells);
    if (MadeAccessible()) PeerChanged(change, cells);
  }
  void PeerChanged(TGridChange change, const TGridRect& cells);
  TGridDrawState DrawState(int aCol, int aRow, const TGridRect& selection, bool focused) const;
  // The canvas part of a cell's paint: the default look, then OnDrawCell.
  void DrawCell(int aCol, int aRow, const TRect& aRect, TGridDrawState aState,
                const std::shared_ptr<gfx::Font>& font);
  int ClampRow(int row) const;
  int ClampCol(int col) const;
  // Makes `row` current; with extend (and goRangeSelect) the anchor stays, so the range grows.
  void MoveCurrent(int row, bool extend);
  // Makes `col` current and shifts the view as little as shows it.
  void MoveCurrentCol(int col);
  void ScrollTo(int topOffset);
  // Row follows the pointer during a drag; outside the data area the view scrolls one row.
  void TrackPointer(int y);
  // The row a navigation key leads to, or -1 for keys that do not navigate.
  int NavigationTarget(std::uint32_t key) const;

  void PaintEdge(gfx::Painter& painter) const;
  void PaintScrollBar(gfx::Painter& painter, const GridGeometry& g) const;
  struct PaintPass;
  void PaintClient(gfx::Painter& painter, const GridGeometry& g);
  void PaintRow(gfx::Painter& painter, const PaintPass& pass, int aRow);
  void PaintBeyondCells(gfx::Painter& painter, const GridGeometry& g) const;
  void PaintCell(gfx::Painter& painter, int aCol, int aRow, const TRect& aRect, TGridDrawState aState,
                 const std::shared_ptr<gfx::Font>& font);
  void PaintFocusDots(gfx::Painter& painter, const GridGeometry& g) const;

  static std::uint64_t CellKey(int aCol, int aRow) {  // the key of cells_
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(aCol)) << 32) |
           static_cast<std::uint32_t>(aRow);
  }

  TCanvas canvas_;
  std::unordered_map<std::uint64_t, std::string> cells_;  // only cells holding text
  // Properties, at the library's defaults until the layout description sets them.
  int colCount_ = 5;
  int rowCount_ = 5;
  int fixedCols_ = 1;
  int fixedRows_ = 1;
  int defaultColWidth_ = 64;
  TGridOptions options_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
  TScrollStyle scrollBars_ = TScrollStyle::ssBoth;
  int row_ = 1;         // current row, always a data row
  int col_ = 1;         // current column, always a scrolling column
  int anchor_ = 1;      // the selected range's fixed end; equals row_ when no range is selected
  int topOffset_ = 0;   // as last set; read through Geometry(), which clamps it
  int leftOffset_ = 0;  // likewise
  Mode mode_ = Mode::Idle;
  int thumbGrab_ = 0;      // ThumbDragging: pointer y minus the thumb's top at the press
  int thumbDragTop_ = 0;   // ThumbDragging: the drawn thumb's top, in the control's coordinates
  int thumbStartTop_ = 0;  // ThumbDragging: the thumb's top at the press
};

}  // namespace ui
