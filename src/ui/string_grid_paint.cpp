#include <algorithm>
#include <cmath>

#include "ui/grid_geometry.h"
#include "ui/scope_exit.h"
#include "ui/string_grid.h"

namespace ui {

namespace {

constexpr gfx::Pixel kTrackPixel = gfx::MakePixel(240, 240, 240);
constexpr gfx::Pixel kThumbPixel = gfx::MakePixel(205, 205, 205);
constexpr gfx::Pixel kArrowPixel = gfx::MakePixel(96, 96, 96);

// A 9 x 5 triangle centred in a scroll button, pointing up or down.
void DrawArrow(gfx::Painter& painter, const TRect& button, bool up) {
  constexpr int kRows = 5;
  const int centreX = button.Left + button.Width() / 2;
  const int top = button.Top + (button.Height() - kRows) / 2;
  for (int i = 0; i < kRows; ++i) {
    const int half = up ? i : kRows - 1 - i;
    painter.HLine(centreX - half, centreX + half, top + i, kArrowPixel);
  }
}

}  // namespace

void TStringGrid::Paint(gfx::Painter& painter) {
  const GridGeometry g = Geometry();
  PaintEdge(painter);
  PaintScrollBar(painter, g);
  PaintClient(painter, g);
}

void TStringGrid::PaintEdge(gfx::Painter& painter) const {
  const int right = Width() - 1;
  const int bottom = Height() - 1;
  // A repaint inside the frame, such as a row's, has no edge to draw.
  const TRect inside{2, 2, right - 1, bottom - 1};
  if (painter.Visible(inside) == painter.Visible({0, 0, right + 1, bottom + 1})) return;
  // Top and left first: the bottom and right lines own the corners they share.
  painter.HLine(0, right, 0, gfx::ColorToPixel(gfx::clBtnShadow));
  painter.VLine(0, 0, bottom, gfx::ColorToPixel(gfx::clBtnShadow));
  painter.HLine(1, right - 1, 1, gfx::ColorToPixel(gfx::cl3DDkShadow));
  painter.VLine(1, 1, bottom - 1, gfx::ColorToPixel(gfx::cl3DDkShadow));
  painter.HLine(0, right, bottom, gfx::ColorToPixel(gfx::clBtnHighlight));
  painter.VLine(right, 0, bottom, gfx::ColorToPixel(gfx::clBtnHighlight));
  painter.HLine(1, right - 1, bottom - 1, gfx::ColorToPixel(gfx::cl3DLight));
  painter.VLine(right - 1, 1, bottom - 1, gfx::ColorToPixel(gfx::cl3DLight));
}

void TStringGrid::PaintScrollBar(gfx::Painter& painter, const GridGeometry& g) const {
  const TRect bar = g.ScrollBarRect();
  if (painter.Visible(bar).IsEmpty()) return;
  painter.FillRect(bar, kTrackPixel);
  DrawArrow(painter, g.UpArrowRect(), true);
  DrawArrow(painter, g.DownArrowRect(), false);
  painter.FillRect(g.ThumbRect(DrawnThumbTop(g)), kThumbPixel);
}

// What one paint pass reads once, before any OnDrawCell runs.
struct TStringGrid::PaintPass {
  const GridGeometry& g;
  TRect dirty;  // client coordinates
  TGridRect selection;
  bool focused = false;
  std::shared_ptr<gfx::Font> font;
};

void TStringGrid::PaintClient(gfx::Painter& painter, const GridGeometry& g) {
  const TRect client = g.ClientRect();
  gfx::ScopedClip clientClip(painter, client);
  gfx::ScopedTranslate toClient(painter, client.Left, client.Top);
  const PaintPass pass{g, painter.Clip().Offset(-painter.OriginX(), -painter.OriginY()), Selection(),
                       Focused(), Font()};
  if (pass.dirty.IsEmpty()) return;
  canvas_.Bind(&painter);
  // Unbound however the pass ends, a throwing OnDrawCell included.
  ScopeExit unbind([this] { canvas_.Bind(nullptr); });

  const TRect& dirty = pass.dirty;
  if (dirty.Bottom > g.FixedHeight()) {
    const int first = std::max(fixedRows_, g.RowAtClientY(std::max(dirty.Top, g.FixedHeight())));
    const int last = std::min(rowCount_ - 1, g.RowAtClientY(dirty.Bottom - 1));
    for (int aRow = first; aRow <= last; ++aRow) {
      PaintRow(painter, pass, aRow);
      if (pass.focused && aRow == row_) PaintFocusDots(painter, g);
    }
  }
  // The fixed rows last: they cover a data row scrolled partly under them.
  for (int aRow = 0; aRow < fixedRows_ && aRow * g.rowHeight < dirty.Bottom; ++aRow)
    PaintRow(painter, pass, aRow);
  PaintBeyondCells(painter, g);
}

TGridDrawState TStringGrid::DrawState(int aCol, int aRow, const TGridRect& sel, bool focused) const {
  if (aRow < fixedRows_ || aCol < fixedCols_) return gdFixed;
  TGridDrawState aState = 0;
  if (aRow >= sel.Top && aRow <= sel.Bottom && aCol >= sel.Left && aCol <= sel.Right) aState |= gdSelected;
  if (focused && aRow == row_ && aCol == col_) aState |= gdFocused;
  return aState;
}

void TStringGrid::PaintRow(gfx::Painter& painter, const PaintPass& pass, int aRow) {
  for (int aCol = 0; aCol < colCount_; ++aCol) {
    const TRect aRect = pass.g.CellRect(aCol, aRow);
    if (aRect.Intersect(pass.dirty).IsEmpty()) continue;
    PaintCell(painter, aCol, aRow, aRect, DrawState(aCol, aRow, pass.selection, pass.focused), pass.font);
  }
}

TStringGrid::TCellLook TStringGrid::CellLook(int aCol, int aRow) {
  const TRect aRect = CellRect(aCol, aRow);
  TCellLook look{.background = gfx::clWindow, .textX = aRect.Left};
  // Never inside a paint pass: the canvas is bound only during one.
  if (canvas_.Bound()) return look;
  canvas_.Trace() = {};
  try {
    DrawCell(aCol, aRow, aRect, DrawState(aCol, aRow, Selection(), Focused()), Font());
  } catch (...) {
    // Told as undrawn: the paint itself reports the error where errors are handled.
    return look;
  }
  if (canvas_.Trace().filled) look.background = canvas_.Trace().fill;
  if (canvas_.Trace().texted) look.textX = canvas_.Trace().textX;
  return look;
}

void TStringGrid::DrawCell(int aCol, int aRow, const TRect& aRect, TGridDrawState aState,
                           const std::shared_ptr<gfx::Font>& font) {
  const bool fixed = (aState & gdFixed) != 0;
  const bool selected = (aState & gdSelected) != 0;
  // A handler that fills the whole cell paints over the default look, which is then never drawn.
  TCanvas::THold hold(canvas_);
  canvas_.Brush.Color = fixed ? gfx::clBtnFace : selected ? gfx::clHighlight : gfx::clWindow;
  if (canvas_.Font.Handle != font) canvas_.Font.Handle = font;
  canvas_.Font.Color = selected ? gfx::clHighlightText : gfx::clWindowText;
  canvas_.FillRect(aRect);
  const std::string& text = Cells(aCol, aRow);
  if (!text.empty()) canvas_.TextRect(aRect, aRect.Left + 2, aRect.Top + 2, text);
  hold.Stop();

  if (OnDrawCell) OnDrawCell(this, aCol, aRow, aRect, aState);
}

// The client area right of the last column and below the last row.
void TStringGrid::PaintBeyondCells(gfx::Painter& painter, const GridGeometry& g) const {
  const gfx::Pixel window = gfx::ColorToPixel(gfx::clWindow);
  const int cellsRight = g.CellRect(colCount_ - 1, 0).Right;
  const int cellsBottom = g.CellRect(0, rowCount_ - 1).Bottom;
  if (cellsRight < g.ClientWidth())
    painter.FillRect({cellsRight, 0, g.ClientWidth(), g.ClientHeight()}, window);
  if (cellsBottom < g.ClientHeight())
    painter.FillRect({0, cellsBottom, cellsRight, g.ClientHeight()}, window);
}

void TStringGrid::PaintCell(gfx::Painter& painter, int aCol, int aRow, const TRect& aRect,
                            TGridDrawState aState, const std::shared_ptr<gfx::Font>& font) {
  gfx::ScopedClip cellClip(painter, aRect);
  DrawCell(aCol, aRow, aRect, aState, font);

  const bool fixed = (aState & gdFixed) != 0;
  const int right = aRect.Right - 1;
  const int bottom = aRect.Bottom - 1;
  if (fixed) {
    const gfx::Pixel light = gfx::ColorToPixel(gfx::clBtnHighlight);
    const gfx::Pixel dark = gfx::ColorToPixel(gfx::cl3DDkShadow);
    if (options_ & goFixedHorzLine) painter.HLine(aRect.Left, right, aRect.Top, light);
    if (options_ & goFixedVertLine) painter.VLine(aRect.Left, aRect.Top, bottom, light);
    if (options_ & goFixedHorzLine) painter.HLine(aRect.Left, right, bottom, dark);
    if (options_ & goFixedVertLine) painter.VLine(right, aRect.Top, bottom, dark);
  } else {
    const gfx::Pixel silver = gfx::ColorToPixel(gfx::clSilver);
    if (options_ & goHorzLine) painter.HLine(aRect.Left, right, bottom, silver);
    if (options_ & goVertLine) painter.VLine(right, aRect.Top, bottom, silver);
  }
}

void TStringGrid::PaintFocusDots(gfx::Painter& painter, const GridGeometry& g) const {
  const TRect first = g.CellRect(0, row_);
  const int left = first.Left;
  const int top = first.Top;
  const int right = g.CellRect(colCount_ - 1, row_).Right - 2;  // just inside the last vertical line
  const int bottom = first.Bottom - 2;                          // just above the horizontal line
  const int step = std::max(2, static_cast<int>(std::lround(2.0 * ScreenDpi() / 96.0)));
  const gfx::Pixel red = gfx::ColorToPixel(gfx::clRed);
  // The painter's clip is the dirty area, so only dots inside it are set.
  painter.DotHLine(left, right, top, step, red);
  painter.DotHLine(left, right, bottom, step, red);
  painter.DotVLine(left, top, bottom, step, red);
  painter.DotVLine(right, top, bottom, step, red);
}

}  // namespace ui
