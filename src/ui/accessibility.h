#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "a11y/accessible_tree.h"
#include "ui/accessible.h"

namespace ui {

class TForm;

// What the model needs of the program: the forms, and a way in for input from outside.
class TAccessibilityHost {
 public:
  // Every form, in the order they opened.
  virtual std::vector<TForm*> Forms() const = 0;
  // False while `form` may not take input (a modal box keeps it).
  virtual bool TakesInput(const TForm& form) const = 0;
  // Runs `work` at the loop's next turn as input from outside the message stream.
  virtual void PostInput(std::function<void()> work) = 0;
  // Whether the program has ended: nothing starts any more.
  virtual bool Terminated() const = 0;

 protected:
  ~TAccessibilityHost() = default;
};

// The program as assistive technology sees it: the application, holding every form it shows in
// the order they opened, each form holding what its controls tell (TAccessible). Gives each object
// a node when it is first reached and answers the bridge's questions from the live state. Turns
// what changed since the last look into events, in the order clients rely on: windows shown, the
// focus leaving the program, windows deactivated and activated, then marks (selection) and cell
// texts, then the focus reaching its new place.
class TAccessibility : public platform::a11y::Tree, private TAccessibleKeeper {
 public:
  using NodeId = platform::a11y::NodeId;
  using Event = platform::a11y::Event;

  TAccessibility(TAccessibilityHost& host, std::string programName, std::string version);
  ~TAccessibility() override;

  // Takes the state as it is now as already told: later changes become events.
  void Resync();
  // The events for what changed since the last call or Resync.
  std::vector<Event> TakeEvents();
  // The events of `form` going away: its focus, then the application's loss of it, its deactivation
  // and its destruction. It is not heard of again.
  std::vector<Event> TakeClosing(TForm& form);

  // The object's node (given now if it has none); kNoNode for nullptr. And back: nullptr for a
  // node whose object has gone, and for the application's.
  NodeId NodeOf(const TAccessible* object) const;
  TAccessible* ObjectOf(NodeId node) const;

  std::string ProgramName() const override { return programName_; }
  std::string ProgramVersion() const override { return version_; }
  bool Exists(NodeId node) const override;
  platform::a11y::Role RoleOf(NodeId node) const override;
  std::string Name(NodeId node) const override;
  std::string Description(NodeId node) const override;
  NodeId Parent(NodeId node) const override;
  int ChildCount(NodeId node) const override;
  NodeId Child(NodeId node, int index) const override;
  int IndexInParent(NodeId node) const override;
  std::vector<platform::a11y::RelationTo> Relations(NodeId node) const override;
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
  std::vector<platform::a11y::Action> Actions(NodeId node) const override;
  bool DoAction(NodeId node, int index) override;
  bool HasText(NodeId node) const override;
  std::string Text(NodeId node) const override;
  gfx::Rect CharacterExtents(NodeId node, int offset) const override;

 private:
  friend class TAccessible;
  // Where the keyboard focus is: a control's object and, inside it, its focused descendant.
  struct Focus {
    NodeId control = platform::a11y::kNoNode;
    NodeId descendant = platform::a11y::kNoNode;
    friend bool operator==(const Focus&, const Focus&) = default;
  };
  struct Told {                                    // the state last turned into events
    std::vector<std::pair<NodeId, bool>> windows;  // each form's node, and whether it was active
    Focus focus;
  };
  class EventSink;

  void Forget(TAccessible& object) override;
  // The forms shown, in the order they opened.
  std::vector<TForm*> ShownForms() const;
  Focus FocusNow(const std::vector<TForm*>& forms) const;
  void AddFocusOff(std::vector<Event>& out, const Focus& focus) const;
  void AddFocusOn(std::vector<Event>& out, const Focus& focus) const;
  // Within a control that had the focus and keeps it: its descendant's.
  void AddDescendantFocusOn(std::vector<Event>& out, const Focus& focus) const;
  // What the node's object answers to `question`; `none` for a node without one.
  template <class T, class Question, class... Args>
  T Ask(NodeId node, T none, Question question, Args... args) const {
    const TAccessible* o = ObjectOf(node);
    return o ? T((o->*question)(args...)) : none;
  }
  // The screen position of the form's client area.
  gfx::Rect Origin(const TForm& form) const;

  TAccessibilityHost& host_;
  std::string programName_;
  std::string version_;
  mutable std::unordered_map<NodeId, TAccessible*> objects_;
  mutable NodeId lastNode_ = platform::a11y::kApplication;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for posted actions
  Told told_;
};

}  // namespace ui
