#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessible_tree.h"
#include "ui/accessible_grid.h"
#include "ui/form.h"

namespace ui {

// The program as assistive technology sees it: the application, its main form as a frame, and the
// form's string grid as a table of cells. Answers the bridge's questions from the live state, and
// turns what changed since the last look into events, in the order clients rely on: the window's
// activation, then marks (selection) and cell texts, then the focus.
class TAccessibility : public platform::a11y::Tree {
 public:
  using NodeId = platform::a11y::NodeId;
  using Event = platform::a11y::Event;
  // Runs a function later, from the loop, where an error it raises is handled like one of input.
  using Poster = std::function<void(std::function<void()>)>;

  static constexpr NodeId kFrame = 1;
  static constexpr NodeId kTable = 2;
  static constexpr NodeId kFirstCell = 16;

  TAccessibility(TForm& form, std::string programName, std::string version, Poster post);
  ~TAccessibility() override;

  // Takes the state as it is now as already told: later changes become events.
  void Resync();
  // The events for what changed since the last call or Resync.
  std::vector<Event> TakeEvents();

  std::string ProgramName() const override { return programName_; }
  std::string ProgramVersion() const override { return version_; }
  bool Exists(NodeId node) const override;
  platform::a11y::Role RoleOf(NodeId node) const override;
  std::string Name(NodeId node) const override;
  NodeId Parent(NodeId node) const override;
  int ChildCount(NodeId node) const override;
  NodeId Child(NodeId node, int index) const override;
  int IndexInParent(NodeId node) const override;
  platform::a11y::States StatesOf(NodeId node) const override;
  gfx::Rect Extents(NodeId node) const override;
  gfx::Rect WindowExtents(NodeId node) const override;
  int RowCount(NodeId table) const override;
  int ColumnCount(NodeId table) const override;
  NodeId CellAt(NodeId table, int row, int col) const override;
  std::vector<int> SelectedRows(NodeId table) const override;
  NodeId TableOf(NodeId cell) const override;
  platform::a11y::CellSpot SpotOf(NodeId cell) const override;
  std::vector<Event> Announcement() const override;
  std::vector<std::string> Actions(NodeId node) const override;
  bool DoAction(NodeId node, int index) override;

 private:
  struct Told {  // the state last turned into events
    bool active = false;
    NodeId focus = platform::a11y::kNoNode;  // the focused cell, if the grid has the focus
    std::vector<bool> selected;              // by grid row
  };

  bool IsCell(NodeId node) const { return grid_ && grid_->IsCell(node); }
  void CellChanged(int aCol, int aRow);
  void AddSelectionEvents(std::vector<Event>& out);
  void AddFocusEvents(std::vector<Event>& out, NodeId focus);

  TForm& form_;
  std::string programName_;
  std::string version_;
  Poster post_;
  std::optional<TAccessibleGrid> grid_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for posted actions
  Told told_;
  std::vector<NodeId> changedCells_;  // texts changed since the last look, in order, once each
};

}  // namespace ui
