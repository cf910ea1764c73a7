#include "ui/accessibility.h"

#include <algorithm>

namespace ui {

using platform::a11y::Bit;
using platform::a11y::EventKind;
using platform::a11y::kApplication;
using platform::a11y::kNoNode;
using platform::a11y::Role;
using platform::a11y::State;
using platform::a11y::States;

namespace {

TStringGrid* FirstGrid(const TForm& form) {
  for (TControl* c : form.Controls())
    if (auto* grid = dynamic_cast<TStringGrid*>(c)) return grid;
  return nullptr;
}

TAccessibility::Event StateEvent(TAccessibility::NodeId node, State state, bool on) {
  return {.kind = EventKind::StateChanged, .node = node, .state = state, .on = on};
}

}  // namespace

TAccessibility::TAccessibility(TForm& form, std::string programName, std::string version, Poster post)
    : form_(form),
      programName_(std::move(programName)),
      version_(std::move(version)),
      post_(std::move(post)) {
  if (TStringGrid* grid = FirstGrid(form)) {
    grid_.emplace(*grid, kTable, kFirstCell);
    grid->OnCellChanged = [this](int aCol, int aRow) { CellChanged(aCol, aRow); };
  }
  Resync();
}

TAccessibility::~TAccessibility() {
  *alive_ = false;
  if (grid_) grid_->Grid().OnCellChanged = nullptr;
}

void TAccessibility::Resync() {
  told_.active = form_.WindowFocused();
  told_.focus = grid_ ? grid_->FocusedCell() : kNoNode;
  told_.selected.clear();
  if (grid_)
    for (int r = 0; r < grid_->Grid().RowCount(); ++r) told_.selected.push_back(grid_->RowSelected(r));
  changedCells_.clear();
}

void TAccessibility::CellChanged(int aCol, int aRow) {
  const NodeId cell = grid_->Cell(aCol, aRow);
  if (std::find(changedCells_.begin(), changedCells_.end(), cell) == changedCells_.end())
    changedCells_.push_back(cell);
}

std::vector<TAccessibility::Event> TAccessibility::TakeEvents() {
  std::vector<Event> out;
  const bool active = form_.WindowFocused();
  const NodeId focus = grid_ ? grid_->FocusedCell() : kNoNode;
  if (active && !told_.active) {
    out.push_back(StateEvent(kFrame, State::Active, true));
    out.push_back({.kind = EventKind::WindowActivated, .node = kFrame});
  }
  if (told_.focus != kNoNode && focus == kNoNode) {
    out.push_back(StateEvent(told_.focus, State::Focused, false));
    out.push_back(StateEvent(kTable, State::Focused, false));
    told_.focus = kNoNode;
  }
  if (!active && told_.active) {
    out.push_back(StateEvent(kFrame, State::Active, false));
    out.push_back({.kind = EventKind::WindowDeactivated, .node = kFrame});
  }
  told_.active = active;
  AddSelectionEvents(out);
  AddFocusEvents(out, focus);
  return out;
}

void TAccessibility::AddSelectionEvents(std::vector<Event>& out) {
  std::vector<NodeId> cells;
  cells.swap(changedCells_);
  std::vector<int> rows;
  for (NodeId cell : cells)
    if (std::find(rows.begin(), rows.end(), grid_->GridRow(cell)) == rows.end())
      rows.push_back(grid_->GridRow(cell));
  for (int row : rows) {
    const bool selected = grid_->RowSelected(row);
    if (static_cast<std::size_t>(row) < told_.selected.size() && told_.selected[row] != selected) {
      told_.selected[row] = selected;
      for (int c = 0; c < grid_->ColumnCount(); ++c)
        out.push_back(StateEvent(grid_->Cell(c, row), State::Selected, selected));
      out.push_back({.kind = EventKind::SelectionChanged, .node = kTable});
    }
    for (NodeId cell : cells)
      if (grid_->GridRow(cell) == row) out.push_back({.kind = EventKind::NameChanged, .node = cell});
  }
}

void TAccessibility::AddFocusEvents(std::vector<Event>& out, NodeId focus) {
  if (focus == told_.focus || focus == kNoNode) return;
  if (told_.focus == kNoNode)
    out.push_back(StateEvent(kTable, State::Focused, true));
  else
    out.push_back(StateEvent(told_.focus, State::Focused, false));
  out.push_back(StateEvent(focus, State::Focused, true));
  out.push_back({.kind = EventKind::ActiveDescendantChanged, .node = kTable, .child = focus});
  told_.focus = focus;
}

bool TAccessibility::Exists(NodeId node) const {
  return node == kApplication || node == kFrame || (grid_ && node == kTable) || IsCell(node);
}

Role TAccessibility::RoleOf(NodeId node) const {
  if (node == kApplication) return Role::Application;
  if (node == kFrame) return Role::Frame;
  if (node == kTable) return Role::Table;
  return grid_->SpotOf(node).row < 0 ? Role::ColumnHeader : Role::TableCell;
}

std::string TAccessibility::Name(NodeId node) const {
  if (node == kApplication) return programName_;
  if (node == kFrame) return form_.Caption();
  if (IsCell(node)) return grid_->Grid().Cells(grid_->GridCol(node), grid_->GridRow(node));
  return {};
}

TAccessibility::NodeId TAccessibility::Parent(NodeId node) const {
  if (node == kFrame) return kApplication;
  if (node == kTable) return kFrame;
  if (IsCell(node)) return kTable;
  return kNoNode;
}

int TAccessibility::ChildCount(NodeId node) const {
  if (node == kApplication) return 1;
  if (node == kFrame) return grid_ ? 1 : 0;
  if (node == kTable) return grid_->ChildCount();
  return 0;
}

TAccessibility::NodeId TAccessibility::Child(NodeId node, int index) const {
  if (index < 0 || index >= ChildCount(node)) return kNoNode;
  if (node == kApplication) return kFrame;
  if (node == kFrame) return kTable;
  return kFirstCell + static_cast<NodeId>(index);
}

int TAccessibility::IndexInParent(NodeId node) const {
  if (node == kFrame || node == kTable) return 0;
  if (IsCell(node)) return static_cast<int>(node - kFirstCell);
  return -1;
}

States TAccessibility::StatesOf(NodeId node) const {
  if (node == kFrame) {
    States s = Bit(State::Enabled) | Bit(State::Sensitive) | Bit(State::Resizable);
    if (form_.Visible()) s |= Bit(State::Showing) | Bit(State::Visible);
    if (form_.WindowFocused()) s |= Bit(State::Active);
    return s;
  }
  if (node == kTable) return grid_->TableStates();
  if (IsCell(node)) return grid_->CellStates(node);
  return 0;
}

gfx::Rect TAccessibility::WindowExtents(NodeId /*node*/) const {
  if (platform::Backend* backend = form_.Backend()) return backend->ScreenRect(form_.Handle());
  return {form_.Left(), form_.Top(), form_.Left() + form_.ClientWidth(), form_.Top() + form_.ClientHeight()};
}

gfx::Rect TAccessibility::Extents(NodeId node) const {
  const gfx::Rect window = WindowExtents(node);
  if (node == kFrame) return window;
  if (node == kTable) return grid_->TableRect().Offset(window.Left, window.Top);
  if (IsCell(node)) return grid_->CellRectInWindow(node).Offset(window.Left, window.Top);
  return {};
}

int TAccessibility::RowCount(NodeId table) const {
  return table == kTable ? grid_->RowCount() : 0;
}

int TAccessibility::ColumnCount(NodeId table) const {
  return table == kTable ? grid_->ColumnCount() : 0;
}

TAccessibility::NodeId TAccessibility::CellAt(NodeId table, int row, int col) const {
  return table == kTable ? grid_->CellAt(row, col) : kNoNode;
}

std::vector<int> TAccessibility::SelectedRows(NodeId table) const {
  return table == kTable ? grid_->SelectedRows() : std::vector<int>{};
}

TAccessibility::NodeId TAccessibility::TableOf(NodeId cell) const {
  return IsCell(cell) ? kTable : kNoNode;
}

platform::a11y::CellSpot TAccessibility::SpotOf(NodeId cell) const {
  return IsCell(cell) ? grid_->SpotOf(cell) : platform::a11y::CellSpot{};
}

std::vector<TAccessibility::Event> TAccessibility::Announcement() const {
  std::vector<Event> out;
  if (!form_.WindowFocused()) return out;
  out.push_back(StateEvent(kFrame, State::Active, true));
  out.push_back({.kind = EventKind::WindowActivated, .node = kFrame});
  const NodeId focus = grid_ ? grid_->FocusedCell() : kNoNode;
  if (focus == kNoNode) return out;
  out.push_back(StateEvent(kTable, State::Focused, true));
  out.push_back(StateEvent(focus, State::Focused, true));
  out.push_back({.kind = EventKind::ActiveDescendantChanged, .node = kTable, .child = focus});
  return out;
}

std::vector<std::string> TAccessibility::Actions(NodeId node) const {
  if (IsCell(node) && grid_->SpotOf(node).row >= 0) return {"click"};
  return {};
}

bool TAccessibility::DoAction(NodeId node, int index) {
  if (index != 0 || Actions(node).empty()) return false;
  post_([this, node, alive = alive_] {
    if (*alive) grid_->Click(node);
  });
  return true;
}

}  // namespace ui
