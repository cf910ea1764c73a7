// A long random mix of input through the real dispatch of the main window and its own handlers: the
// grid must stay consistent after every event and never fault (this test earns its keep under ASan).
#include <gtest/gtest.h>

#include <random>

#include "support/grid_harness.h"
#include "support/storm_input.h"

namespace {

using testing_support::GridHarness;

void ExpectConsistent(const GridHarness& h) {
  const ui::TStringGrid& g = *h.grid;
  ASSERT_GE(g.Row(), 1);
  ASSERT_LE(g.Row(), 19);
  ASSERT_GE(g.Col(), 0);
  ASSERT_LE(g.Col(), 4);
  ASSERT_GE(g.TopOffset(), 0);
  ASSERT_LE(g.TopOffset(), 242);
  ASSERT_GE(g.LeftOffset(), 0);
  ASSERT_LE(g.LeftOffset(), 99);
  const ui::TGridRect sel = g.Selection();
  ASSERT_LE(sel.Top, g.Row());
  ASSERT_GE(sel.Bottom, g.Row());
  ASSERT_GE(sel.Top, 1);
  ASSERT_LE(sel.Bottom, 19);
  ASSERT_TRUE(sel.Top == g.Row() || sel.Bottom == g.Row()) << "the current row is an end of the range";
  for (int r = 0; r < 20; ++r) {
    const std::string& mark = g.Cells(4, r);
    ASSERT_TRUE(mark.empty() || mark == "1") << "row " << r;
  }
  ASSERT_TRUE(g.Cells(4, 0).empty()) << "the header is never marked";
}

TEST(GridStormTest, RandomInputKeepsTheGridConsistent) {
  GridHarness h;
  ui::TStringGrid* grid = h.grid;
  h.Show();

  std::mt19937 rng(20240611);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const auto& keys = testing_support::kStormKeys;
  const auto& buttons = testing_support::kStormButtons;
  // Pointer events go to the window whether it has the focus or not, as X delivers them; keys
  // reach it only while it has the focus.
  const platform::WindowId window = h.form->Handle();
  std::uint32_t clock = h.backend.Now();  // often only a few ms apart, so double clicks happen
  const auto pointer = [&](platform::EventType type, int x, int y, int button, int wheel,
                           std::uint32_t shift) {
    h.backend.Push({.type = type,
                    .window = window,
                    .time = clock,
                    .x = x,
                    .y = y,
                    .button = button,
                    .wheel = wheel,
                    .shift = shift});
  };
  int clicks = 0;
  ASSERT_TRUE(grid->OnClick) << "the layout binds the form's handler";
  grid->OnClick = [&clicks, toggle = grid->OnClick](ui::TObject* Sender) {
    ++clicks;
    toggle(Sender);
  };
  for (int i = 0; i < 4000; ++i) {
    // Points over the whole window and beyond it, with the grid and its scroll bar most likely.
    const int x = pick(0, 3) == 0 ? pick(-200, 700) : pick(50, 485);
    const int y = pick(0, 3) == 0 ? pick(-200, 500) : pick(25, 240);
    const std::uint32_t shift = static_cast<std::uint32_t>(pick(0, 7));
    clock += static_cast<std::uint32_t>(pick(0, 2) == 0 ? pick(1, 60) : pick(100, 900));
    switch (pick(0, 9)) {
      case 0:
      case 1:
        pointer(platform::EventType::MouseDown, x, y, buttons[pick(0, 5)], 0, shift);
        break;
      case 2:
      case 3:
        pointer(platform::EventType::MouseUp, x, y, buttons[pick(0, 5)], 0, shift);
        break;
      case 4:
      case 5:
        pointer(platform::EventType::MouseMove, x, y, 0, 0, shift);
        break;
      case 6:
        pointer(platform::EventType::Wheel, x, y, 0, pick(0, 1) ? 1 : -1, shift);
        break;
      case 7:
      case 8:
        h.backend.Key(keys[pick(0, 14)], shift, pick(0, 3) == 0);
        break;
      case 9:
        h.backend.SetFocus(pick(0, 2) ? window : platform::kNoWindow);
        break;
    }
    h.Pump();
    ASSERT_NO_FATAL_FAILURE(ExpectConsistent(h)) << "after event " << i;
  }
  EXPECT_GT(clicks, 200) << "the storm must reach the grid";
}

}  // namespace
