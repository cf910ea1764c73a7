// The error box as a screen reader meets it: an alert in the tree beside the main window, its
// text a label, its two buttons pressed by their actions, and the focus told as it moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/recorded_program.h"
#include "ui/exception.h"

namespace {

using platform::a11y::Bit;
using platform::a11y::Event;
using platform::a11y::EventKind;
using platform::a11y::kApplication;
using platform::a11y::kNoNode;
using platform::a11y::NodeId;
using platform::a11y::Role;
using platform::a11y::State;
using testing_support::ChildEv;
using testing_support::Kind;
using testing_support::RecordedProgram;
using testing_support::StateEv;
namespace keys = platform::keys;

// The real main form whose click raises, with a bridge that records what it is told. Each step
// runs when the program waits with the box open; the box closes once the steps are done.
class ErrorBoxAccessibility : public RecordedProgram {
 protected:
  // The grid's click handler always throws, so every row click raises and brings up the error box.
  // The idle hook pops a step before calling it, so a step that queues more steps or re-enters the
  // loop never finds itself still at the front.
  ErrorBoxAccessibility() {
    h.grid->OnClick = [](ui::TObject*) { throw ui::Exception("Row mark failed"); };
    h.backend->onIdle = [this] {
      // Idle turns with no box open consume nothing, so steps queued before a click wait until the
      // box that click raises is showing.
      if (!h.app->ErrorBox() || steps.empty()) return;
      std::function<void()> step = std::move(steps.front());
      steps.pop_front();
      step();
    };
  }

  // Steps run in the order queued, one per idle turn while a box is open.
  void Then(std::function<void()> step) { steps.push_back(std::move(step)); }
  // Opens the box with a click on grid row 3, then runs the steps.
  void OpenBox() { h.ClickRow(3); }

  // The box's nodes, read while it is open.
  struct Box {
    // The kNoNode defaults let a test check afterwards whether its step ran at all.
    NodeId alert = kNoNode, label = kNoNode, ok = kNoNode, abort = kNoNode;
  };
  // Nodes are read by position: the box is the application's second child, after the main frame at
  // index 0, and its children are label, OK and Abort in that order. The result is only meaningful
  // while a box is open.
  Box BoxNow() const {
    Box b;
    b.alert = tree->Child(kApplication, 1);
    b.label = tree->Child(b.alert, 0);
    b.ok = tree->Child(b.alert, 1);
    b.abort = tree->Child(b.alert, 2);
    return b;
  }
  // A focus move is heard as two events, the old node losing Focused before the new one gains it.
  std::vector<Event> Focused(NodeId from, NodeId to) const {
    return {StateEv(from, State::Focused, false), StateEv(to, State::Focused, true)};
  }

