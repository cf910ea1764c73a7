// The main window's grid as the window presents it, painted by the form's own OnDrawCell: marked
// rows ("1" in column 4) in the highlight colour with white text, the rest window-coloured with
// black text, the text flush left.
//
// Not covered yet: a grid with fixed columns (the program has none).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "support/grid_harness.h"
#include "support/pixels.h"
#include "ui/exception.h"

namespace {

using gfx::MakePixel;
using gfx::Pixel;
using testing_support::GridHarness;
using ui::TColor;

constexpr Pixel kWindow = MakePixel(255, 255, 255);
constexpr Pixel kFace = MakePixel(240, 240, 240);
constexpr Pixel kDarkShadow = MakePixel(105, 105, 105);
constexpr Pixel kSilver = MakePixel(192, 192, 192);
constexpr Pixel kHighlight = MakePixel(0, 120, 215);
constexpr Pixel kRed = MakePixel(255, 0, 0);
constexpr Pixel kTrack = MakePixel(240, 240, 240);
constexpr Pixel kThumb = MakePixel(205, 205, 205);
constexpr Pixel kArrow = MakePixel(96, 96, 96);

// The thresholds find text pixels even where the text is smoothed against a coloured background.
bool IsDark(Pixel p) {
  return gfx::Red(p) < 128 && gfx::Green(p) < 128 && gfx::Blue(p) < 128;
}
bool IsLight(Pixel p) {
  return gfx::Red(p) > 200 && gfx::Green(p) > 200 && gfx::Blue(p) > 200;
}

struct DrawCall {
  int aCol;
  int aRow;
  ui::TRect aRect;
  ui::TGridDrawState aState;
  // Recorded on entry, before the form's handler can change the canvas.
  TColor brush;  // the canvas as the grid prepared it
  TColor fontColor;
  // Whether the canvas font is the grid's own Font.
  bool gridFont;
};

class GridPaintTest : public testing::Test {
 protected:
  GridPaintTest() {
    ui::TStringGrid* grid = h.grid;
    // The form's handler is captured into the wrapper, so each call is logged and then painted as
    // usual.
    EXPECT_TRUE(grid->OnDrawCell) << "the layout binds the form's handler";
    // Each call is recorded, then painted by the handler the layout bound.
    grid->OnDrawCell = [this, grid, paint = grid->OnDrawCell](ui::TObject* Sender, int aCol, int aRow,
                                                              ui::TRect aRect, ui::TGridDrawState aState) {
      ui::TCanvas* canvas = grid->Canvas();
      calls.push_back({aCol, aRow, aRect, aState, canvas->Brush.Color, canvas->Font.Color,
                       canvas->Font.Handle == grid->Font()});
      EXPECT_EQ(Sender, grid);
      paint(Sender, aCol, aRow, aRect, aState);
    };
  }

  Pixel At(int clientX, int clientY) const { return h.ClientPixel(clientX, clientY); }
  // A pixel of the grid in its outer coordinates.
  Pixel Outer(int x, int y) const {
    // Reads the form's screen, so the edge and scroll bar outside the client area can be checked.
    return h.backend.Screen(h.form->Handle()).At(h.grid->Left() + x, h.grid->Top() + y);
  }
  // The smallest client rectangle holding every pixel of `area` that `pick` accepts.
  template <typename Pick>
  ui::TRect Inked(const ui::TRect& area, Pick pick) const {
    return testing_support::InkedArea(
        area, [this](int x, int y) { return At(x, y); }, pick);
  }
  void PressAndRelease(int clientX, int clientY) {
    h.backend.Click(h.X(clientX), h.Y(clientY));
    h.Pump();
  }
  void Focus(platform::WindowId window) {
    h.backend.SetFocus(window);
    h.Pump();
  }

