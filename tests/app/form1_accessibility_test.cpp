/*
 * These tests check what the running program tells assistive technology about its main form: a
 * tree with the application, the frame and a table of five header cells and 19 rows of five cells,
 * each node's states, screen extents and character positions, and the events heard as keys,
 * clicks, the wheel, window focus and the program's own writes change the focus and the row marks.
 * A row counts as marked when its column-4 cell holds text, and every cell of that row then shows
 * Selected. The fixture tests drain the recorded events with Take and compare them with runs built
 * by Marked, FocusMoved and Join. One standalone test checks that the bridge waits out its delay.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <vector>

#include "support/recorded_program.h"

namespace {

using platform::a11y::Bit;
using platform::a11y::Event;
using platform::a11y::EventKind;
using platform::a11y::NodeId;
using platform::a11y::Role;
using platform::a11y::State;
using testing_support::AppHarness;
using testing_support::Kind;
using testing_support::RecordedProgram;
using testing_support::RecordingBridge;
using testing_support::StateEv;
namespace keys = platform::keys;

// The real program with a bridge that records what it is told.
class Form1Accessibility : public RecordedProgram {
 protected:
  // The bridge is built at the program's first loop turn, so by the time the fixture is set up the
  // tree must already exist.
  void SetUp() override { ASSERT_NE(tree, nullptr) << "no bridge at the first loop turn"; }

  // The events a mark flip on grid row r causes.
  std::vector<Event> Marked(int aRow, bool on) const {
    // For row 3 turned on, this gives Selected on cells (0,3) to (4,3), then SelectionChanged on
    // the table, then NameChanged on (4,3), because the mark is text written into column 4.
    std::vector<Event> out;
    for (int c = 0; c < 5; ++c) out.push_back(StateEv(Cell(c, aRow), State::Selected, on));
    out.push_back(Kind(EventKind::SelectionChanged, table));
    out.push_back(Kind(EventKind::NameChanged, Cell(4, aRow)));
    return out;
  }
  // Both cells sit in the same column, column 0 unless one is given.
  std::vector<Event> FocusMoved(int fromRow, int toRow, int aCol = 0) const {
    return {StateEv(Cell(aCol, fromRow), State::Focused, false),
            StateEv(Cell(aCol, toRow), State::Focused, true),
            Kind(EventKind::ActiveDescendantChanged, table, Cell(aCol, toRow))};
  }
  // a is taken by value, so appending to it never touches the caller's vector.
  static std::vector<Event> Join(std::vector<Event> a, const std::vector<Event>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

// A count of 1 means the bridge was made only after one frame had been presented, and nothing was
// recorded before any input arrived.
TEST_F(Form1Accessibility, TheBridgeIsMadeOnlyAfterTheFirstFrame) {
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(presentsWhenMade, 1);
  EXPECT_TRUE(Take().empty());
}

// With a one-hour delay the factory never runs, even after a loop turn and a click, so no bridge
// exists and Accessibility stays null.
TEST(Form1AccessibilityDelay, TheBridgeWaitsOutItsDelayAfterTheFirstFrame) {
  AppHarness h(false);
  bool made = false;
  std::vector<Event> events;
  bool listening = true;
  h.app->SetAccessibilityDelay(std::chrono::hours{1});
  h.app->EnableAccessibility(
      [&](platform::EventLoop&, platform::a11y::Tree&) {
        made = true;
        return std::make_unique<RecordingBridge>(events, &listening);
      },
      "1.0.0");
  h.Start();
  h.backend->Loop().RunOnce(false);
  h.ClickRow(3);
  EXPECT_FALSE(made);
  EXPECT_EQ(h.app->Accessibility(), nullptr);
}

// The 100 children are 5 headers plus 19 rows of 5 cells. Child i sits at row i/5 - 1 and column
// i%5, so child 7 is at row 0, column 2, and headers are row -1. Table row r is grid row r + 1, so
// row 19 and column 5 fall outside.
TEST_F(Form1Accessibility, ShowsApplicationFrameAndATableOfNineteenRowsUnderFiveHeaders) {
  EXPECT_EQ(tree->RoleOf(platform::a11y::kApplication), Role::Application);
  EXPECT_EQ(tree->Name(platform::a11y::kApplication), "rowmark");
  ASSERT_EQ(tree->ChildCount(platform::a11y::kApplication), 1);
  EXPECT_EQ(tree->Child(platform::a11y::kApplication, 0), frame);
  EXPECT_EQ(tree->RoleOf(frame), Role::Frame);
  EXPECT_EQ(tree->Name(frame), "Form1");
  EXPECT_EQ(tree->Child(frame, 0), table);
  EXPECT_EQ(tree->RoleOf(table), Role::Table);
  EXPECT_EQ(tree->RowCount(table), 19);
  EXPECT_EQ(tree->ColumnCount(table), 5);
  ASSERT_EQ(tree->ChildCount(table), 100);
  for (int i = 0; i < 100; ++i) {
    const NodeId child = tree->Child(table, i);
    EXPECT_EQ(tree->Parent(child), table);
    EXPECT_EQ(tree->IndexInParent(child), i);
    const auto spot = tree->SpotOf(child);
    EXPECT_EQ(spot.row, i / 5 - 1);
    EXPECT_EQ(spot.col, i % 5);
    EXPECT_EQ(tree->CellAt(table, spot.row, spot.col), child);
    EXPECT_EQ(tree->RoleOf(child), i < 5 ? Role::ColumnHeader : Role::TableCell);
    // Headers have no action; every data cell has exactly one.
    EXPECT_EQ(tree->Actions(child).size(), i < 5 ? 0u : 1u);
  }
  EXPECT_EQ(tree->Name(Cell(1, 1)), "ABC");
  EXPECT_EQ(tree->Name(tree->CellAt(table, -1, 1)), "");
  EXPECT_EQ(tree->CellAt(table, 19, 0), platform::a11y::kNoNode);
  EXPECT_EQ(tree->CellAt(table, 0, 5), platform::a11y::kNoNode);
  EXPECT_EQ(tree->Child(table, 100), platform::a11y::kNoNode);
}

TEST_F(Form1Accessibility, StatesAreWhatTheWindowAndGridShow) {
  const auto frameStates = tree->StatesOf(frame);
  for (State s : {State::Active, State::Showing, State::Visible, State::Enabled})
    EXPECT_TRUE(frameStates & Bit(s)) << static_cast<int>(s);
  const auto tableStates = tree->StatesOf(table);
  for (State s : {State::Focusable, State::Focused, State::ManagesDescendants, State::Showing})
    EXPECT_TRUE(tableStates & Bit(s)) << static_cast<int>(s);
  EXPECT_TRUE(tree->StatesOf(Cell(0, 1)) & Bit(State::Focused));
  EXPECT_FALSE(tree->StatesOf(Cell(1, 1)) & Bit(State::Focused));
  EXPECT_FALSE(tree->StatesOf(Cell(0, 2)) & Bit(State::Selected));

  // With no window focused, the frame loses Active and the table and its current cell lose
  // Focused.
  h.backend->SetFocus(platform::kNoWindow);
  h.Pump();
  EXPECT_FALSE(tree->StatesOf(frame) & Bit(State::Active));
  EXPECT_FALSE(tree->StatesOf(table) & Bit(State::Focused));
  EXPECT_FALSE(tree->StatesOf(Cell(0, 1)) & Bit(State::Focused));
}

TEST_F(Form1Accessibility, ExtentsAreOnTheScreenAndFollowTheWindowAndTheScroll) {
  // Client area at (391, 216), grid at (56, 32) in it, a 2-pixel edge, 22-pixel rows.
  EXPECT_EQ(tree->Extents(frame), (gfx::Rect{391, 216, 912, 559}));
  // The table is the client origin plus the grid offset: 391 + 56 = 447 and 216 + 32 = 248.
  EXPECT_EQ(tree->Extents(table), (gfx::Rect{447, 248, 869, 450}));
  // Cell (1,1) lies past the 2-pixel edge, the 22-pixel header row and a 100-pixel first column:
  // left 447 + 2 + 100 = 549, top 248 + 2 + 22 = 272.
  EXPECT_EQ(tree->Extents(Cell(1, 1)), (gfx::Rect{549, 272, 649, 294}));
  h.backend->MoveWindow(h.Window(), 10, 20);
  // With the client at (10, 20): 10 + 56 + 2 + 100 = 168 and 20 + 32 + 2 + 22 = 76.
  EXPECT_EQ(tree->Extents(Cell(1, 1)), (gfx::Rect{168, 76, 268, 98}));
  EXPECT_TRUE(tree->StatesOf(Cell(1, 1)) & Bit(State::Showing));
  EXPECT_FALSE(tree->StatesOf(Cell(0, 19)) & Bit(State::Showing));
  h.Key(keys::End);
  const gfx::Rect last = tree->Extents(Cell(0, 19));
  // After End, the last row ends 198 pixels (nine 22-pixel rows) below the grid's edge.
  EXPECT_EQ(last.Bottom, 20 + 32 + 2 + 198);
  EXPECT_TRUE(tree->StatesOf(Cell(0, 19)) & Bit(State::Showing));
  EXPECT_FALSE(tree->StatesOf(Cell(0, 1)) & Bit(State::Showing));
  // The header cell keeps Showing after the grid scrolls.
  EXPECT_TRUE(tree->StatesOf(tree->CellAt(table, -1, 0)) & Bit(State::Showing));
}

TEST_F(Form1Accessibility, DownMarksTheNewRowThenMovesTheFocus) {
  h.Key(keys::Down);
  // Down marks the new row first and only then moves the focus.
  EXPECT_EQ(Take(), Join(Marked(2, true), FocusMoved(1, 2)));
  EXPECT_TRUE(tree->StatesOf(Cell(3, 2)) & Bit(State::Selected));
  EXPECT_EQ(tree->Name(Cell(4, 2)), "1");
  // Grid row 2 is table row 1.
  EXPECT_EQ(tree->SelectedRows(table), std::vector<int>{1});
  h.Key(keys::Up);
  EXPECT_EQ(Take(), Join(Marked(1, true), FocusMoved(2, 1)));
  // Row 1 is the top data row, so a second Up changes nothing and is not heard.
  h.Key(keys::Up);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(tree->SelectedRows(table), (std::vector<int>{0, 1}));
}

TEST_F(Form1Accessibility, EndAndHomeJumpWithTheirMarks) {
  h.Key(keys::End);
  EXPECT_EQ(Take(), Join(Marked(19, true), FocusMoved(1, 19)));
  h.Key(keys::Home);
  EXPECT_EQ(Take(), Join(Marked(1, true), FocusMoved(19, 1)));
}

// A press moves the focus on its own; the release adds the mark.
TEST_F(Form1Accessibility, AClickMovesTheFocusAtThePressAndMarksAtTheRelease) {
  h.backend->Press(h.X(150), h.RowY(3));
  h.Pump();
  EXPECT_EQ(Take(), (std::vector<Event>{StateEv(Cell(0, 1), State::Focused, false),
                                        StateEv(Cell(1, 3), State::Focused, true),
                                        Kind(EventKind::ActiveDescendantChanged, table, Cell(1, 3))}));
  h.backend->Release(h.X(150), h.RowY(3));
  h.Pump();
  EXPECT_EQ(Take(), Marked(3, true));
  // Again on the current row: the focus stays, and the unmarking is still told.
  h.ClickRow(3);
  EXPECT_EQ(Take(), Marked(3, false));
  EXPECT_TRUE(tree->SelectedRows(table).empty());
}

// The rect {4,3,4,3} picks out row 3's mark cell, so markCell gets one Text change per click: one
// for the mark and one for the unmark.
TEST_F(Form1Accessibility, TheProgramsOwnOnChangeHearsEachCellWriteOnceBesideThePeer) {
  std::vector<ui::TGridChange> markCell;
  h.grid->OnChange = [&](ui::TGridChange change, const ui::TGridRect& cells) {
    if (cells == ui::TGridRect{4, 3, 4, 3}) markCell.push_back(change);
  };
  h.ClickRow(3);
  h.ClickRow(3);
  EXPECT_EQ(markCell, (std::vector<ui::TGridChange>{ui::TGridChange::Text, ui::TGridChange::Text}));
  const std::vector<Event> heard = Take();
  const std::vector<Event> unmarked = Marked(3, false);
  ASSERT_GE(heard.size(), unmarked.size());
  // Only the tail of what was heard is compared, since the first click's events come before it.
  EXPECT_EQ(std::vector<Event>(heard.end() - unmarked.size(), heard.end()), unmarked)
      << "the peer is still told with the program's OnChange set";
}

TEST_F(Form1Accessibility, WheelMovesTheFocusWithoutMarks) {
  // One wheel step up the grid moves the focus from row 1 to row 2.
  h.backend->Wheel(h.X(150), h.RowY(2), +1);
  h.Pump();
  EXPECT_EQ(Take(), FocusMoved(1, 2));
}

TEST_F(Form1Accessibility, ARangeSelectionIsNotAMark) {
  h.ClickRow(2);
  Take();
  h.ClickRow(6, 150, platform::mods::Shift);
  // A shift-click at x 150 lands in column 1, so the focus moves there first, then only row 6 gets
  // a mark; rows 3 to 5 stay unmarked. Table rows 1 and 5 are grid rows 2 and 6.
  EXPECT_EQ(Take(), Join(FocusMoved(2, 6, 1), Marked(6, true)));
  EXPECT_EQ(tree->SelectedRows(table), (std::vector<int>{1, 5}));
  EXPECT_FALSE(tree->StatesOf(Cell(0, 4)) & Bit(State::Selected));
}

TEST_F(Form1Accessibility, WindowFocusOutAndInAreToldWithTheCurrentCell) {
  h.Key(keys::Down);
  Take();
  h.backend->SetFocus(platform::kNoWindow);
  h.Pump();
  // Focus out is told from the inside out: cell, table, frame, then the window's deactivation.
  // Focus in is told in the reverse order and ends with the current cell as the active descendant.
  EXPECT_EQ(Take(), (std::vector<Event>{
                        StateEv(Cell(0, 2), State::Focused, false), StateEv(table, State::Focused, false),
                        StateEv(frame, State::Active, false), Kind(EventKind::WindowDeactivated, frame)}));
  h.backend->SetFocus(h.Window());
  h.Pump();
  EXPECT_EQ(Take(), (std::vector<Event>{
                        StateEv(frame, State::Active, true), Kind(EventKind::WindowActivated, frame),
                        StateEv(table, State::Focused, true), StateEv(Cell(0, 2), State::Focused, true),
                        Kind(EventKind::ActiveDescendantChanged, table, Cell(0, 2))}));
}

TEST_F(Form1Accessibility, AClientArrivingNowIsToldOfTheActiveWindowAndTheFocusedCell) {
  h.Key(keys::Down);
  // Announcement is what a newly arriving client would be told: the active window and the focused
  // cell, now row 2 after Down.
  EXPECT_EQ(
      tree->Announcement(),
      (std::vector<Event>{StateEv(frame, State::Active, true), Kind(EventKind::WindowActivated, frame),
                          StateEv(table, State::Focused, true), StateEv(Cell(0, 2), State::Focused, true),
                          Kind(EventKind::ActiveDescendantChanged, table, Cell(0, 2))}));
  h.backend->SetFocus(platform::kNoWindow);
  h.Pump();
  // With no window focused there is nothing to announce.
  EXPECT_TRUE(tree->Announcement().empty());
}

TEST_F(Form1Accessibility, ClientsWhoComeLaterHearOnlyWhatChangesFromThenOn) {
  // While no one listens, the Down and the click on row 5 are not recorded; after listening
  // resumes, only the next change is heard. The click leaves the focus in column 1, so the next
  // Down moves it there.
  listening = false;
  h.Key(keys::Down);
  h.ClickRow(5);
  EXPECT_TRUE(Take().empty());
  listening = true;
  h.Key(keys::Down);
  EXPECT_EQ(Take(), Join(Marked(6, true), FocusMoved(5, 6, 1)));
}

TEST_F(Form1Accessibility, ACellTextWrittenByTheProgramIsANameChange) {
  h.grid->SetCells(2, 5, "x");
  // Writing the same text again changes nothing, so it is heard only once.
  h.grid->SetCells(2, 5, "x");
  EXPECT_EQ(tree->TakeEvents(), (std::vector<Event>{Kind(EventKind::NameChanged, Cell(2, 5))}));
  EXPECT_EQ(tree->Name(Cell(2, 5)), "x");
}

TEST_F(Form1Accessibility, AHighlightIsToldWhateverCausedItInViewOrNot) {
  // A mark the program writes itself, on a row out of view.
  h.grid->SetCells(4, 17, "1");
  // A mark written straight into column 4 of row 17, out of view, is heard just like one made by a
  // key.
  EXPECT_EQ(tree->TakeEvents(), Marked(17, true));
  // A drawing that highlights a row for a reason of its own, once the row is repainted.
  bool lit = false;
  // The new handler calls the original drawing first, then fills row 6's non-fixed cells with the
  // highlight colour while lit is set.
  const ui::TDrawCellEvent original = h.grid->OnDrawCell;
  h.grid->OnDrawCell = [&](ui::TObject* sender, int aCol, int aRow, ui::TRect aRect,
                           ui::TGridDrawState aState) {
    original(sender, aCol, aRow, aRect, aState);
    if (lit && aRow == 6 && !(aState & ui::gdFixed)) {
      h.grid->Canvas()->Brush.Color = gfx::clHighlight;
      h.grid->Canvas()->FillRect(aRect);
    }
  };
  lit = true;
  // Setting lit alone draws nothing, so nothing is heard until the row is repainted.
  EXPECT_TRUE(tree->TakeEvents().empty());
  h.grid->InvalidateRow(6);
  std::vector<Event> lit6 = Marked(6, true);
  lit6.pop_back();  // no text changed
  EXPECT_EQ(tree->TakeEvents(), lit6);
  // Table rows 5 and 16 are grid rows 6 and 17.
  EXPECT_EQ(tree->SelectedRows(table), (std::vector<int>{5, 16}));
  EXPECT_TRUE(tree->StatesOf(Cell(2, 6)) & Bit(State::Selected));
}

TEST_F(Form1Accessibility, CellsCarryTheirTextWithEachCharacterWhereItIsDrawn) {
  const NodeId abc = Cell(1, 1);
  ASSERT_TRUE(tree->HasText(abc));
  EXPECT_EQ(tree->Text(abc), "ABC");
  EXPECT_TRUE(tree->HasText(tree->CellAt(table, -1, 0)));
  const gfx::Rect cell = tree->Extents(abc);
  const gfx::Rect a = tree->CharacterExtents(abc, 0), b = tree->CharacterExtents(abc, 1);
  // The drawing puts the text at the cell's left edge, centred in its height.
  EXPECT_EQ(a.Left, cell.Left);
  EXPECT_EQ(a.Right, b.Left);
  // With 22-pixel rows and a glyph h pixels high, the glyph's top is (22 - h)/2 below the cell's
  // top.
  EXPECT_EQ(a.Top - cell.Top, (cell.Height() - a.Height()) / 2);
  EXPECT_GT(a.Width(), 0);
  // "ABC" has indices 0 to 2, so 3 and -1 give an empty rect.
  EXPECT_EQ(tree->CharacterExtents(abc, 3), gfx::Rect{});
  EXPECT_EQ(tree->CharacterExtents(abc, -1), gfx::Rect{});
}

TEST_F(Form1Accessibility, TheClickActionDoesWhatAUserClickDoes) {
  const NodeId target = Cell(2, 7);
  ASSERT_EQ(tree->Actions(target).size(), 1u);
  EXPECT_EQ(tree->Actions(target)[0].name, "click");
  // Index 1 is out of range, and headers have no action at all.
  EXPECT_FALSE(tree->DoAction(target, 1));
  EXPECT_FALSE(tree->DoAction(tree->CellAt(table, -1, 2), 0));
  ASSERT_TRUE(tree->DoAction(target, 0));
  // Nothing happens until the loop runs it.
  EXPECT_EQ(h.grid->Row(), 1);
  h.backend->Loop().RunOnce(false);
  EXPECT_EQ(h.grid->Row(), 7);
  EXPECT_EQ(h.grid->Col(), 2);
  EXPECT_EQ(h.grid->Cells(4, 7), "1");
  // Unlike a mouse click, the action's events put the mark first and the focus move after it.
  EXPECT_EQ(Take(), Join(Marked(7, true),
                         {StateEv(Cell(0, 1), State::Focused, false), StateEv(target, State::Focused, true),
                          Kind(EventKind::ActiveDescendantChanged, table, target)}));
  // Painted at once, without waiting for other input.
  EXPECT_FALSE(h.form->PaintPending());
  // The same action on the now-marked row removes its mark.
  ASSERT_TRUE(tree->DoAction(target, 0));
  h.backend->Loop().RunOnce(false);
  EXPECT_EQ(h.grid->Cells(4, 7), "");
  EXPECT_EQ(Take(), Marked(7, false));
}

}  // namespace
