// Input through the form's real dispatch on the main window's grid: 20 rows of 22 px, a 401 x 198
// client area, data rows 1..19 at client y = 22 + (row - 1) * 22 - TopOffset.
//
// Not covered yet: presses that arrive while another control holds the capture (one control here).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/grid_harness.h"
#include "ui/exception.h"

namespace {

using platform::keys::Down;
using platform::mods::Ctrl;
using platform::mods::Shift;
using testing_support::GridHarness;

constexpr int kRowHeight = 22;
constexpr int kClientHeight = 198;
// 19 data rows of 22 px make 418 px, of which the 176 px under the header show at once, leaving
// 242.
constexpr int kMaxTopOffset = 19 * kRowHeight - (kClientHeight - kRowHeight);  // 242

class GridInputTest : public testing::Test {
 public:
  // OnClick records the grid's Row at each call, so tests can check both how many clicks came and
  // which row each saw; it is bound before Show so it sees every click after the grid appears.
  GridInputTest() {
    h.UnbindHandlers();
    h.grid->OnClick = [this](ui::TObject* Sender) {
      EXPECT_EQ(Sender, h.grid);
      clickRows.push_back(h.grid->Row());
    };
    h.Show();
  }

  // Form coordinates of the middle of a column and of a row as the view shows them now.
  int ColX(int col) const { return h.CellX(col); }
  // Depends on the current TopOffset, so call it after any scrolling, not before.
  int RowY(int row) const { return h.RowY(row); }
  // Form coordinates of a point of the grid control (outer coordinates).
  int GridX(int x) const { return h.grid->Left() + x; }
  int GridY(int y) const { return h.grid->Top() + y; }

  // Each helper pumps, so the queued events are dispatched before the caller asserts.
  void ClickRow(int row, std::uint32_t shift = 0) {
    h.backend.Click(ColX(1), RowY(row), shift);
    h.Pump();
  }
  void Key(std::uint32_t key, std::uint32_t shift = 0, bool repeat = false) {
    h.backend.Key(key, shift, repeat);
    h.Pump();
  }
  int Clicks() const { return static_cast<int>(clickRows.size()); }

