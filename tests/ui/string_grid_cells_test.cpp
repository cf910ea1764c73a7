// The cell table, the grid's properties and the copy text of the selection.
#include <gtest/gtest.h>

#include <string>

#include "support/grid_harness.h"
#include "ui/exception.h"

namespace {

using testing_support::GridHarness;

class GridCellsTest : public testing::Test {
 protected:
  // Handlers are unbound before Show, so the grid runs without the harness's handlers.
  GridCellsTest() {
    h.UnbindHandlers();
    h.Show();
  }
  GridHarness h;
};

TEST_F(GridCellsTest, NeverWrittenCellsReadEmpty) {
  EXPECT_EQ(h.grid->Cells(0, 0), "");
  EXPECT_EQ(h.grid->Cells(4, 19), "");
  EXPECT_EQ(&h.grid->Cells(1, 1), &h.grid->Cells(3, 7)) << "one shared empty string";
}

// Writing an empty string forgets the cell, which then reads empty again. Other cells are
// untouched.
TEST_F(GridCellsTest, WrittenCellsReadBackAndEmptyingForgetsThem) {
  h.grid->SetCells(4, 3, "1");
  h.grid->SetCells(1, 1, "ABC");
  EXPECT_EQ(h.grid->Cells(4, 3), "1");
  EXPECT_EQ(h.grid->Cells(1, 1), "ABC");
  h.grid->SetCells(4, 3, "");
  EXPECT_EQ(h.grid->Cells(4, 3), "");
  EXPECT_EQ(h.grid->Cells(1, 1), "ABC");
}

// Writing invalidates only when the cell is in view and its text actually changes.
TEST_F(GridCellsTest, WritingRepaintsOnlyVisibleCells) {
  ASSERT_FALSE(h.form->PaintPending());
  h.grid->SetCells(2, 19, "x");  // below the view
  EXPECT_FALSE(h.form->PaintPending());
  h.grid->SetCells(3, 5, "");  // never written: nothing changes
  EXPECT_FALSE(h.form->PaintPending());
  h.grid->SetCells(4, 5, "1");  // one pixel column of it is visible
  EXPECT_TRUE(h.form->PaintPending());
}

// Columns run 0..4 and rows 0..19. Writing outside throws, while reading (5, 1) returns empty.
TEST_F(GridCellsTest, WritingOutsideTheTableThrows) {
  EXPECT_THROW(h.grid->SetCells(5, 1, "x"), ui::Exception);
  EXPECT_THROW(h.grid->SetCells(0, 20, "x"), ui::Exception);
  EXPECT_THROW(h.grid->SetCells(-1, 0, "x"), ui::Exception);
  EXPECT_EQ(h.grid->Cells(5, 1), "");
}

TEST_F(GridCellsTest, LoadedGeometry) {
  EXPECT_EQ(h.grid->Row(), 1);
  EXPECT_EQ(h.grid->Col(), 0);
  EXPECT_EQ(h.grid->ColCount(), 5);
  EXPECT_EQ(h.grid->DefaultRowHeight(), h.grid->Font()->Height() + 7);
  EXPECT_EQ(h.grid->DefaultRowHeight(), 22);
  EXPECT_EQ(h.grid->ClientRect(), (ui::TRect{2, 2, 403, 200}));
  // Columns are 100 wide and rows 22 high, so cell (4, 1) starts at x 4 * 100 and y 1 * 22.
  EXPECT_EQ(h.grid->CellRect(4, 1), (ui::TRect{400, 22, 500, 44}));
}

// SetRow clamps into the data rows 1..19, selects the whole row and scrolls to it. For row 12,
// TopOffset is 12 * 22 - 176 = 88.
TEST_F(GridCellsTest, SetRowCollapsesTheRangeAndScrollsTheRowIntoView) {
  h.grid->SetRow(12);
  EXPECT_EQ(h.grid->Row(), 12);
  EXPECT_EQ(h.grid->Selection(), (ui::TGridRect{0, 12, 4, 12}));
  EXPECT_EQ(h.grid->TopOffset(), 12 * 22 - 176);
  h.grid->SetRow(40);
  EXPECT_EQ(h.grid->Row(), 19);
  h.grid->SetRow(0);
  EXPECT_EQ(h.grid->Row(), 1) << "never the header row";
}

// Shrinking to 9 rows moves Row 18 to 8 and resets scrolling because all 9 rows fit. It also drops
// cells beyond the table, so growing back leaves (2, 15) empty.
TEST_F(GridCellsTest, ShrinkingTheTableKeepsRowAndCellsInside) {
  h.grid->SetCells(2, 15, "gone");
  h.grid->SetRow(18);
  h.grid->SetRowCount(9);
  EXPECT_EQ(h.grid->Row(), 8);
  EXPECT_EQ(h.grid->TopOffset(), 0) << "all of 9 rows fit";
  h.grid->SetRowCount(20);
  EXPECT_EQ(h.grid->Cells(2, 15), "");
}

// 20 fixed rows would leave no data row, so the setter throws and FixedRows stays 1.
TEST_F(GridCellsTest, FixedRowsMustLeaveADataRow) {
  EXPECT_THROW(h.grid->SetFixedRows(20), ui::Exception);
  EXPECT_EQ(h.grid->FixedRows(), 1);
}

struct CopyCase {
  const char* name;
  const char* cell;      // cell (1, 2); the other four cells of the row stay empty
  const char* expected;  // the copy of row 2 alone
};

// A cell is quoted only when it holds a tab, CR or LF, and inside quotes each quote is doubled. A
// quote alone leaves the cell unquoted. Cells are joined by tabs and each row ends in CR LF.
const CopyCase kCopyCases[] = {
    {"Plain", "ABC", "\tABC\t\t\t\r\n"},
    {"Empty", "", "\t\t\t\t\r\n"},
    {"Tab", "a\tb", "\t\"a\tb\"\t\t\t\r\n"},
    {"CarriageReturn", "a\rb", "\t\"a\rb\"\t\t\t\r\n"},
    {"LineFeed", "a\nb", "\t\"a\nb\"\t\t\t\r\n"},
    {"QuoteWithoutTab", "say \"hi\"", "\tsay \"hi\"\t\t\t\r\n"},
    {"QuoteWithTab", "\"a\"\tb", "\t\"\"\"a\"\"\tb\"\t\t\t\r\n"},
    {"OnlyAQuote", "\"", "\t\"\t\t\t\r\n"},
};

// Lets gtest print a case by its name.
void PrintTo(const CopyCase& c, std::ostream* os) {
  *os << c.name;
}

// Reuses the grid fixture, so each copy case starts from the shown harness.
class GridCopyTest : public GridCellsTest, public testing::WithParamInterface<CopyCase> {};

TEST_P(GridCopyTest, QuotesOnlyCellsWithTabsOrLineBreaks) {
  h.grid->SetCells(1, 2, GetParam().cell);
  // SetRow collapses the selection to row 2, so the copy holds that row alone.
  h.grid->SetRow(2);
  EXPECT_EQ(h.grid->SelectionText(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cells, GridCopyTest, testing::ValuesIn(kCopyCases),
                         [](const testing::TestParamInfo<CopyCase>& param) { return param.param.name; });

// Shift+Up from row 4 extends the selection to rows 3..4, and Ctrl+C puts both rows on the
// clipboard in column order, each ending in CR LF.
TEST_F(GridCellsTest, CopyEndsEveryRowAndKeepsColumnOrder) {
  for (int c = 0; c < 5; ++c) h.grid->SetCells(c, 3, std::string(1, static_cast<char>('a' + c)));
  h.grid->SetCells(4, 4, "1");
  h.grid->SetRow(4);
  h.backend.Key(platform::keys::Up, platform::mods::Shift);
  h.backend.Key('c', platform::mods::Ctrl);
  h.Pump();
  EXPECT_EQ(h.backend.Clipboard(), "a\tb\tc\td\te\r\n\t\t\t\t1\r\n");
  EXPECT_EQ(h.grid->Cells(4, 4), "1") << "copying changes nothing";
}

}  // namespace
