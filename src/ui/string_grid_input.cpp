/*
 * Turns mouse, wheel and key input into moves of the current row, column and anchor and of the
 * scroll offsets. Every handler that changes the view takes a Snapshot first and calls
 * InvalidateChanges afterwards, so only what changed is repainted, and it raises OnClick after
 * that. Mode carries the left button's state from MouseDown through MouseMove to MouseUp. In
 * Selecting, the row follows the pointer. In ThumbDragging, only the drawn thumb moves, and the
 * offset is applied on release.
 */
#include <algorithm>

#include "platform/backend.h"
#include "ui/grid_geometry.h"
#include "ui/string_grid.h"

namespace ui {

namespace {

// Only Ctrl is required; Shift or Alt held as well still copies.
bool IsCopyKey(const TKeyEvent& e) {
  return (e.shift & ssCtrl) && (e.key == 'c' || e.key == 'C');
}

}  // namespace

void TStringGrid::MouseDown(const TMouseEvent& e) {
  if (e.button != platform::buttons::Left) return;
  const ViewState before = Snapshot();
  const GridGeometry g = Geometry();
  const TGridHit hit = g.HitTest(e.x, e.y);
  // Page is the data area's height in pixels, the step for a press on the track above or below the
  // thumb.
  const int page = g.ClientHeight() - g.FixedHeight();
  // A press is Inert unless a case below makes it more, so its release does nothing.
  mode_ = Mode::Inert;
  switch (hit.kind) {
    case TGridHit::Kind::Cell:
      // The second press of a double click only swallows its release.
      if (!e.doubleClick && g.IsDataRow(hit.row) && g.IsDataCol(hit.col)) {
        // Shift extends the range from the anchor, and only while goRangeSelect is set.
        MoveCurrent(hit.row, (e.shift & ssShift) != 0);
        MoveCurrentCol(hit.col);
        mode_ = Mode::Selecting;
      }
      break;
    case TGridHit::Kind::ScrollUpArrow:
      ScrollTo(g.topOffset - g.rowHeight);
      break;
    case TGridHit::Kind::ScrollDownArrow:
      ScrollTo(g.topOffset + g.rowHeight);
      break;
    case TGridHit::Kind::ScrollTrackAbove:
      ScrollTo(g.topOffset - page);
      break;
    case TGridHit::Kind::ScrollTrackBelow:
      ScrollTo(g.topOffset + page);
      break;
    case TGridHit::Kind::ScrollThumb:
      mode_ = Mode::ThumbDragging;
      // Grab is the pointer's distance from the thumb's top: with the top at 40 and a press at y
      // 46 it is 6, so a move to y 80 draws the top at 74 before clamping.
      thumbDragTop_ = g.ThumbTopFor(g.topOffset);
      thumbStartTop_ = thumbDragTop_;
      thumbGrab_ = e.y - thumbDragTop_;
      break;
    case TGridHit::Kind::None:
      break;
  }
  InvalidateChanges(before);
}

void TStringGrid::MouseMove(const TMouseEvent& e) {
  const ViewState before = Snapshot();
  if (mode_ == Mode::Selecting) {
    TrackPointer(e.y);
  } else if (mode_ == Mode::ThumbDragging) {
    thumbDragTop_ = Geometry().ClampThumbTop(e.y - thumbGrab_);
  }
  InvalidateChanges(before);
}

void TStringGrid::MouseUp(const TMouseEvent& e) {
  if (e.button != platform::buttons::Left) return;
  const ViewState before = Snapshot();
  const GridGeometry g = Geometry();
  const Mode released = mode_;
  // Idle again before any handler runs, so a throwing OnClick leaves no drag behind.
  mode_ = Mode::Idle;
  // A thumb put back where it was leaves the view alone: pixels to thumb and back do not round-trip.
  if (released == Mode::ThumbDragging && thumbDragTop_ != thumbStartTop_)
    ScrollTo(g.OffsetForThumbTop(thumbDragTop_));
  bool click = false;
  if (released == Mode::Selecting) {
    const TGridHit hit = g.HitTest(e.x, e.y);
    // A release over a data row extends the range to it, and the click counts only inside the
    // client area.
    if (hit.kind == TGridHit::Kind::Cell && g.IsDataRow(hit.row)) MoveCurrent(hit.row, true);
    click = g.ClientRect().Contains(e.x, e.y);
  }
  InvalidateChanges(before);
  if (click && OnClick) OnClick(this);
}

// SetRow and SetCol each clamp and invalidate on their own before OnClick runs.
void TStringGrid::ClickCell(int aCol, int aRow) {
  SetRow(aRow);
  SetCol(aCol);
  if (OnClick) OnClick(this);
}

void TStringGrid::MouseWheel(const TMouseEvent& e, int delta) {
  const ViewState before = Snapshot();
  // The clamp keeps row_ + delta from overflowing on a huge delta; Ctrl turns the wheel into a
  // column move.
  delta = std::clamp(delta, -rowCount_ - colCount_, rowCount_ + colCount_);
  if (e.shift & ssCtrl) {
    MoveCurrentCol(ClampCol(col_ + delta));
  } else {
    const int target = ClampRow(row_ + delta);
    if (target != row_) {
      MoveCurrent(target, false);
      ScrollTo(Geometry().TopOffsetShowing(target));
    }
  }
  InvalidateChanges(before);
}

void TStringGrid::KeyDown(const TKeyEvent& e) {
  // Keys held with Super or Hyper are the desktop's shortcuts, never the grid's.
  if (e.shift & (ssSuper | ssHyper)) return;
  if (IsCopyKey(e)) {
    if (platform::Backend* backend = Backend()) backend->SetClipboardText(SelectionText());
    return;
  }
  const int target = NavigationTarget(e.key);
  if (target < 0) return;
  const int row = ClampRow(target);
  // A key that leads nowhere new neither scrolls nor raises OnClick.
  if (row == row_) return;
  const ViewState before = Snapshot();
  MoveCurrent(row, (e.shift & ssShift) != 0);
  ScrollTo(Geometry().TopOffsetShowing(row));
  InvalidateChanges(before);
  if (OnClick) OnClick(this);
}

void TStringGrid::FocusChanged() {
  InvalidateRow(row_);
}

int TStringGrid::NavigationTarget(std::uint32_t key) const {
  namespace keys = platform::keys;
  // Page Up and Page Down step one row less than fully fits, and at least 1.
  const int page = std::max(1, Geometry().FullyVisibleDataRows() - 1);
  switch (key) {
    case keys::Up:
    case keys::KPUp:
    case keys::Left:
    case keys::KPLeft:
      // Left and Right move by rows, the same as Up and Down.
      return std::max(fixedRows_, row_ - 1);
    case keys::Down:
    case keys::KPDown:
    case keys::Right:
    case keys::KPRight:
      // This may pass the last row; the caller clamps it.
      return row_ + 1;
    case keys::PageUp:
    case keys::KPPageUp:
      return std::max(fixedRows_, row_ - page);
    case keys::PageDown:
    case keys::KPPageDown:
      return row_ + page;
    case keys::Home:
    case keys::KPHome:
      return fixedRows_;
    case keys::End:
    case keys::KPEnd:
      return rowCount_ - 1;
    default:
      return -1;
  }
}

// The pointer's y is in control coordinates, minus the edge for client coordinates. Above the data
// area the view scrolls up one row and the top data row becomes current, and below it scrolls down
// one row and the last visible row becomes current. This runs only on MouseMove, so a pointer held
// still outside the data area does not keep scrolling.
void TStringGrid::TrackPointer(int y) {
  GridGeometry g = Geometry();
  const int clientY = y - g.edge;
  int row;
  if (clientY < g.FixedHeight()) {
    ScrollTo(g.topOffset - g.rowHeight);
    g = Geometry();
    row = g.RowAtClientY(g.FixedHeight());
  } else if (clientY >= g.ClientHeight()) {
    ScrollTo(g.topOffset + g.rowHeight);
    g = Geometry();
    row = g.RowAtClientY(g.ClientHeight() - 1);
  } else {
    row = g.RowAtClientY(clientY);
  }
  MoveCurrent(ClampRow(row), true);
}

}  // namespace ui