  // Pending steps, front first.
  std::deque<std::function<void()>> steps;
};

// Every check runs inside one step while the box is open; an ASSERT there leaves only the step,
// and the checks after OpenBox run once the box has closed.
TEST_F(ErrorBoxAccessibility, TheBoxIsAnAlertBesideTheMainWindowWithItsTextAndTwoButtons) {
  Box b;
  Then([&] {
    b = BoxNow();
    ASSERT_EQ(tree->ChildCount(kApplication), 2);
    EXPECT_EQ(tree->Child(kApplication, 0), frame);
    EXPECT_EQ(tree->RoleOf(b.alert), Role::Alert);
    EXPECT_EQ(tree->Name(b.alert), "rowmark");
    EXPECT_EQ(tree->IndexInParent(b.alert), 1);
    EXPECT_EQ(tree->Parent(b.alert), kApplication);
    // The thrown message gains a full stop and the two-button instructions, and this one string is
    // the alert's description and the label's name and text alike.
    const std::string text =
        "Row mark failed.\n\nPress OK to ignore and risk data corruption.\nPress Abort to kill the program.";
    EXPECT_EQ(tree->Description(b.alert), text);
    const auto alert = tree->StatesOf(b.alert);
    for (State s : {State::Active, State::Showing, State::Visible, State::Modal, State::Enabled})
      EXPECT_TRUE(alert & Bit(s)) << static_cast<int>(s);
    EXPECT_FALSE(alert & Bit(State::Resizable));
    // The modal box takes Active from the main frame.
    EXPECT_FALSE(tree->StatesOf(frame) & Bit(State::Active));

    ASSERT_EQ(tree->ChildCount(b.alert), 3);
    EXPECT_EQ(tree->RoleOf(b.label), Role::Label);
    EXPECT_EQ(tree->Name(b.label), text);
    EXPECT_TRUE(tree->HasText(b.label));
    EXPECT_EQ(tree->Text(b.label), text);
    EXPECT_EQ(tree->RoleOf(b.ok), Role::PushButton);
    EXPECT_EQ(tree->Name(b.ok), "OK");
    EXPECT_EQ(tree->Text(b.ok), "OK");
    EXPECT_EQ(tree->RoleOf(b.abort), Role::PushButton);
    EXPECT_EQ(tree->Name(b.abort), "Abort");
    for (NodeId child : {b.label, b.ok, b.abort}) EXPECT_EQ(tree->Parent(child), b.alert);
    EXPECT_EQ(tree->IndexInParent(b.abort), 2);

    // OK carries an Alt+o binding for its single click action, while Abort's binding is empty.
    ASSERT_EQ(tree->Actions(b.ok).size(), 1u);
    EXPECT_EQ(tree->Actions(b.ok)[0].name, "click");
    EXPECT_EQ(tree->Actions(b.ok)[0].keyBinding, "<Alt>o");
    ASSERT_EQ(tree->Actions(b.abort).size(), 1u);
    EXPECT_EQ(tree->Actions(b.abort)[0].keyBinding, "");
    // OK is the default button, so it holds the focus when the box opens; Abort can take the focus
    // but does not start with it.
    EXPECT_TRUE(tree->StatesOf(b.ok) & Bit(State::Focused));
    EXPECT_FALSE(tree->StatesOf(b.abort) & Bit(State::Focused));
    EXPECT_TRUE(tree->StatesOf(b.abort) & Bit(State::Focusable));

    // On screen: the buttons and the text inside the box, each character inside its own.
    const gfx::Rect box = tree->Extents(b.alert);
    const gfx::Rect ok = tree->Extents(b.ok);
    EXPECT_EQ(box.Intersect(ok), ok);
    EXPECT_EQ(box.Intersect(tree->Extents(b.label)), tree->Extents(b.label));
    // "OK" has two characters, so index 2 is past the end and gives an empty rect.
    const gfx::Rect o = tree->CharacterExtents(b.ok, 0), k = tree->CharacterExtents(b.ok, 1);
    EXPECT_EQ(ok.Intersect(o), o);
    EXPECT_EQ(o.Right, k.Left);
    EXPECT_EQ(o.Top, k.Top);
    EXPECT_EQ(tree->CharacterExtents(b.ok, 2), gfx::Rect{});
    // The label's second line, blank, starts below the first.
    const gfx::Rect first = tree->CharacterExtents(b.label, 0);
    // "Row mark failed." fills indices 0 to 15 and the two newlines sit at 16 and 17, so index 18
    // is the 'P' that begins the third line.
    const gfx::Rect third = tree->CharacterExtents(b.label, 18);
    EXPECT_EQ(third.Left, first.Left);
    EXPECT_GT(third.Top, first.Top);
  });
  // The click raises, the steps run from the box's wait, and OpenBox returns only after the box
  // has closed.
  OpenBox();
  // A set alert proves the step ran while the box was open.
  EXPECT_NE(b.alert, kNoNode);
  // Gone with the box.
  EXPECT_FALSE(tree->Exists(b.ok));
  EXPECT_EQ(tree->ChildCount(kApplication), 1);
}

// Take returns the events recorded since the previous Take, so atOpen holds everything from the
// click up to the open box.
TEST_F(ErrorBoxAccessibility,
       OpeningIsHeardAsANewWindowThenTheMainWindowLeftThenTheAlertActivatedThenItsDefaultButtonFocused) {
  std::vector<Event> atOpen;
  Box b;
  Then([&] {
    atOpen = Take();
    b = BoxNow();
  });
  OpenBox();
  // The press moved the focus to row 3 before the release raised.
  EXPECT_EQ(atOpen, (std::vector<Event>{
                        StateEv(Cell(0, 1), State::Focused, false), StateEv(Cell(1, 3), State::Focused, true),
                        Kind(EventKind::ActiveDescendantChanged, table, Cell(1, 3)),
                        ChildEv(EventKind::ChildAdded, kApplication, b.alert, 1),
                        Kind(EventKind::WindowCreated, b.alert), StateEv(Cell(1, 3), State::Focused, false),
                        StateEv(table, State::Focused, false), StateEv(frame, State::Active, false),
                        Kind(EventKind::WindowDeactivated, frame), StateEv(b.alert, State::Active, true),
                        Kind(EventKind::WindowActivated, b.alert), StateEv(b.ok, State::Focused, true)}));
}

// The first step drains the opening events and presses Tab. Each later step stores what the
// previous key produced and then presses its own key, so heard[i] belongs to the key pressed
// before the i-th later step, and Escape's events are never collected.
TEST_F(ErrorBoxAccessibility, TabShiftTabAndArrowsMoveTheFocusBetweenTheButtonsAndAreHeard) {
  Box b;
  std::vector<std::vector<Event>> heard;
  Then([&] {
    b = BoxNow();
    Take();
    h.backend->Key(keys::Tab);
  });
  for (std::uint32_t key : {keys::ISOLeftTab, keys::Right, keys::Left, keys::Escape})
    Then([&, key] {
      heard.push_back(Take());
      h.backend->Key(key);
    });
  OpenBox();
  ASSERT_EQ(heard.size(), 4u);
  EXPECT_EQ(heard[0], Focused(b.ok, b.abort));
  EXPECT_EQ(heard[1], Focused(b.abort, b.ok));
  EXPECT_EQ(heard[2], Focused(b.ok, b.abort));
  EXPECT_EQ(heard[3], Focused(b.abort, b.ok));
}

// Action 0 is OK's only action, so index 1 is refused.
TEST_F(ErrorBoxAccessibility, OksActionContinuesAndTheMainWindowAndItsCurrentCellAreToldAgain) {
  Box b;
  Then([&] {
    b = BoxNow();
    Take();
    ASSERT_TRUE(tree->DoAction(b.ok, 0));
    EXPECT_FALSE(tree->DoAction(b.ok, 1));
  });
  OpenBox();
  EXPECT_EQ(h.app->ErrorBox(), nullptr);
  // OK lets the program go on: the box has gone and the program has not ended.
  EXPECT_FALSE(h.app->Terminated());
  // The close is heard as the box losing focus and being removed, deactivated and destroyed, then
  // the main frame activated and the table and its current cell, still row 3, focused again.
  EXPECT_EQ(Take(), (std::vector<Event>{
                        StateEv(b.ok, State::Focused, false),
                        ChildEv(EventKind::ChildRemoved, kApplication, b.alert, 1),
                        StateEv(b.alert, State::Active, false), Kind(EventKind::WindowDeactivated, b.alert),
                        Kind(EventKind::WindowDestroyed, b.alert), StateEv(frame, State::Active, true),
                        Kind(EventKind::WindowActivated, frame), StateEv(table, State::Focused, true),
                        StateEv(Cell(1, 3), State::Focused, true),
                        Kind(EventKind::ActiveDescendantChanged, table, Cell(1, 3))}));
}

// Nothing is recorded while listening is off, so the open box leaves whileOpen empty. Turning
// listening on inside the first step makes the Tab that follows the first thing heard.
TEST_F(ErrorBoxAccessibility, NothingIsToldWhileNoClientListensAndOneComingWhileItIsOpenHearsItGo) {
  listening = false;
  Box b;
  std::vector<Event> whileOpen, onTab;
  Then([&] {
    b = BoxNow();
    whileOpen = Take();
    listening = true;
    h.backend->Key(keys::Tab);
  });
  Then([&] {
    onTab = Take();
    h.backend->Key(keys::Escape);
  });
  OpenBox();
  EXPECT_EQ(whileOpen, std::vector<Event>{});
  EXPECT_EQ(onTab, Focused(b.ok, b.abort));
  // Only the first five close events are compared; the ASSERT keeps the slice within range. The
  // first of them is Abort losing focus, because Tab left the focus on Abort.
  const std::vector<Event> atClose = Take();
  ASSERT_GE(atClose.size(), 5u);
  EXPECT_EQ(
      std::vector<Event>(atClose.begin(), atClose.begin() + 5),
      (std::vector<Event>{StateEv(b.abort, State::Focused, false),
                          ChildEv(EventKind::ChildRemoved, kApplication, b.alert, 1),
                          StateEv(b.alert, State::Active, false), Kind(EventKind::WindowDeactivated, b.alert),
                          Kind(EventKind::WindowDestroyed, b.alert)}));
}

// Return closes each box without ending the program, as the last test also checks, so two boxes
// can open in turn.
TEST_F(ErrorBoxAccessibility, EachBoxIsANewWindowAtTheSameIndexAndTheLastOnesNodesAreGone) {
  Box first, second;
  std::vector<Event> atSecond;
  Then([&] {
    first = BoxNow();
    h.backend->Key(keys::Return);
  });
  OpenBox();
  // This drains the first box's whole life, so atSecond holds only the second click and the
  // opening of the second box.
  Take();
  // The queue is empty after the first OpenBox, so this step belongs to the second box.
  Then([&] {
    second = BoxNow();
    atSecond = Take();
    h.backend->Key(keys::Return);
  });
  OpenBox();
  EXPECT_NE(second.alert, first.alert);
  for (NodeId gone : {first.alert, first.label, first.ok, first.abort, second.alert, second.ok})
    EXPECT_FALSE(tree->Exists(gone)) << gone;
  // A count of exactly one shows the second box is announced once, at index 1 again, as the only
  // box.
  EXPECT_EQ(std::count(atSecond.begin(), atSecond.end(),
                       ChildEv(EventKind::ChildAdded, kApplication, second.alert, 1)),
            1);
  EXPECT_EQ(std::count(atSecond.begin(), atSecond.end(), Kind(EventKind::WindowCreated, second.alert)), 1);
  EXPECT_EQ(tree->ChildCount(kApplication), 1);
  EXPECT_EQ(tree->Child(kApplication, 0), frame);
}

TEST_F(ErrorBoxAccessibility, AbortsActionEndsTheProgram) {
  // Action 0 is Abort's only action.
  Then([&] { ASSERT_TRUE(tree->DoAction(BoxNow().abort, 0)); });
  OpenBox();
  EXPECT_TRUE(h.app->Terminated());
}

// The queued click action on row 7 runs on this loop turn, but the modal box blocks it: the
// current row stays 3 and row 7's mark cell stays empty.
TEST_F(ErrorBoxAccessibility, WhileTheBoxIsOpenTheMainWindowsActionsDoNothing) {
  Then([&] {
    ASSERT_TRUE(tree->DoAction(Cell(1, 7), 0));
    h.backend->Loop().RunOnce(false);
    EXPECT_EQ(h.grid->Row(), 3);
    EXPECT_EQ(h.grid->Cells(4, 7), "");
    h.backend->Key(keys::Return);
  });
  OpenBox();
  EXPECT_EQ(h.app->ErrorBox(), nullptr);
  EXPECT_FALSE(h.app->Terminated());
}

}  // namespace
