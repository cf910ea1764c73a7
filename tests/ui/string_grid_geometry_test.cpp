// The grid's pure layout with the main window's metrics: 422 x 202 outer, 2-px edges, a 17-px
// bar, 5 columns of 100 px, 20 rows of 22 px, one header row.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/grid_geometry.h"

namespace {

using Kind = ui::TGridHit::Kind;

// Offsets pass through ClampOffsets last, so a test may ask for out-of-range ones: 1000 becomes
// the maximum 242 and -5 becomes 0.
ui::GridGeometry MainGrid(int topOffset = 0, int leftOffset = 0) {
  ui::GridGeometry g;
  g.width = 422;
  g.height = 202;
  g.edge = 2;
  g.scrollBarWidth = 17;
  g.colCount = 5;
  g.rowCount = 20;
  g.fixedCols = 0;
  g.fixedRows = 1;
  g.colWidth = 100;
  g.rowHeight = 22;
  g.topOffset = topOffset;
  g.leftOffset = leftOffset;
  g.ClampOffsets();
  return g;
}

TEST(GridGeometryTest, ClientAreaAndRanges) {
  const ui::GridGeometry g = MainGrid();
  // The client area is the outer size less the 2-px edges and the 17-px bar: right 422 - 2 - 17 =
  // 403, bottom 202 - 2 = 200. The row range is 20 * 22 = 440 px of content less the 198-px client
  // height, 242; columns give 500 - 401 = 99.
  EXPECT_EQ(g.ClientRect(), (ui::TRect{2, 2, 403, 200}));
  EXPECT_EQ(g.MaxTopOffset(), 242);
  EXPECT_EQ(g.MaxLeftOffset(), 99);
  EXPECT_EQ(MainGrid(1000, 1000).topOffset, 242);
  EXPECT_EQ(MainGrid(-5, -5).leftOffset, 0);
}

TEST(GridGeometryTest, DataRowsScrollUnderTheHeader) {
  const ui::GridGeometry g = MainGrid(30);
  EXPECT_EQ(g.CellRect(1, 0), (ui::TRect{100, 0, 200, 22}));
  // The header row stays at y 0 while data rows move: row 1 starts at 22 - 30 = -8, under the
  // header.
  EXPECT_EQ(g.CellRect(1, 1), (ui::TRect{100, -8, 200, 14}));
  EXPECT_EQ(g.RowAtClientY(10), 0);
  // Client y 22 is content y 52 at offset 30, which falls in row 2 (44..66).
  EXPECT_EQ(g.RowAtClientY(22), 2);
  EXPECT_EQ(g.RowAtClientY(-1), -1);
  EXPECT_EQ(MainGrid(0, 99).CellRect(4, 3), (ui::TRect{301, 66, 401, 88}));
}

TEST(GridGeometryTest, FullyVisibleRowsCountOnlyWholeRows) {
  // The 176 px below the header hold exactly 8 rows of 22; offset 10 cuts one at the top, while
  // offsets 22 and 242 are whole rows.
  EXPECT_EQ(MainGrid(0).FullyVisibleDataRows(), 8);
  EXPECT_EQ(MainGrid(10).FullyVisibleDataRows(), 7);
  EXPECT_EQ(MainGrid(22).FullyVisibleDataRows(), 8);
  EXPECT_EQ(MainGrid(242).FullyVisibleDataRows(), 8);
}

TEST(GridGeometryTest, OffsetsShowingMoveAsLittleAsPossible) {
  EXPECT_EQ(MainGrid(0).TopOffsetShowing(8), 0);
  // Row 9 ends at content y 220, so the view must move 220 - 198 = 22; row 8 ends at 198 and needs
  // no move.
  EXPECT_EQ(MainGrid(0).TopOffsetShowing(9), 22);
  EXPECT_EQ(MainGrid(10).TopOffsetShowing(1), 0);
  EXPECT_EQ(MainGrid(100).TopOffsetShowing(19), 242);
  EXPECT_EQ(MainGrid(0).LeftOffsetShowing(4), 99);
  EXPECT_EQ(MainGrid(0, 99).LeftOffsetShowing(1), 99);
  EXPECT_EQ(MainGrid(0, 99).LeftOffsetShowing(0), 0);
}

TEST(GridGeometryTest, ThumbIsProportionalAndFollowsTheOffset) {
  const ui::GridGeometry g = MainGrid();
  // The track lies between the arrows, from y 2 + 17 = 19 to 200 - 17 = 183, 164 px.
  EXPECT_EQ(g.TrackRect(), (ui::TRect{403, 19, 420, 183}));
  EXPECT_EQ(g.ThumbLength(), 164 * 198 / 440);
  EXPECT_EQ(g.ThumbTopFor(0), 19);
  // The 73-px thumb leaves 91 px of travel for 242 px of offset, so the largest offset puts its
  // top at 110.
  EXPECT_EQ(g.ThumbTopFor(242), 183 - 73);
  EXPECT_EQ(g.OffsetForThumbTop(19 + 91), 242);
  // Each thumb pixel stands for about 2.7 px of offset, so a round trip through whole pixels may
  // drift by up to 2.
  for (int offset = 0; offset <= 242; ++offset) {
    const int back = g.OffsetForThumbTop(g.ThumbTopFor(offset));
    EXPECT_LE(std::abs(back - offset), 2) << "offset " << offset;
  }
}

TEST(GridGeometryTest, ThumbKeepsAMinimumLength) {
  ui::GridGeometry g = MainGrid();
  g.rowCount = 2000;
  // 164 * 198 / 44000 rounds to 0, so the minimum applies.
  EXPECT_EQ(g.ThumbLength(), 8);
}

struct HitCase {
  int x;  // the control's coordinates
  int y;
  int topOffset;
  Kind kind;
  int col;
  int row;
};

// Points are outer coordinates; client x 400 is column 4's one visible pixel column, and with
// offset 242 the thumb sits at 110..182, so y 100 lies above it.
const HitCase kHitCases[] = {
    {2, 2, 0, Kind::Cell, 0, 0},
    {1, 50, 0, Kind::None, -1, -1},  // edge
    {50, 200, 0, Kind::None, -1, -1},
    {402, 50, 0, Kind::Cell, 4, 2},  // column 4's one visible pixel column
    {202, 199, 0, Kind::Cell, 2, 8},
    {202, 23, 0, Kind::Cell, 2, 0},
    {202, 24, 0, Kind::Cell, 2, 1},
    {202, 24, 30, Kind::Cell, 2, 2},
    {403, 2, 0, Kind::ScrollUpArrow, -1, -1},
    {419, 18, 0, Kind::ScrollUpArrow, -1, -1},
    {410, 183, 0, Kind::ScrollDownArrow, -1, -1},
    {410, 19, 0, Kind::ScrollThumb, -1, -1},
    {410, 91, 0, Kind::ScrollThumb, -1, -1},
    {410, 92, 0, Kind::ScrollTrackBelow, -1, -1},
    {410, 100, 242, Kind::ScrollTrackAbove, -1, -1},
    {420, 50, 0, Kind::None, -1, -1},  // right edge
    {-3, 50, 0, Kind::None, -1, -1},
};

TEST(GridGeometryTest, HitTest) {
  for (const HitCase& c : kHitCases) {
    SCOPED_TRACE(testing::Message() << "point " << c.x << "," << c.y << " offset " << c.topOffset);
    const ui::TGridHit hit = MainGrid(c.topOffset).HitTest(c.x, c.y);
    EXPECT_EQ(hit.kind, c.kind);
    EXPECT_EQ(hit.col, c.col);
    EXPECT_EQ(hit.row, c.row);
  }
}

TEST(GridGeometryTest, ShortTableLeavesRoomBelowAndNothingToScroll) {
  ui::GridGeometry g = MainGrid();
  g.rowCount = 5;
  EXPECT_EQ(g.MaxTopOffset(), 0);
  // Five rows end at client y 110, so client y 148 hits nothing, and with no range the thumb fills
  // the track.
  EXPECT_EQ(g.HitTest(50, 150).kind, Kind::None);
  EXPECT_EQ(g.ThumbLength(), g.TrackRect().Height());
}

}  // namespace
