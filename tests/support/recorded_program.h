#pragma once

// The real program with a bridge that records what it is told, and its window's nodes as a screen
// reader finds them: the frame and the grid's table.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "support/app_harness.h"
#include "support/recording_bridge.h"
#include "ui/accessibility.h"

namespace testing_support {

class RecordedProgram : public ::testing::Test {
 protected:
  RecordedProgram() : h(false) {
    h.StartAccessible([this](platform::EventLoop&, platform::a11y::Tree&) {
      presentsWhenMade = h.backend->WindowState(h.Window()).presents;
      return std::make_unique<RecordingBridge>(events, &listening);
    });
    tree = h.app->Accessibility();
    frame = tree->Child(platform::a11y::kApplication, 0);
    table = tree->Child(frame, 0);
  }

  // The node of the grid's data cell (aCol, aRow), in grid rows.
  platform::a11y::NodeId Cell(int aCol, int aRow) const { return tree->CellAt(table, aRow - 1, aCol); }
  std::vector<platform::a11y::Event> Take() { return std::exchange(events, {}); }

  AppHarness h;
  std::vector<platform::a11y::Event> events;
  bool listening = true;      // some client listens
  int presentsWhenMade = -1;  // whether the window showed its frames when the bridge was made
  ui::TAccessibility* tree = nullptr;
  platform::a11y::NodeId frame = platform::a11y::kNoNode;
  platform::a11y::NodeId table = platform::a11y::kNoNode;
};

}  // namespace testing_support