  GridHarness h;
  std::vector<DrawCall> calls;
};

TEST_F(GridPaintTest, HeaderCellsAreRaisedButtonFace) {
  h.Show();
  // Header cells 0..3: top and left lines in window colour, bottom and right lines in dark shadow.
  for (int left : {0, 100, 200, 300}) {
    EXPECT_EQ(At(left + 50, 11), kFace);
    EXPECT_EQ(At(left + 50, 0), kWindow) << "top line, cell at " << left;
    EXPECT_EQ(At(left, 11), kWindow) << "left line";
    EXPECT_EQ(At(left + 50, 21), kDarkShadow) << "bottom line";
    EXPECT_EQ(At(left + 99, 11), kDarkShadow) << "right line";
  }
  // Where the light top line meets the dark right line, the dark one is drawn.
  EXPECT_EQ(At(99, 0), kDarkShadow) << "the dark lines own the top-right corner";
}

TEST_F(GridPaintTest, DataCellsHaveSilverLinesOnTheirLastRowAndColumn) {
  h.Show();
  // Row 2 starts at client y 2 * 22 = 44 at offset 0.
  const ui::TRect cell{100, 44, 200, 66};  // (1, 2)
  EXPECT_EQ(At(150, cell.Bottom - 1), kSilver);
  EXPECT_EQ(At(cell.Right - 1, 55), kSilver);
  EXPECT_EQ(At(150, 55), kWindow);
  EXPECT_EQ(At(cell.Left, 55), kWindow);
  EXPECT_EQ(At(150, cell.Top), kWindow);
}

TEST_F(GridPaintTest, CellTextStartsAtTheLeftEdgeAndIsVerticallyCentred) {
  h.grid->SetCells(1, 1, "ABC");
  h.Show();
  const ui::TRect cell = h.grid->CellRect(1, 1);
  const ui::TRect text = Inked(cell, IsDark);
  const auto font = h.grid->Font();
  // The text is centred by the font height within the cell, then placed on the baseline by the
  // ascent.
  const int baseline = cell.Top + (cell.Height() - font->Height()) / 2 + font->Ascent();
  EXPECT_EQ(text.Left, cell.Left);
  EXPECT_EQ(text.Bottom, baseline) << "capitals stand on the baseline";
  EXPECT_LE(text.Right, cell.Left + font->TextWidth("ABC"));
  const int gapAbove = text.Top - cell.Top;
  // The bottom gap is measured to the silver line, which is no part of the text area; 3 px of
  // slack covers rounding.
  const int gapBelow = cell.Bottom - 1 - text.Bottom;  // above the silver line
  EXPECT_LE(std::abs(gapAbove - gapBelow), 3);
}

TEST_F(GridPaintTest, MarkedRowIsHighlightedWithWhiteTextAndSilverLines) {
  // "1" in column 4 marks row 3 for the form's handler.
  h.grid->SetCells(1, 3, "ABC");
  h.grid->SetCells(4, 3, "1");
  h.Show();
  const ui::TRect cell = h.grid->CellRect(1, 3);
  EXPECT_EQ(At(50, cell.Top + 2), kHighlight);
  EXPECT_EQ(At(cell.Right - 2, cell.Top + 2), kHighlight);
  EXPECT_EQ(At(150, cell.Bottom - 1), kSilver);
  EXPECT_EQ(At(cell.Right - 1, cell.Top + 5), kSilver);
  // Looks for non-highlight pixels only inside the silver lines, so the lines are not taken for
  // text.
  const ui::TRect text =
      Inked({cell.Left, cell.Top, cell.Right - 1, cell.Bottom - 1}, [](Pixel p) { return p != kHighlight; });
  EXPECT_EQ(text.Left, cell.Left);
  EXPECT_FALSE(Inked(text, IsLight).IsEmpty()) << "white text";
  EXPECT_EQ(At(50, h.grid->CellRect(0, 2).Top + 5), kWindow) << "the row above stays unmarked";
}

TEST_F(GridPaintTest, Column4ShowsOnePixelColumn) {
  h.grid->SetCells(4, 3, "1");
  h.Show();
  // At offset 0, client x 399 is column 3's line and x 400 column 4's first pixel, which shows the
  // mark.
  const int y = h.grid->CellRect(0, 3).Top + 5;
  EXPECT_EQ(At(399, y), kSilver) << "column 3's line";
  EXPECT_EQ(At(400, y), kHighlight) << "column 4's first pixel column";
  EXPECT_EQ(At(400, h.grid->CellRect(0, 2).Top + 5), kWindow);
}

TEST_F(GridPaintTest, Column4IsReadableAfterTheShift) {
  h.grid->SetCells(4, 2, "ABC");
  h.Show();
  // A press on client x 400 selects column 4 and shifts the view by 99, moving column 4 to
  // 301..401.
  PressAndRelease(400, h.grid->CellRect(0, 5).Top + 5);
  ASSERT_EQ(h.grid->LeftOffset(), 99);
  const ui::TRect cell = h.grid->CellRect(4, 2);
  ASSERT_EQ(cell.Left, 301);
  EXPECT_EQ(Inked(cell, IsDark).Left, 301);
  EXPECT_EQ(At(400, cell.Top + 5), kSilver) << "column 4's line at the client's right edge";
  // Client x 0 is content x 99, the last pixel of column 0.
  EXPECT_EQ(At(0, cell.Top + 5), kSilver) << "only column 0's line remains of it";
}

TEST_F(GridPaintTest, FocusDotsEverySecondPixelAroundTheCurrentRow) {
  h.Show();
  // Row 1 spans client y 22..43, and its silver line is at 43, so the dots run on 22 and 42.
  const int top = 22;
  const int bottom = 22 + 20;  // just above the silver line
  for (int x = 0; x <= 40; ++x) {
    EXPECT_EQ(At(x, top) == kRed, x % 2 == 0) << "top edge x " << x;
    EXPECT_EQ(At(x, bottom) == kRed, x % 2 == 0) << "bottom edge x " << x;
  }
  for (int y = top; y <= bottom; ++y) EXPECT_EQ(At(0, y) == kRed, (y - top) % 2 == 0) << "left edge y " << y;
  EXPECT_NE(At(2, top + 2), kRed) << "nothing inside";
  // x 398 is even, so a dot falls there too.
  EXPECT_NE(At(398, top), kWindow) << "the row's dots run to the client's right edge";
}

TEST_F(GridPaintTest, FocusDotsShowOnlyWhileTheWindowHasTheFocus) {
  h.Show();
  ASSERT_EQ(At(0, 22), kRed);
  // With the focus elsewhere the dots are erased; returning the focus redraws them.
  Focus(platform::kNoWindow);
  EXPECT_EQ(At(0, 22), kWindow);
  EXPECT_EQ(At(2, 22), kWindow);
  Focus(h.form->Handle());
  EXPECT_EQ(At(0, 22), kRed);
}

TEST_F(GridPaintTest, FocusDotsMoveWithTheCurrentRow) {
  h.Show();
  h.backend.Key(platform::keys::Down);
  h.Pump();
  EXPECT_EQ(At(0, 22), kWindow);
  // Row 2 starts at 44.
  EXPECT_EQ(At(0, 44), kRed);
}

TEST_F(GridPaintTest, FocusDotsRightEdgeShowsAfterTheShift) {
  h.Show();
  PressAndRelease(400, 30);  // column 4 of row 1
  ASSERT_EQ(h.grid->LeftOffset(), 99);
  for (int y = 22; y <= 42; ++y) EXPECT_EQ(At(399, y) == kRed, y % 2 == 0) << "right edge y " << y;
  // With the 99-px shift the dot pattern follows content x, so client x 1, content x 100, is a
  // dot.
  EXPECT_NE(At(0, 22), kRed) << "client x 0 is content x 99; the dots step from content x 0";
  EXPECT_EQ(At(1, 22), kRed);
}

TEST_F(GridPaintTest, FocusDotSpacingGrowsWithTheDpi) {
  // At 192 dpi the dots fall on every fourth pixel.
  h.backend.metrics.dpi = 192;
  h.Show();
  for (int x = 0; x <= 16; ++x) EXPECT_EQ(At(x, 22) == kRed, x % 4 == 0) << "x " << x;
}

TEST_F(GridPaintTest, SunkenEdge) {
  h.Show();
  const int w = h.grid->Width();
  const int ht = h.grid->Height();
  // The two outer pixel lines are darker at top and left, lighter at bottom and right.
  EXPECT_EQ(Outer(50, 0), MakePixel(160, 160, 160));
  EXPECT_EQ(Outer(0, 50), MakePixel(160, 160, 160));
  EXPECT_EQ(Outer(50, 1), kDarkShadow);
  EXPECT_EQ(Outer(1, 50), kDarkShadow);
  EXPECT_EQ(Outer(50, ht - 2), MakePixel(227, 227, 227));
  EXPECT_EQ(Outer(w - 2, 50), MakePixel(227, 227, 227));
  EXPECT_EQ(Outer(50, ht - 1), kWindow);
  EXPECT_EQ(Outer(w - 1, 50), kWindow);
}

TEST_F(GridPaintTest, ScrollBarShowsArrowsTrackAndThumb) {
  h.Show();
  // The bar spans x 403..419; arrow buttons 17 x 17 at y 2..18 and 183..199.
  EXPECT_EQ(Outer(411, 8), kArrow) << "up arrow apex";
  EXPECT_EQ(Outer(411, 7), kTrack);
  EXPECT_EQ(Outer(407, 12), kArrow) << "up arrow base";
  EXPECT_EQ(Outer(406, 12), kTrack);
  EXPECT_EQ(Outer(411, 193), kArrow) << "down arrow apex";
  EXPECT_EQ(Outer(407, 189), kArrow) << "down arrow base";
  // The thumb: 164 px of track * 198 / 440, from the track's top.
  EXPECT_EQ(Outer(411, 19), kThumb);
  // The 73-px thumb covers y 19..91; y 92 is track again.
  EXPECT_EQ(Outer(411, 19 + 72), kThumb);
  EXPECT_EQ(Outer(411, 19 + 73), kTrack);
  // The thumb spans the bar's full width, 403..419.
  EXPECT_EQ(Outer(403, 50), kThumb);
  EXPECT_EQ(Outer(419, 50), kThumb);
}

TEST_F(GridPaintTest, ThumbFollowsTheOffsetAndThePointerWhileDragged) {
  h.Show();
  // One down-arrow click gives offset 22, putting the thumb top at 19 + 22 * 91 / 242 = 27.
  h.backend.Click(h.grid->Left() + 410, h.grid->Top() + 190);  // one row down
  h.Pump();
  EXPECT_EQ(Outer(411, 26), kTrack);
  EXPECT_EQ(Outer(411, 27), kThumb) << "19 + 22 * 91 / 242, rounded";
  h.backend.Press(h.grid->Left() + 410, h.grid->Top() + 50);
  // Dragging by 40 px moves the thumb to 67 at once, while TopOffset stays 22 until the release.
  h.backend.Move(h.grid->Left() + 410, h.grid->Top() + 90);
  h.Pump();
  EXPECT_EQ(h.grid->TopOffset(), 22);
  EXPECT_EQ(Outer(411, 66), kTrack);
  EXPECT_EQ(Outer(411, 67), kThumb);
  h.backend.Release(h.grid->Left() + 410, h.grid->Top() + 90);
  h.Pump();
  EXPECT_GT(h.grid->TopOffset(), 22);
}

TEST_F(GridPaintTest, HeaderCoversTheCutTopRow) {
  h.Show();
  h.backend.Press(h.grid->Left() + 410, h.grid->Top() + 40);
  h.backend.Move(h.grid->Left() + 410, h.grid->Top() + 80);
  h.backend.Release(h.grid->Left() + 410, h.grid->Top() + 80);
  h.Pump();
  // Row 5 starts at content y 110, client y 110 - 106 = 4; the header covers y 0..21, so only
  // 22..25 of row 5 shows.
  ASSERT_EQ(h.grid->TopOffset(), 106);  // row 5 at client y 4..25
  EXPECT_EQ(At(50, 11), kFace);
  EXPECT_EQ(At(50, 21), kDarkShadow);
  EXPECT_EQ(At(50, 22), kWindow);
  EXPECT_EQ(At(50, 25), kSilver) << "row 5's line below the header";
}

TEST_F(GridPaintTest, ClientBelowTheLastRowIsWindowColour) {
  h.grid->SetRowCount(5);
  h.Show();
  EXPECT_EQ(At(50, 150), kWindow);
  // Five rows of 22 end at client y 110; the last row's silver line is at 109.
  EXPECT_EQ(At(50, 5 * 22 - 1), kSilver);
}

TEST_F(GridPaintTest, DrawCellGetsClientRectsStatesAndAPreparedCanvas) {
  h.grid->SetCells(4, 3, "1");
  h.Show();
  // Row 9 would start at client y 198, outside the client area, so only rows 1..8 are painted.
  ASSERT_EQ(calls.size(), 9u * 5u) << "header and rows 1..8, five columns each";
  const auto find = [&](int col, int row) -> const DrawCall& {
    for (const DrawCall& c : calls)
      if (c.aCol == col && c.aRow == row) return c;
    throw std::logic_error("cell not painted");
  };
  struct Expected {
    int col;
    int row;
    ui::TRect rect;
    ui::TGridDrawState state;
    TColor brush;
    TColor fontColor;
  };
  // Rects are relative to the client with the view's offset applied, so column 4 runs to 500, past
  // the 401-px client. The current row 1 is gdSelected with a highlight canvas, column 0 also
  // gdFocused; marked row 3 gets an ordinary window canvas, so its highlight comes from the form's
  // handler.
  const Expected expected[] = {
      {2, 0, {200, 0, 300, 22}, ui::gdFixed, gfx::clBtnFace, gfx::clWindowText},
      {0, 1, {0, 22, 100, 44}, ui::gdSelected | ui::gdFocused, gfx::clHighlight, gfx::clHighlightText},
      {3, 1, {300, 22, 400, 44}, ui::gdSelected, gfx::clHighlight, gfx::clHighlightText},
      {4, 1, {400, 22, 500, 44}, ui::gdSelected, gfx::clHighlight, gfx::clHighlightText},
      {2, 3, {200, 66, 300, 88}, 0, gfx::clWindow, gfx::clWindowText},
      {4, 8, {400, 176, 500, 198}, 0, gfx::clWindow, gfx::clWindowText},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(testing::Message() << "cell " << e.col << "," << e.row);
    const DrawCall& c = find(e.col, e.row);
    EXPECT_EQ(c.aRect, e.rect);
    EXPECT_EQ(c.aState, e.state);
    EXPECT_EQ(c.brush, e.brush);
    EXPECT_EQ(c.fontColor, e.fontColor);
    EXPECT_TRUE(c.gridFont);
  }
  // Data rows are drawn before the header, so the header paints over a cut top row.
  EXPECT_LT(&find(0, 8) - calls.data(), &find(0, 0) - calls.data()) << "data rows before the header";
}

TEST_F(GridPaintTest, UnfocusedGridMarksNoCellFocused) {
  h.Show();
  Focus(platform::kNoWindow);
  calls.clear();
  h.grid->Invalidate();
  h.Pump();
  ASSERT_FALSE(calls.empty());
  // Unfocused, no call carries gdFocused.
  for (const DrawCall& c : calls) EXPECT_FALSE(c.aState & ui::gdFocused);
}

// A Down repaints only the old current row 1 and the new one 2.
TEST_F(GridPaintTest, MovingTheRowRepaintsOnlyTheTwoRows) {
  h.Show();
  calls.clear();
  h.backend.Key(platform::keys::Down);
  h.Pump();
  std::vector<int> rows;
  for (const DrawCall& c : calls) rows.push_back(c.aRow);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  EXPECT_EQ(rows, (std::vector<int>{1, 2}));
}

TEST_F(GridPaintTest, ThrowingDrawCellPropagatesAndLeavesTheCanvasUnbound) {
  h.grid->OnDrawCell = [](ui::TObject*, int, int aRow, ui::TRect, ui::TGridDrawState) {
    // Throws while painting row 2.
    if (aRow == 2) throw ui::Exception("paint failed");
  };
  EXPECT_THROW(h.Show(), ui::Exception);
  // After the throw the canvas is released, and row 2's default look, drawn before the handler,
  // remains.
  EXPECT_FALSE(h.grid->Canvas()->Bound());
  EXPECT_EQ(At(50, 55), kWindow) << "the default look drawn before the handler failed stays";
  h.grid->OnDrawCell = nullptr;
  h.grid->Invalidate();
  h.Pump();
  // With no handler, row 2 gets the grid's default look: window colour with its silver line at y
  // 65.
  EXPECT_EQ(At(50, 55), kWindow);
  EXPECT_EQ(At(50, 65), kSilver);
}

}  // namespace