  GridHarness h;
  std::vector<int> clickRows;  // Row at each OnClick
};

// One row of the input table: a setup that is not counted, then the action.
struct InputCase {
  // Also the test name given by the generator below, so it must be unique and use only letters,
  // digits and underscores.
  const char* name;
  // Runs before clickRows is cleared, so its OnClicks are not counted.
  std::function<void(GridInputTest&)> setup;
  std::function<void(GridInputTest&)> act;
  int row;     // Row afterwards
  int clicks;  // OnClick raised by the action
};

// gtest prints a failing parameter through this, showing the case name instead of raw bytes.
void PrintTo(const InputCase& c, std::ostream* os) {
  *os << c.name;
}

void None(GridInputTest&) {}

// Each press is pumped on its own, as Key does.
void KeyPresses(GridInputTest& t, std::uint32_t key, int times) {
  for (int i = 0; i < times; ++i) t.Key(key);
}

const InputCase kInputCases[] = {
    {"ClickOnDataRow", None, [](GridInputTest& t) { t.ClickRow(3); }, 3, 1},
    {"ClickOnCurrentRow", None, [](GridInputTest& t) { t.ClickRow(1); }, 1, 1},
    {"DragFromRow2To5", None,
     [](GridInputTest& t) {
       // The row follows the pointer during the drag, and one OnClick comes at the release, seeing
       // Row 5.
       t.h.backend.Press(t.ColX(1), t.RowY(2));
       for (int r = 3; r <= 5; ++r) t.h.backend.Move(t.ColX(1), t.RowY(r));
       t.h.backend.Release(t.ColX(1), t.RowY(5));
       t.h.Pump();
     },
     5, 1},
    {"ReleaseRightOfTheGrid", None,
     [](GridInputTest& t) {
       // Grid x 440 is past the 422-px grid: the press already set Row 3, but a release outside
       // the cells raises no OnClick.
       t.h.backend.Press(t.ColX(1), t.RowY(3));
       t.h.backend.Move(t.GridX(440), t.RowY(3));
       t.h.backend.Release(t.GridX(440), t.RowY(3));
       t.h.Pump();
     },
     3, 0},
    {"ReleaseOnTheScrollBar", None,
     [](GridInputTest& t) {
       t.h.backend.Press(t.ColX(1), t.RowY(3));
       // The same holds for a release on the scroll bar (grid x 410) and, in the next case, on the
       // 2-px edge (grid x 0).
       t.h.backend.Release(t.GridX(410), t.RowY(3));
       t.h.Pump();
     },
     3, 0},
    {"ReleaseOnTheEdge", None,
     [](GridInputTest& t) {
       t.h.backend.Press(t.ColX(1), t.RowY(3));
       t.h.backend.Release(t.GridX(0), t.RowY(3));
       t.h.Pump();
     },
     3, 0},
    {"ShiftClick", None, [](GridInputTest& t) { t.ClickRow(6, Shift); }, 6, 1},
    {"CtrlClick", None, [](GridInputTest& t) { t.ClickRow(4, Ctrl); }, 4, 1},
    {"DoubleClick", None,
     [](GridInputTest& t) {
       // The last argument is the gap before the press in ms: 50 ms after the first click makes a
       // double click, which adds no second OnClick.
       t.h.backend.Click(t.ColX(1), t.RowY(5), 0, 1000);
       t.h.backend.Click(t.ColX(1), t.RowY(5), 0, 50);
       t.h.Pump();
     },
     5, 1},
    {"HeaderClick", [](GridInputTest& t) { KeyPresses(t, Down, 3); },
     [](GridInputTest& t) {
       // Client y 10 is the header row: after three Downs Row stays 4 and no OnClick comes.
       t.h.backend.Click(t.ColX(2), t.h.Y(10));
       t.h.Pump();
     },
     4, 0},
    {"RightClick", None,
     [](GridInputTest& t) {
       // Right, middle and button 8 presses leave Row 1 and raise nothing.
       t.h.backend.Press(t.ColX(1), t.RowY(5), platform::buttons::Right);
       t.h.backend.Release(t.ColX(1), t.RowY(5), platform::buttons::Right);
       t.h.Pump();
     },
     1, 0},
    {"MiddleClick", None,
     [](GridInputTest& t) {
       t.h.backend.Press(t.ColX(1), t.RowY(5), platform::buttons::Middle);
       t.h.backend.Release(t.ColX(1), t.RowY(5), platform::buttons::Middle);
       t.h.Pump();
     },
     1, 0},
    {"ExtraButtonClick", None,
     [](GridInputTest& t) {
       t.h.backend.Press(t.ColX(1), t.RowY(5), 8);
       t.h.backend.Release(t.ColX(1), t.RowY(5), 8);
       t.h.Pump();
     },
     1, 0},
    {"UpOnFirstRow", None, [](GridInputTest& t) { t.Key(platform::keys::Up); }, 1, 0},
    {"UpFromRow3", [](GridInputTest& t) { KeyPresses(t, Down, 2); },
     [](GridInputTest& t) { t.Key(platform::keys::Up); }, 2, 1},
    {"LeftFromRow3", [](GridInputTest& t) { KeyPresses(t, Down, 2); },
     [](GridInputTest& t) { t.Key(platform::keys::Left); }, 2, 1},
    {"Down", None, [](GridInputTest& t) { t.Key(Down); }, 2, 1},
    {"Right", None, [](GridInputTest& t) { t.Key(platform::keys::Right); }, 2, 1},
    {"KeypadDown", None, [](GridInputTest& t) { t.Key(platform::keys::KPDown); }, 2, 1},
    {"KeypadUp", [](GridInputTest& t) { t.Key(Down); }, [](GridInputTest& t) { t.Key(platform::keys::KPUp); },
     1, 1},
    {"ShiftDown", None, [](GridInputTest& t) { t.Key(Down, Shift); }, 2, 1},
    {"AltDown", None, [](GridInputTest& t) { t.Key(Down, platform::mods::Alt); }, 2, 1},
    {"SuperDown", None, [](GridInputTest& t) { t.Key(Down, platform::mods::Super); }, 1, 0},
    {"HyperEnd", None, [](GridInputTest& t) { t.Key(platform::keys::End, platform::mods::Hyper); }, 1, 0},
    {"ShiftSuperDown", None, [](GridInputTest& t) { t.Key(Down, Shift | platform::mods::Super); }, 1, 0},
    {"KeypadDigitsWithNumLock", None,
     [](GridInputTest& t) {
       // KP_2, KP_8, KP_4, KP_6, KP_3, KP_1: digits, not moves.
       for (std::uint32_t key : {0xffb2u, 0xffb8u, 0xffb4u, 0xffb6u, 0xffb3u, 0xffb1u}) t.Key(key);
     },
     1, 0},
    {"AutoRepeatedDown", None,
     [](GridInputTest& t) {
       // The repeat flag is set on the second and third presses; repeated presses still move and
       // each raises OnClick.
       for (int i = 0; i < 3; ++i) t.Key(Down, 0, i > 0);
     },
     4, 3},
    {"DownOnLastRow", [](GridInputTest& t) { t.Key(platform::keys::End); },
     [](GridInputTest& t) { t.Key(Down); }, 19, 0},
    {"PageDownFromTop", None, [](GridInputTest& t) { t.Key(platform::keys::PageDown); }, 8, 1},
    {"KeypadPageDownFromTop", None, [](GridInputTest& t) { t.Key(platform::keys::KPPageDown); }, 8, 1},
    {"PageUpFromRow8", [](GridInputTest& t) { t.Key(platform::keys::PageDown); },
     [](GridInputTest& t) { t.Key(platform::keys::PageUp); }, 1, 1},
    {"PageUpOnFirstRow", None, [](GridInputTest& t) { t.Key(platform::keys::PageUp); }, 1, 0},
    {"Home", [](GridInputTest& t) { KeyPresses(t, Down, 9); },
     [](GridInputTest& t) { t.Key(platform::keys::Home); }, 1, 1},
    {"CtrlHome", [](GridInputTest& t) { KeyPresses(t, Down, 9); },
     [](GridInputTest& t) { t.Key(platform::keys::Home, Ctrl); }, 1, 1},
    {"HomeOnFirstRow", None, [](GridInputTest& t) { t.Key(platform::keys::Home); }, 1, 0},
    {"End", None, [](GridInputTest& t) { t.Key(platform::keys::End); }, 19, 1},
    {"CtrlEnd", None, [](GridInputTest& t) { t.Key(platform::keys::End, Ctrl); }, 19, 1},
    {"KeypadEnd", None, [](GridInputTest& t) { t.Key(platform::keys::KPEnd); }, 19, 1},
    {"EndOnLastRow", [](GridInputTest& t) { t.Key(platform::keys::End); },
     [](GridInputTest& t) { t.Key(platform::keys::End); }, 19, 0},
    {"WheelDownTwice", None,
     [](GridInputTest& t) {
       // Each wheel step moves the row by one, without OnClick.
       t.h.backend.Wheel(t.ColX(1), t.RowY(4), 1);
       t.h.backend.Wheel(t.ColX(1), t.RowY(4), 1);
       t.h.Pump();
     },
     3, 0},
    {"WheelUpOnFirstRow", None,
     [](GridInputTest& t) {
       t.h.backend.Wheel(t.ColX(1), t.RowY(4), -1);
       t.h.Pump();
     },
     1, 0},
    {"CtrlWheel", None,
     [](GridInputTest& t) {
       // With Ctrl the wheel moves the column instead, so Row stays 1.
       t.h.backend.Wheel(t.ColX(1), t.RowY(4), 1, Ctrl);
       t.h.Pump();
     },
     1, 0},
    {"OtherKeys", None,
     [](GridInputTest& t) {
       for (std::uint32_t key : {platform::keys::Tab, platform::keys::Return, platform::keys::Space,
                                 std::uint32_t{'a'}, std::uint32_t{'Z'}, platform::keys::Delete,
                                 platform::keys::BackSpace, platform::keys::F2, platform::keys::Escape})
         t.Key(key);
     },
     1, 0},
    {"ScrollBarArrow", None,
     [](GridInputTest& t) {
       // Grid y 190 is the down arrow and, in the next case, y 150 the track below the thumb;
       // these scroll the view but never change Row.
       t.h.backend.Click(t.GridX(410), t.GridY(190));
       t.h.Pump();
     },
     1, 0},
    {"ScrollBarTrack", None,
     [](GridInputTest& t) {
       t.h.backend.Click(t.GridX(410), t.GridY(150));
       t.h.Pump();
     },
     1, 0},
    {"ScrollBarThumbDrag", None,
     [](GridInputTest& t) {
       // A thumb drag from y 40 to 100 likewise leaves Row alone.
       t.h.backend.Press(t.GridX(410), t.GridY(40));
       t.h.backend.Move(t.GridX(410), t.GridY(100));
       t.h.backend.Release(t.GridX(410), t.GridY(100));
       t.h.Pump();
     },
     1, 0},
};

class GridInputTableTest : public GridInputTest, public testing::WithParamInterface<InputCase> {};

// Setup runs first, then clickRows is cleared so only the action's OnClicks count; the last
// recorded Row must equal the final one, so Row is already updated when OnClick runs.
TEST_P(GridInputTableTest, MovesRowAndRaisesClicks) {
  const InputCase& c = GetParam();
  c.setup(*this);
  clickRows.clear();
  c.act(*this);
  EXPECT_EQ(h.grid->Row(), c.row);
  EXPECT_EQ(Clicks(), c.clicks);
  if (!clickRows.empty()) {
    EXPECT_EQ(clickRows.back(), c.row) << "OnClick saw another Row";
  }
}

INSTANTIATE_TEST_SUITE_P(Actions, GridInputTableTest, testing::ValuesIn(kInputCases),
                         [](const testing::TestParamInfo<InputCase>& param) { return param.param.name; });

// Presses 50 ms apart pair up: presses 1 and 3 start a click, 2 and 4 complete a double click, so
// n presses give (n + 1) / 2 OnClicks.
TEST_F(GridInputTest, RapidClicksRaiseOneClickPerDoubleClickRoundedUp) {
  const int expected[] = {1, 1, 2, 2};
  for (int n = 0; n < 4; ++n) {
    h.backend.Click(ColX(1), RowY(6), 0, n == 0 ? 1000 : 50);
    h.Pump();
    EXPECT_EQ(Clicks(), expected[n]) << "after press " << n + 1;
  }
  EXPECT_EQ(h.grid->Row(), 6);
}

// The double-click time is read at each press: 300 ms apart is too slow under 200 ms, but counts
// as a double click once the time is 1000 ms, so the second pair adds only one OnClick.
TEST_F(GridInputTest, DoubleClickTimeIsTheDesktopsAtEachPress) {
  h.backend.metrics.doubleClickTime = 200;
  h.backend.Click(ColX(1), RowY(6), 0, 1000);
  h.backend.Click(ColX(1), RowY(6), 0, 300);
  h.Pump();
  EXPECT_EQ(Clicks(), 2) << "300 ms apart with 200 ms: two clicks";
  h.backend.metrics.doubleClickTime = 1000;
  h.backend.Click(ColX(1), RowY(7), 0, 5000);
  h.backend.Click(ColX(1), RowY(7), 0, 300);
  h.Pump();
  EXPECT_EQ(Clicks(), 3) << "changed to 1000 ms while running: a double click";
}

// The second press of a double click takes no part in selection: dragging from it to row 7 leaves
// Row 5 and the one OnClick of the first press.
TEST_F(GridInputTest, DoubleClickPressDoesNotMoveRowOrDrag) {
  h.backend.Click(ColX(1), RowY(5), 0, 1000);
  h.backend.Press(ColX(1), RowY(5), platform::buttons::Left, 0, 50);
  h.backend.Move(ColX(1), RowY(7));
  h.backend.Release(ColX(1), RowY(7));
  h.Pump();
  EXPECT_EQ(h.grid->Row(), 5);
  EXPECT_EQ(Clicks(), 1);
}

// Row follows every motion, and the selection runs from the press row 2 to the row under the
// pointer.
TEST_F(GridInputTest, DragSelectsTheRangeFromThePressRow) {
  h.backend.Press(ColX(1), RowY(2));
  for (int r = 3; r <= 5; ++r) {
    h.backend.Move(ColX(1), RowY(r));
    h.Pump();
    EXPECT_EQ(h.grid->Row(), r);
  }
  h.backend.Release(ColX(1), RowY(5));
  h.Pump();
  EXPECT_EQ(clickRows, std::vector<int>{5});
  EXPECT_EQ(h.grid->Selection(), (ui::TGridRect{0, 2, 4, 5}));
}

// Each motion below the client area scrolls one row, whatever the distance: after i motions the
// offset is 22 * i and Row is the row that came in at the bottom, 8 + i. A release there raises no
// OnClick.
TEST_F(GridInputTest, DragBelowTheClientAreaScrollsOneRowPerMotion) {
  h.backend.Press(ColX(1), RowY(7));
  for (int i = 1; i <= 3; ++i) {
    h.backend.Move(ColX(1), h.Y(kClientHeight + 5));
    h.Pump();
    EXPECT_EQ(h.grid->TopOffset(), i * kRowHeight);
    EXPECT_EQ(h.grid->Row(), 8 + i) << "the row scrolled in at the bottom";
  }
  h.backend.Release(ColX(1), h.Y(kClientHeight + 5));
  h.Pump();
  EXPECT_EQ(Clicks(), 0);
  EXPECT_EQ(h.grid->Selection(), (ui::TGridRect{0, 7, 4, 11}));
}

// Thirty motions are far more than needed; offset and Row stop at 242 and row 19.
TEST_F(GridInputTest, DragOutOfTheBottomStopsAtTheLastRow) {
  h.backend.Press(ColX(1), RowY(7));
  for (int i = 0; i < 30; ++i) h.backend.Move(ColX(1), h.grid->Top() + 400);
  h.Pump();
  EXPECT_EQ(h.grid->TopOffset(), kMaxTopOffset);
  EXPECT_EQ(h.grid->Row(), 19);
}

// Three down-arrow clicks give offset 66. Over the header the view scrolls back one row per motion
// and Row takes the row scrolled in at the top; above the grid it goes on to offset 0 and row 1.
// The release on row 2 raises one OnClick, and the selection keeps the press row 8 as its other
// end.
TEST_F(GridInputTest, DragOverTheHeaderScrollsBackUp) {
  for (int i = 0; i < 3; ++i) h.backend.Click(h.grid->Left() + 410, h.grid->Top() + 190);  // down arrow
  h.Pump();
  ASSERT_EQ(h.grid->TopOffset(), 3 * kRowHeight);  // rows 4..11 shown
  h.backend.Press(ColX(1), RowY(8));
  h.backend.Move(ColX(1), h.Y(10));  // over the header
  h.Pump();
  EXPECT_EQ(h.grid->TopOffset(), 2 * kRowHeight);
  EXPECT_EQ(h.grid->Row(), 3);
  h.backend.Move(ColX(1), h.grid->Top() - 30);  // above the grid
  h.backend.Move(ColX(1), h.grid->Top() - 30);
  h.backend.Move(ColX(1), h.grid->Top() - 30);
  h.Pump();
  EXPECT_EQ(h.grid->TopOffset(), 0);
  EXPECT_EQ(h.grid->Row(), 1);
  h.backend.Release(ColX(1), RowY(2));
  h.Pump();
  EXPECT_EQ(clickRows, std::vector<int>{2});
  EXPECT_EQ(h.grid->Selection(), (ui::TGridRect{0, 2, 4, 8}));
}

// Left of the grid the row still follows the pointer's y, and a row already in view needs no
// scroll.
TEST_F(GridInputTest, DragOutsideSidewaysFollowsThePointerRow) {
  h.backend.Press(ColX(1), RowY(3));
  h.backend.Move(h.grid->Left() - 100, RowY(6));
  h.Pump();
  EXPECT_EQ(h.grid->Row(), 6);
  EXPECT_EQ(h.grid->TopOffset(), 0);
}

// Shift keeps the first click's row 2 as the anchor for both the clicks and Shift+Up; a plain Down
// collapses the selection to the new row. Each row change raises OnClick.
TEST_F(GridInputTest, ShiftClickSelectsFromThePreviousRowAndKeepsTheAnchor) {
  ClickRow(2);
  ClickRow(4, Shift);
  EXPECT_EQ(h.grid->Selection(), (ui::TGridRect{0, 2, 4, 4}));
  ClickRow(6, Shift);
  EXPECT_EQ(h.grid->Selection(), (ui::TGridRect{0, 2, 4, 6}));
  Key(platform::keys::Up, Shift);
  EXPECT_EQ(h.grid->Selection(), (ui::TGridRect{0, 2, 4, 5}));
  Key(Down);
  EXPECT_EQ(h.grid->Selection(), (ui::TGridRect{0, 6, 4, 6}));
  EXPECT_EQ(clickRows, (std::vector<int>{2, 4, 6, 5, 6}));
}

// Rows 2..4 are copied as tab-separated cells, each row ended by CR LF, with the cell holding a
// tab quoted. Copying neither moves Row nor adds to the two OnClicks of the clicks.
TEST_F(GridInputTest, CtrlCCopiesTheSelectedRows) {
  h.grid->SetCells(1, 2, "ABC");
  h.grid->SetCells(4, 3, "1");
  h.grid->SetCells(0, 4, "x\ty");
  ClickRow(2);
  ClickRow(4, Shift);
  Key('c', Ctrl);
  EXPECT_EQ(h.backend.Clipboard(), "\tABC\t\t\t\r\n\t\t\t\t1\r\n\"x\ty\"\t\t\t\t\r\n");
  Key('C', Ctrl | Shift);
  EXPECT_EQ(h.backend.Clipboard(), "\tABC\t\t\t\r\n\t\t\t\t1\r\n\"x\ty\"\t\t\t\t\r\n");
  EXPECT_EQ(h.grid->Row(), 4);
  EXPECT_EQ(Clicks(), 2);
}

TEST_F(GridInputTest, PlainCAndSuperCtrlCDoNotCopy) {
  Key('c');
  EXPECT_EQ(h.backend.Clipboard(), "");
  Key('c', Ctrl | platform::mods::Super);
  EXPECT_EQ(h.backend.Clipboard(), "");
}

// Eight steps from row 1 reach row 9, which scrolls the view minimally by one row; stepping back
// to row 8 needs no scroll.
TEST_F(GridInputTest, WheelMovesRowEvenUnfocusedAndScrollsItIntoView) {
  h.backend.SetFocus(platform::kNoWindow);
  h.Pump();
  ASSERT_FALSE(h.grid->Focused());
  // Wheel events go to the window under the pointer, focused or not.
  const auto wheel = [&](int delta) {
    // Pushed straight at the form's window while nothing has the focus.
    h.backend.Push({.type = platform::EventType::Wheel,
                    .window = h.form->Handle(),
                    .x = ColX(1),
                    .y = RowY(4),
                    .wheel = delta});
    h.Pump();
  };
  for (int i = 0; i < 8; ++i) wheel(1);
  EXPECT_EQ(h.grid->Row(), 9);
  EXPECT_EQ(h.grid->TopOffset(), kRowHeight);
  wheel(-1);
  EXPECT_EQ(h.grid->Row(), 8);
  EXPECT_EQ(h.grid->TopOffset(), kRowHeight) << "row 8 is already in view";
  EXPECT_EQ(Clicks(), 0);
}

// Columns 1..3 fit at offset 0; reaching column 4 shifts the view by 99 px to show it whole, and a
// fifth step stays on column 4. Going back, columns 1..3 are whole within content x 99..500, so
// the shift stays until column 0 needs offset 0. Row and OnClick are untouched.
TEST_F(GridInputTest, CtrlWheelMovesTheColumnAndShiftsTheView) {
  const int expectedCol[] = {1, 2, 3, 4, 4};
  const int expectedOffset[] = {0, 0, 0, 99, 99};
  for (int i = 0; i < 5; ++i) {
    h.backend.Wheel(ColX(1), RowY(4), 1, Ctrl);
    h.Pump();
    EXPECT_EQ(h.grid->Col(), expectedCol[i]);
    EXPECT_EQ(h.grid->LeftOffset(), expectedOffset[i]);
  }
  for (int i = 0; i < 3; ++i) h.backend.Wheel(h.X(200), RowY(4), -1, Ctrl);
  h.Pump();
  EXPECT_EQ(h.grid->Col(), 1);
  EXPECT_EQ(h.grid->LeftOffset(), 99) << "columns 1 to 3 leave the shift";
  h.backend.Wheel(h.X(200), RowY(4), -1, Ctrl);
  h.backend.Wheel(h.X(200), RowY(4), -1, Ctrl);
  h.Pump();
  EXPECT_EQ(h.grid->Col(), 0);
  EXPECT_EQ(h.grid->LeftOffset(), 0);
  EXPECT_EQ(h.grid->Row(), 1);
  EXPECT_EQ(Clicks(), 0);
}

// Client x 400 is column 4's one visible pixel; the press selects column 4 and shifts the view to
// show it whole. With offset 99, client x 0 is content x 99, column 0's last pixel, and that press
// shifts the view back.
TEST_F(GridInputTest, PressOnColumn4sVisiblePixelShiftsTheView) {
  h.backend.Click(h.X(400), RowY(3));
  h.Pump();
  EXPECT_EQ(h.grid->Col(), 4);
  EXPECT_EQ(h.grid->LeftOffset(), 99);
  EXPECT_EQ(clickRows, std::vector<int>{3});
  h.backend.Click(h.X(0), RowY(5));  // column 0's one visible pixel column
  h.Pump();
  EXPECT_EQ(h.grid->Col(), 0);
  EXPECT_EQ(h.grid->LeftOffset(), 0);
}

// Left and Right move rows, and Home and End jump rows; the column from the click at x 250 stays
// 2.
TEST_F(GridInputTest, KeyboardNeverChangesTheColumn) {
  h.backend.Click(h.X(250), RowY(3));
  for (std::uint32_t key :
       {platform::keys::Left, platform::keys::Right, platform::keys::End, platform::keys::Home})
    h.backend.Key(key);
  h.Pump();
  EXPECT_EQ(h.grid->Col(), 2);
}

TEST_F(GridInputTest, PageDownRepeatedlyReachesTheLastRow) {
  // PageDown moves by 7 rows, one less than the 8 fully visible: 1 to 8, 8 to 15, then clamped to
  // 19. Row 15 ends at content y 352, so the offset becomes 352 - 198 = 154. The fourth press
  // changes nothing and raises no OnClick, hence 3.
  const int expectedRow[] = {8, 15, 19, 19};
  const int expectedOffset[] = {0, 15 * kRowHeight - 176, kMaxTopOffset, kMaxTopOffset};
  for (int i = 0; i < 4; ++i) {
    Key(platform::keys::PageDown);
    EXPECT_EQ(h.grid->Row(), expectedRow[i]);
    EXPECT_EQ(h.grid->TopOffset(), expectedOffset[i]);
  }
  EXPECT_EQ(Clicks(), 3);
}

TEST_F(GridInputTest, KeyboardScrollsMinimallyToShowTheRow) {
  KeyPresses(*this, Down, 8);
  EXPECT_EQ(h.grid->Row(), 9);
  EXPECT_EQ(h.grid->TopOffset(), kRowHeight);
  Key(platform::keys::End);
  EXPECT_EQ(h.grid->TopOffset(), kMaxTopOffset);
  // At offset 242 the data area starts at content y 264, the top of row 12, so going up to 12
  // needs no scroll; row 11 then needs 11 * 22 - 22 = 220.
  KeyPresses(*this, platform::keys::Up, 7);
  EXPECT_EQ(h.grid->Row(), 12);
  EXPECT_EQ(h.grid->TopOffset(), kMaxTopOffset);
  Key(platform::keys::Up);
  EXPECT_EQ(h.grid->TopOffset(), 10 * kRowHeight) << "row 11 at the top of the data area";
}

TEST_F(GridInputTest, ScrollBarArrowsAndTrackScrollTheView) {
  struct Step {
    int y;       // in the grid's outer coordinates, at x = 410
    int offset;  // TopOffset afterwards
  };
  // Track clicks page by 176, the data area's height, and the second one clamps to 242; with the
  // thumb then at the bottom, y 30 is above it.
  const Step steps[] = {
      {190, 22},                  // down arrow: one row
      {190, 44},                  //
      {10, 22},                   // up arrow
      {10, 0},                    //
      {10, 0},                    // nothing above the top
      {175, 176},                 // track below the thumb: the client height less the header row
      {175, kMaxTopOffset},       // clamped
      {30, kMaxTopOffset - 176},  // track above the thumb
  };
  for (const Step& s : steps) {
    h.backend.Click(h.grid->Left() + 410, h.grid->Top() + s.y);
    h.Pump();
    EXPECT_EQ(h.grid->TopOffset(), s.offset) << "click at y " << s.y;
  }
  EXPECT_EQ(h.grid->Row(), 1);
  EXPECT_EQ(Clicks(), 0);
}

// The view does not move during the drag. At the release, 40 px of motion become 40 * 242 / 91 =
// 106 after integer division; a drag far past the track clamps to 242.
TEST_F(GridInputTest, ThumbDragTakesEffectAtTheRelease) {
  const int x = h.grid->Left() + 410;
  h.backend.Press(x, h.grid->Top() + 40);
  h.backend.Move(x, h.grid->Top() + 80);
  h.Pump();
  EXPECT_EQ(h.grid->TopOffset(), 0);
  h.backend.Release(x, h.grid->Top() + 80);
  h.Pump();
  // 40 px of the thumb's 91 px of travel stand for 40 * 242 / 91 px of rows.
  EXPECT_EQ(h.grid->TopOffset(), 106);
  h.backend.Press(x, h.grid->Top() + 80);
  h.backend.Move(x, h.grid->Top() + 1000);
  h.backend.Release(x, h.grid->Top() + 1000);
  h.Pump();
  EXPECT_EQ(h.grid->TopOffset(), kMaxTopOffset);
  EXPECT_EQ(h.grid->Row(), 1);
  EXPECT_EQ(Clicks(), 0);
}

TEST_F(GridInputTest, ThumbClickedWithoutMovingLeavesTheViewAlone) {
  const int x = h.grid->Left() + 410;
  const int downArrow = h.grid->Top() + 190;
  for (int arrowClicks = 1; arrowClicks <= 10; ++arrowClicks) {
    h.backend.Click(x, downArrow);
    h.Pump();
    const int offset = h.grid->TopOffset();
    ASSERT_EQ(offset, 22 * arrowClicks);
    // The thumb's middle, wherever it is now.
    int thumbY = -1;
    // Scans the track from its top for the first ScrollThumb pixel; 10 px below it lies inside the
    // 73-px thumb.
    for (int y = h.grid->Top() + 19; y < downArrow - 17 && thumbY < 0; ++y)
      if (h.grid->HitTest(410, y - h.grid->Top()).kind == ui::TGridHit::Kind::ScrollThumb) thumbY = y + 10;
    ASSERT_GE(thumbY, 0);
    // A click without motion must not turn the thumb's pixel position back into a rounded,
    // different offset.
    h.backend.Click(x, thumbY);
    h.Pump();
    EXPECT_EQ(h.grid->TopOffset(), offset) << "after " << arrowClicks << " arrow clicks";
  }
}

TEST_F(GridInputTest, ClickOnAPartlyVisibleRowDoesNotScroll) {
  const int x = h.grid->Left() + 410;
  h.backend.Press(x, h.grid->Top() + 40);
  h.backend.Move(x, h.grid->Top() + 80);
  h.backend.Release(x, h.grid->Top() + 80);
  h.Pump();
  // At offset 106, row 13 covers client y 22 + 12 * 22 - 106 = 180 to 202, cut by the 198-px
  // client height.
  ASSERT_EQ(h.grid->TopOffset(), 106);
  h.backend.Click(ColX(1), h.Y(kClientHeight - 2));  // row 13, cut at the bottom
  h.Pump();
  EXPECT_EQ(h.grid->Row(), 13);
  EXPECT_EQ(h.grid->TopOffset(), 106);
  EXPECT_EQ(Clicks(), 1);
}

TEST_F(GridInputTest, ThrowingOnClickLeavesTheGridIdle) {
  // The exception leaves Pump, but Row 3 was set at the press before OnClick ran.
  h.grid->OnClick = [](ui::TObject*) { throw ui::Exception("boom"); };
  h.backend.Press(ColX(1), RowY(3));
  h.backend.Release(ColX(1), RowY(3));
  EXPECT_THROW(h.Pump(), ui::Exception);
  EXPECT_EQ(h.grid->Row(), 3);
  h.grid->OnClick = nullptr;
  // A stray motion straight to the grid: no drag may be left to follow it.
  h.grid->MouseMove({.x = 100, .y = h.grid->CellRect(0, 6).Top + 10});
  EXPECT_EQ(h.grid->Row(), 3);
  h.backend.Key(Down);
  h.Pump();
  EXPECT_EQ(h.grid->Row(), 4);
}

}  // namespace
