#pragma once

// What the program shows to assistive technology, in its own terms: a tree of nodes with a role, a
// name, states and a rectangle, tables of cells, actions, and the changes worth telling. The
// component library answers these; a bridge (a11y/atspi/) puts them on a bus.

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/rect.h"

namespace platform::a11y {

using NodeId = std::uint32_t;
constexpr NodeId kApplication = 0;  // the root: the program itself
constexpr NodeId kNoNode = 0xFFFFFFFFu;

enum class Role { Application, Frame, Alert, Table, TableCell, ColumnHeader, PushButton, Label };

enum class State : std::uint32_t {
  Active,
  Enabled,
  Sensitive,
  Showing,
  Visible,
  Focusable,
  Focused,
  Selectable,
  Selected,
  ManagesDescendants,
  MultiSelectable,
  Resizable,
  Modal,
  SingleLine,
  MultiLine,
};

using States = std::uint32_t;
constexpr States Bit(State s) {
  return States{1} << static_cast<std::uint32_t>(s);
}

enum class EventKind {
  StateChanged,             // state, on
  NameChanged,              // the node's name is now Name(node)
  SelectionChanged,         // on a table: which of its rows are selected changed
  ActiveDescendantChanged,  // on a table: child is the cell that now holds the focus
  WindowActivated,          // on a window: a frame or an alert
  WindowDeactivated,
  ChildAdded,       // child now is the node's child at index
  ChildRemoved,     // child, which was the node's child at index, is no more
  WindowCreated,    // on a window just shown, after the application's ChildAdded
  WindowDestroyed,  // on a window going away, after the application's ChildRemoved
};

struct Event {
  EventKind kind = EventKind::StateChanged;
  NodeId node = kNoNode;
  State state = State::Active;
  bool on = false;
  NodeId child = kNoNode;
  int index = -1;  // ChildAdded, ChildRemoved
  friend bool operator==(const Event&, const Event&) = default;
};

// One thing a node can be made to do: its name ("click"), what it does, and the key that does it
// as toolkits write it ("<Alt>o"); the last two may be empty.
struct Action {
  std::string name{};
  std::string description{};
  std::string keyBinding{};
};

// How a node stands to another: the alert DescribedBy its message, which is DescriptionFor it.
enum class Relation { DescribedBy, DescriptionFor };
struct RelationTo {
  Relation kind = Relation::DescribedBy;
  NodeId target = kNoNode;
  friend bool operator==(const RelationTo&, const RelationTo&) = default;
};

// A table's cell position: data rows and columns from 0; the header row's cells have row -1.
struct CellSpot {
  int row = -1;
  int col = -1;
};

class Tree {
 public:
  virtual ~Tree() = default;

  // The program's name and version, which also name its toolkit.
  virtual std::string ProgramName() const = 0;
  virtual std::string ProgramVersion() const = 0;

  virtual bool Exists(NodeId node) const = 0;
  virtual Role RoleOf(NodeId node) const = 0;
  virtual std::string Name(NodeId node) const = 0;
  virtual std::string Description(NodeId node) const = 0;
  virtual NodeId Parent(NodeId node) const = 0;  // kNoNode for the application
  virtual int ChildCount(NodeId node) const = 0;
  virtual NodeId Child(NodeId node, int index) const = 0;  // kNoNode outside 0..ChildCount-1
  virtual int IndexInParent(NodeId node) const = 0;
  virtual std::vector<RelationTo> Relations(NodeId node) const = 0;
  virtual States StatesOf(NodeId node) const = 0;
  // In screen coordinates, as the node shows now (a scrolled-out cell lies outside its table).
  virtual gfx::Rect Extents(NodeId node) const = 0;
  // The screen position of the window holding the node.
  virtual gfx::Rect WindowExtents(NodeId node) const = 0;

  // Tables: only for a node whose role is Table.
  virtual int RowCount(NodeId table) const = 0;
  virtual int ColumnCount(NodeId table) const = 0;
  virtual NodeId CellAt(NodeId table, int row, int col) const = 0;  // row -1: the header cell
  virtual std::vector<int> SelectedRows(NodeId table) const = 0;
  // Cells: the table a cell belongs to and where.
  virtual NodeId TableOf(NodeId cell) const = 0;
  virtual CellSpot SpotOf(NodeId cell) const = 0;

  // The events that bring a client arriving now to where the user is: the active window and the
  // focused cell, as if they had just been reached.
  virtual std::vector<Event> Announcement() const = 0;

  virtual std::vector<Action> Actions(NodeId node) const = 0;
  // Runs action `index` later, from the loop, as the user's own input would; false if there is none.
  virtual bool DoAction(NodeId node, int index) = 0;

  // Text: for a node that shows text (HasText), what it shows, read-only, UTF-8 with lines split by
  // '\n'; offsets count code points.
  virtual bool HasText(NodeId node) const = 0;
  virtual std::string Text(NodeId node) const = 0;
  // Where character `offset` shows, in screen coordinates; empty outside the text.
  virtual gfx::Rect CharacterExtents(NodeId node, int offset) const = 0;
};

}  // namespace platform::a11y
