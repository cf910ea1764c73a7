/*
 * Drives the form through AppHarness: each test builds a fresh harness, feeds input through its
 * backend (focus, clicks, wheel, keys, close) or sets cells directly, and then checks the grid's
 * row and column, its cells, the clipboard and the painted client pixels. Where a test calls the
 * backend itself, it calls Pump so the queued events are handled before it checks anything. Column
 * 4 holds each row's mark, either "1" or empty, and most tests check which inputs flip it.
 * FirstInkColumn reads one cell's painted pixels to find where its text begins.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/color.h"
#include "support/app_harness.h"
#include "support/pixels.h"

namespace {

using testing_support::AppHarness;
namespace keys = platform::keys;

// Pixel values of the system colours, so they can be compared directly with what ClientPixel
// returns.
const gfx::Pixel kHighlight = gfx::ColorToPixel(gfx::clHighlight);
const gfx::Pixel kWindow = gfx::ColorToPixel(gfx::clWindow);
const gfx::Pixel kWhite = gfx::MakePixel(255, 255, 255);

// The first column of the cell holding text pixels: anything that is neither background, grid line
// nor focus dot; -1 when there is none.
int FirstInkColumn(const AppHarness& h, int col, int row, gfx::Pixel background) {
  // The left edge is clamped to 0 because a cell scrolled partly out of view has a negative Left.
  // Right and Bottom are taken one pixel in, so the grid lines on those edges stay outside the
  // search.
  const ui::TRect r = h.grid->CellRect(col, row);
  const ui::TRect inked = testing_support::InkedArea(
      {std::max(r.Left, 0), r.Top, r.Right - 1, r.Bottom - 1},
      [&](int x, int y) { return h.ClientPixel(x, y); },
      [&](gfx::Pixel p) { return p != background && p != gfx::ColorToPixel(gfx::clRed); });
  return inked.IsEmpty() ? -1 : inked.Left;
}

TEST(Form1, StartsWithTheStoredLayoutAndAbcBeforeTheFirstPaint) {
  AppHarness h;
  const auto& window = h.backend->WindowState(h.Window());
  EXPECT_EQ(window.params.title, "Form1");
  EXPECT_EQ(window.params.left, 391);
  EXPECT_EQ(window.params.top, 216);
  EXPECT_EQ(window.params.clientWidth, 521);
  EXPECT_EQ(window.params.clientHeight, 343);
  EXPECT_TRUE(window.visible);
  EXPECT_EQ(h.form->LibraryVersion(), "1.8.4.0");
  EXPECT_EQ(h.grid->BoundsRect(), (ui::TRect{56, 32, 478, 234}));
  EXPECT_EQ(h.grid->ColCount(), 5);
  EXPECT_EQ(h.grid->RowCount(), 20);
  EXPECT_EQ(h.grid->Row(), 1);
  EXPECT_EQ(h.grid->Col(), 0);
  EXPECT_TRUE(h.grid->Focused());
  EXPECT_EQ(h.grid->Cells(1, 1), "ABC");
  for (int r = 0; r < 20; ++r) EXPECT_EQ(h.grid->Cells(4, r), "") << r;
  // One frame so far, and it already shows the text.
  EXPECT_EQ(window.presents, 1);
  // The ink must start at the cell's own left edge in the one frame presented so far, so the text
  // was already in the first paint rather than added by a later one.
  EXPECT_EQ(FirstInkColumn(h, 1, 1, kWindow), h.grid->CellRect(1, 1).Left);
}

TEST(Form1, ActivationWritesTheCellOnlyOnce) {
  AppHarness h;
  h.grid->SetCells(1, 1, "changed");
  // Focus leaves and then returns. "changed" surviving the return shows that a second activation
  // does not write "ABC" again.
  h.backend->SetFocus(platform::kNoWindow);
  h.Pump();
  EXPECT_FALSE(h.grid->Focused());
  h.backend->SetFocus(h.Window());
  h.Pump();
  EXPECT_TRUE(h.grid->Focused());
  EXPECT_EQ(h.grid->Cells(1, 1), "changed");
}

TEST(Form1, ClicksToggleTheMarkOfTheClickedRowOnly) {
  AppHarness h;
  h.ClickRow(3);
  EXPECT_EQ(h.grid->Row(), 3);
  EXPECT_EQ(h.grid->Cells(4, 3), "1");
  h.ClickRow(7);
  EXPECT_EQ(h.grid->Cells(4, 3), "1");
  EXPECT_EQ(h.grid->Cells(4, 7), "1");
  // The third argument moves the press to x 350: a press anywhere in row 3 flips that row's mark
  // back to empty, and row 7 stays marked.
  h.ClickRow(3, 350);
  EXPECT_EQ(h.grid->Cells(4, 3), "");
  EXPECT_EQ(h.grid->Cells(4, 7), "1");
  EXPECT_EQ(h.grid->Cells(1, 1), "ABC");
}

TEST(Form1, KeyboardMovesFlipEachRowTheyReach) {
  AppHarness h;
  // From row 1, Up leaves the row unmarked, so the move is not taken as reaching row 1.
  h.Key(keys::Up);
  EXPECT_EQ(h.grid->Cells(4, 1), "");
  for (int i = 0; i < 3; ++i) h.Key(keys::Down);
  EXPECT_EQ(h.grid->Row(), 4);
  for (int r = 2; r <= 4; ++r) EXPECT_EQ(h.grid->Cells(4, r), "1") << r;
  EXPECT_EQ(h.grid->Cells(4, 1), "");
  // End reaches the last row, 19, and marks it. Down there cannot move, so the mark is not flipped
  // back.
  h.Key(keys::End);
  EXPECT_EQ(h.grid->Cells(4, 19), "1");
  h.Key(keys::Down);
  EXPECT_EQ(h.grid->Cells(4, 19), "1");
}

TEST(Form1, WheelMovesTheRowWithoutMarking) {
  AppHarness h;
  // Two wheel steps from row 1 end on row 3, and no row is marked.
  h.backend->Wheel(h.X(150), h.RowY(2), +1);
  h.backend->Wheel(h.X(150), h.RowY(2), +1);
  h.Pump();
  EXPECT_EQ(h.grid->Row(), 3);
  for (int r = 0; r < 20; ++r) EXPECT_EQ(h.grid->Cells(4, r), "") << r;
}

TEST(Form1, DoubleClickLeavesTheRowMarkedAndTripleClickUnmarked) {
  AppHarness h;
  const int x = h.X(150), y = h.RowY(5);
  h.backend->Click(x, y);
  // The same point pressed again within the pair's interval: the first press marks row 5, and the
  // test expects the double click to leave it marked.
  h.backend->Click(x, y, 0, 100);
  h.Pump();
  EXPECT_EQ(h.grid->Cells(4, 5), "1");
  h.backend->Click(x, y, 0, 100);
  h.Pump();
  EXPECT_EQ(h.grid->Cells(4, 5), "");
}

TEST(Form1, HeaderClickFlipsNothing) {
  AppHarness h;
  // A point 10 pixels down lies in the header row: the current row stays 1 and nothing is marked.
  h.backend->Click(h.X(150), h.Y(10));
  h.Pump();
  EXPECT_EQ(h.grid->Row(), 1);
  for (int r = 0; r < 20; ++r) EXPECT_EQ(h.grid->Cells(4, r), "") << r;
}

TEST(Form1, MarkedRowIsPaintedInHighlightWithWhiteTextAndSilverLines) {
  AppHarness h;
  h.ClickRow(1);
  const ui::TRect abc = h.grid->CellRect(1, 1);
  // Sampled 5 pixels in from the right edge and 1 pixel below the top, which is inside the fill
  // and clear of the grid lines.
  EXPECT_EQ(h.ClientPixel(abc.Right - 5, abc.Top + 1), kHighlight);
  // The last column and last row of the cell are its grid lines, drawn in silver on a marked row.
  EXPECT_EQ(h.ClientPixel(abc.Right - 1, abc.Top + 5), gfx::ColorToPixel(gfx::clSilver));
  EXPECT_EQ(h.ClientPixel(abc.Left + 50, abc.Bottom - 1), gfx::ColorToPixel(gfx::clSilver));
  EXPECT_EQ(FirstInkColumn(h, 1, 1, kHighlight), abc.Left);
  bool white = false;
  // White anywhere in the first 30 columns is enough to show that the text was drawn in white.
  for (int x = abc.Left; x < abc.Left + 30; ++x)
    for (int y = abc.Top; y < abc.Bottom - 1; ++y) white |= h.ClientPixel(x, y) == kWhite;
  EXPECT_TRUE(white);
  const ui::TRect other = h.grid->CellRect(1, 2);
  EXPECT_EQ(h.ClientPixel(other.Left + 50, other.Top + 5), kWindow);
}

TEST(Form1, AMarkOtherThanExactlyOneIsPaintedUnmarkedAndAClickClearsIt) {
  AppHarness h;
  // "1 " with a trailing space is not exactly "1". The row is painted in the window colour, and a
  // click clears the cell to empty rather than marking it.
  h.grid->SetCells(4, 3, "1 ");
  h.Pump();
  const ui::TRect r = h.grid->CellRect(2, 3);
  EXPECT_EQ(h.ClientPixel(r.Left + 50, r.Top + 5), kWindow);
  h.ClickRow(3);
  EXPECT_EQ(h.grid->Cells(4, 3), "");
}

TEST(Form1, PressOnTheVisiblePixelOfColumnFourShiftsTheViewAndShowsTheMark) {
  AppHarness h;
  // Column 4 starts at x 400, so a press there hits its first visible pixel.
  EXPECT_EQ(h.grid->CellRect(4, 2).Left, 400);
  h.ClickRow(2, 400);
  EXPECT_EQ(h.grid->Col(), 4);
  // The press scrolls the view 99 pixels so the pressed column comes into view; the cell's right
  // edge then sits at 401.
  EXPECT_EQ(h.grid->LeftOffset(), 99);
  EXPECT_EQ(h.grid->Cells(4, 2), "1");
  const ui::TRect mark = h.grid->CellRect(4, 2);
  EXPECT_EQ(mark.Right, 401);
  bool white = false;
  for (int x = mark.Left; x < mark.Left + 12; ++x)
    for (int y = mark.Top; y < mark.Bottom - 1; ++y) white |= h.ClientPixel(x, y) == kWhite;
  EXPECT_TRUE(white) << "the mark text is readable";
}

TEST(Form1, CtrlCCopiesTheShiftRangeAsTabSeparatedRows) {
  AppHarness h;
  h.ClickRow(2);
  // A Shift press extends the selection to rows 2..4, but only the pressed row's mark flips, so
  // row 3 stays empty.
  h.ClickRow(4, 150, platform::mods::Shift);
  EXPECT_EQ(h.grid->Cells(4, 2), "1");
  EXPECT_EQ(h.grid->Cells(4, 4), "1");
  EXPECT_EQ(h.grid->Cells(4, 3), "");
  h.Key('c', platform::mods::Ctrl);
  // Each selected row is copied as its five cells joined by tabs and ended with CR LF. For row 1,
  // "", "ABC", "", "" and "1" give "\tABC\t\t\t1\r\n".
  EXPECT_EQ(h.backend->Clipboard(), "\t\t\t\t1\r\n\t\t\t\t\r\n\t\t\t\t1\r\n");
  // A plain press narrows the selection back to the pressed row alone.
  h.ClickRow(1);
  h.Key('c', platform::mods::Ctrl);
  EXPECT_EQ(h.backend->Clipboard(), "\tABC\t\t\t1\r\n");
}

TEST(Form1, ClosingTheWindowEndsTheRun) {
  AppHarness h;
  h.backend->Close(h.Window());
  h.Pump();
  EXPECT_TRUE(h.app->Terminated());
}

}  // namespace
