#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "a11y/accessible_tree.h"
#include "ui/types.h"

namespace gfx {
class Font;
}

namespace ui {

class TAccessible;
class TAccessibility;
class TForm;

// What gives accessible objects their nodes (TAccessibility), told when one goes.
class TAccessibleKeeper {
 public:
  virtual void Forget(TAccessible& object) = 0;

 protected:
  ~TAccessibleKeeper() = default;
};

// One thing on screen as assistive technology sees it, read from the public state of what it
// describes: every kind of control makes its own (TControl::CreateAccessible), and so do forms; a
// table's cells are children of their table's. Owned by what it describes, and gone with it.
class TAccessible {
 public:
  using Role = platform::a11y::Role;
  using States = platform::a11y::States;

  explicit TAccessible(TAccessible* parent) : parent_(parent) {}
  virtual ~TAccessible();
  TAccessible(const TAccessible&) = delete;
  TAccessible& operator=(const TAccessible&) = delete;

  // nullptr for a form's: the application holds the forms.
  TAccessible* Parent() const { return parent_; }
  virtual Role RoleOf() const = 0;
  virtual std::string Name() const = 0;
  virtual std::string Description() const { return {}; }
  virtual States StatesOf() const = 0;
  // The form it shows on, and where, in that form's client coordinates.
  virtual TForm& Form() const = 0;
  virtual TRect Bounds() const = 0;

  virtual int ChildCount() const { return 0; }
  virtual TAccessible* Child(int /*index*/) const { return nullptr; }
  virtual int IndexInParent() const;
  struct Related {
    platform::a11y::Relation kind;
    const TAccessible* target;
  };
  virtual std::vector<Related> Relations() const { return {}; }
  // Within it, what holds the keyboard focus when it does (a table's current cell); else nullptr.
  virtual TAccessible* FocusedDescendant() const { return nullptr; }

  virtual std::vector<platform::a11y::Action> Actions() const { return {}; }
  // Does what action `index` names, now, as the user's own input would.
  virtual void DoAction(int /*index*/) {}

  // What it shows as text: lines split by '\n'. The extents of code point `index` in it, in the
  // form's client coordinates (empty outside the text).
  virtual bool HasText() const { return false; }
  virtual std::string Text() const { return {}; }
  virtual TRect CharacterBounds(int /*index*/) const { return {}; }

  // Tables and their cells: rows and columns from 0, the header row's cells in row -1.
  virtual int RowCount() const { return 0; }
  virtual int ColumnCount() const { return 0; }
  virtual TAccessible* CellAt(int /*row*/, int /*col*/) const { return nullptr; }
  virtual std::vector<int> SelectedRows() const { return {}; }
  virtual const TAccessible* Table() const { return nullptr; }  // of a cell
  virtual platform::a11y::CellSpot Spot() const { return {}; }

  // What changed since the last call, beyond what the model sees for itself (windows, focus): a
  // table's marks and texts. TakeAsTold takes the state as it is now as told, saying nothing.
  class Changes;
  virtual void TakeChanges(Changes& /*out*/) {}
  virtual void TakeAsTold() {}

 private:
  friend class TAccessibility;
  TAccessible* parent_;
  mutable TAccessibleKeeper* model_ = nullptr;  // set while the model has given it a node
  mutable platform::a11y::NodeId node_ = platform::a11y::kNoNode;
};

// Where TakeChanges tells what changed, in the order it happened.
class TAccessible::Changes {
 public:
  virtual ~Changes() = default;
  virtual void StateChanged(const TAccessible& object, platform::a11y::State state, bool on) = 0;
  virtual void NameChanged(const TAccessible& object) = 0;
  virtual void SelectionChanged(const TAccessible& table) = 0;
};

// Where code point `index` of one line of text shows when the line is drawn in `font` from x, with
// its top at `top`; empty outside the line.
TRect CharacterBoundsInLine(gfx::Font& font, std::string_view line, int x, int top, int index);

}  // namespace ui
