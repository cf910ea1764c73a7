/*
 * Gives each accessible object a numeric node the first time it is asked for, and answers queries
 * about nodes by going back to their objects. It keeps a record (told_) of the windows and the
 * focus it last reported. TakeEvents compares the shown forms with that record and returns the
 * events that bring a listener up to date. TakeClosing reports one form as it goes, and Resync
 * takes the present state as already told. A shared flag (alive_) lets posted actions find out
 * that the model was destroyed.
 */
#include "ui/accessibility.h"

#include <algorithm>

#include "ui/form.h"

namespace ui {

using platform::a11y::EventKind;
using platform::a11y::kApplication;
using platform::a11y::kNoNode;
using platform::a11y::Role;
using platform::a11y::State;
using platform::a11y::States;

namespace {

// A null of the object pointer type, so the fallback given to Ask has the type that
// TAccessible::Child, CellAt and Table return.
constexpr const TAccessible* kNoObject = nullptr;

TAccessibility::Event StateEvent(TAccessibility::NodeId node, State state, bool on) {
  return {.kind = EventKind::StateChanged, .node = node, .state = state, .on = on};
}

}  // namespace

// Turns the objects' own changes into events on their nodes.
class TAccessibility::EventSink : public TAccessible::Changes {
 public:
  // Lives only within TakeEvents; an object first heard of through a change gets its node here.
  EventSink(const TAccessibility& model, std::vector<Event>& out) : model_(model), out_(out) {}
  void StateChanged(const TAccessible& object, State state, bool on) override {
    out_.push_back(StateEvent(model_.NodeOf(&object), state, on));
  }
  void NameChanged(const TAccessible& object) override {
    out_.push_back({.kind = EventKind::NameChanged, .node = model_.NodeOf(&object)});
  }
  void SelectionChanged(const TAccessible& table) override {
    out_.push_back({.kind = EventKind::SelectionChanged, .node = model_.NodeOf(&table)});
  }

 private:
  const TAccessibility& model_;
  std::vector<Event>& out_;
};

TAccessibility::TAccessibility(TAccessibilityHost& host, std::string programName, std::string version)
    : host_(host), programName_(std::move(programName)), version_(std::move(version)) {
  // Taken as told at once, so the first TakeEvents reports only what changed after construction.
  Resync();
}

TAccessibility::~TAccessibility() {
  *alive_ = false;
  // Objects that outlive the model stop pointing at it; the next model to see one gives it a new
  // node.
  for (auto& [node, object] : objects_) object->model_ = nullptr;
}

// Nodes are handed out lazily and only ever grow from lastNode_, so a forgotten object that comes
// back gets a different node than before. A null object is kNoNode.
TAccessibility::NodeId TAccessibility::NodeOf(const TAccessible* object) const {
  if (!object) return kNoNode;
  if (object->model_ != this) {
    object->model_ = const_cast<TAccessibility*>(this);
    object->node_ = ++lastNode_;
    objects_.emplace(object->node_, const_cast<TAccessible*>(object));
  }
  return object->node_;
}

TAccessible* TAccessibility::ObjectOf(NodeId node) const {
  const auto it = objects_.find(node);
  return it == objects_.end() ? nullptr : it->second;
}

// After this, ObjectOf on the old node finds nothing, and every query on it answers as for a
// missing node.
void TAccessibility::Forget(TAccessible& object) {
  objects_.erase(object.node_);
  object.model_ = nullptr;
}

// Their order is the host's; it is the order of the application's children and of the indexes in
// ChildAdded and IndexInParent.
std::vector<TForm*> TAccessibility::ShownForms() const {
  std::vector<TForm*> forms = host_.Forms();
  std::erase_if(forms, [](TForm* form) { return !form->Visible() || !form->Accessible(); });
  return forms;
}

// The first form whose window has the focus and whose active control is accessible; the descendant
// is kNoNode when the control names none.
TAccessibility::Focus TAccessibility::FocusNow(const std::vector<TForm*>& forms) const {
  for (TForm* form : forms) {
    if (!form->WindowFocused() || !form->ActiveControl()) continue;
    const TAccessible* control = form->ActiveControl()->Accessible();
    if (!control) continue;
    return {NodeOf(control), NodeOf(control->FocusedDescendant())};
  }
  return {};
}

void TAccessibility::Resync() {
  const std::vector<TForm*> forms = ShownForms();
  told_.windows.clear();
  for (TForm* form : forms) {
    told_.windows.emplace_back(NodeOf(form->Accessible()), form->WindowFocused());
    // Changes the controls were holding are dropped, not reported later.
    for (TAccessible* control : form->AccessibleControls()) control->TakeAsTold();
  }
  told_.focus = FocusNow(forms);
}

void TAccessibility::AddFocusOff(std::vector<Event>& out, const Focus& focus) const {
  // Descendant before control; nodes whose objects were forgotten get nothing.
  if (focus.descendant != kNoNode && ObjectOf(focus.descendant))
    out.push_back(StateEvent(focus.descendant, State::Focused, false));
  if (focus.control != kNoNode && ObjectOf(focus.control))
    out.push_back(StateEvent(focus.control, State::Focused, false));
}

void TAccessibility::AddFocusOn(std::vector<Event>& out, const Focus& focus) const {
  out.push_back(StateEvent(focus.control, State::Focused, true));
  AddDescendantFocusOn(out, focus);
}

void TAccessibility::AddDescendantFocusOn(std::vector<Event>& out, const Focus& focus) const {
  if (focus.descendant == kNoNode) return;
  out.push_back(StateEvent(focus.descendant, State::Focused, true));
  // Told on the control as well, naming the descendant that now has the focus.
  out.push_back(
      {.kind = EventKind::ActiveDescendantChanged, .node = focus.control, .child = focus.descendant});
}

// The order is: new windows, lost focus, deactivations, activations, the objects' own changes, and
// last the moved focus. A listener thus sees a window before anything inside it.
std::vector<TAccessibility::Event> TAccessibility::TakeEvents() {
  std::vector<Event> out;
  const std::vector<TForm*> forms = ShownForms();
  std::vector<std::pair<NodeId, bool>> windows;
  for (TForm* form : forms) windows.emplace_back(NodeOf(form->Accessible()), form->WindowFocused());
  // A window shown is a new child of the application, then a window created, as GTK tells them on
  // showing: before the focus reaches it.
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const NodeId node = windows[i].first;
    if (std::any_of(told_.windows.begin(), told_.windows.end(),
                    [node](const auto& w) { return w.first == node; }))
      continue;
    out.push_back(
        {.kind = EventKind::ChildAdded, .node = kApplication, .child = node, .index = static_cast<int>(i)});
    out.push_back({.kind = EventKind::WindowCreated, .node = node});
  }
  const Focus focus = FocusNow(forms);
  // Focus gone everywhere (its window lost the focus, say): turned off before its window is
  // deactivated.
  if (focus.control == kNoNode && told_.focus.control != kNoNode) {
    AddFocusOff(out, told_.focus);
    told_.focus = {};
  }
  const auto wasActive = [this](NodeId node) {
    return std::any_of(told_.windows.begin(), told_.windows.end(),
                       [node](const auto& w) { return w.first == node && w.second; });
  };
  const auto isActive = [&windows](NodeId node) {
    return std::any_of(windows.begin(), windows.end(),
                       [node](const auto& w) { return w.first == node && w.second; });
  };
  for (const auto& [node, active] : told_.windows) {
    // A window that was active but is no longer shown or has been forgotten gets no event.
    if (!active || isActive(node) || !ObjectOf(node)) continue;
    out.push_back(StateEvent(node, State::Active, false));
    out.push_back({.kind = EventKind::WindowDeactivated, .node = node});
  }
  for (const auto& [node, active] : windows) {
    if (!active || wasActive(node)) continue;
    out.push_back(StateEvent(node, State::Active, true));
    out.push_back({.kind = EventKind::WindowActivated, .node = node});
  }
  // A window that vanished without TakeClosing just drops out of the record, with no ChildRemoved.
  told_.windows = std::move(windows);
  EventSink sink(*this, out);
  for (TForm* form : forms)
    for (TAccessible* control : form->AccessibleControls()) control->TakeChanges(sink);
  // Comparing both parts: in a list whose selected row moves from 3 to 4, the control stays
  // focused and only the row's focus is told, not the control's again.
  if (focus.control != kNoNode && focus != told_.focus) {
    if (focus.control == told_.focus.control) {
      if (told_.focus.descendant != kNoNode && ObjectOf(told_.focus.descendant))
        out.push_back(StateEvent(told_.focus.descendant, State::Focused, false));
      AddDescendantFocusOn(out, focus);
    } else {
      AddFocusOff(out, told_.focus);
      AddFocusOn(out, focus);
    }
    told_.focus = focus;
  }
  return out;
}

// For a form about to close. The focus is turned off only when the recorded focused control is in
// that form, and the index is the window's position in the record before it is erased.
std::vector<TAccessibility::Event> TAccessibility::TakeClosing(TForm& form) {
  std::vector<Event> out;
  const NodeId node = NodeOf(form.Accessible());
  const TAccessible* focused = ObjectOf(told_.focus.control);
  if (focused && &focused->Form() == &form) {
    AddFocusOff(out, told_.focus);
    told_.focus = {};
  }
  for (auto it = told_.windows.begin(); it != told_.windows.end(); ++it) {
    if (it->first != node) continue;
    // GTK's order on hiding: the application loses the child, the window, still active, is
    // deactivated, then destroyed.
    out.push_back({.kind = EventKind::ChildRemoved,
                   .node = kApplication,
                   .child = node,
                   .index = static_cast<int>(it - told_.windows.begin())});
    if (it->second) {
      out.push_back(StateEvent(node, State::Active, false));
      out.push_back({.kind = EventKind::WindowDeactivated, .node = node});
    }
    out.push_back({.kind = EventKind::WindowDestroyed, .node = node});
    told_.windows.erase(it);
    break;
  }
  return out;
}

bool TAccessibility::Exists(NodeId node) const {
  // The application node needs no object.
  return node == kApplication || ObjectOf(node);
}

Role TAccessibility::RoleOf(NodeId node) const {
  return Ask(node, Role::Application, &TAccessible::RoleOf);
}

std::string TAccessibility::Name(NodeId node) const {
  if (node == kApplication) return programName_;
  return Ask(node, std::string(), &TAccessible::Name);
}

std::string TAccessibility::Description(NodeId node) const {
  return Ask(node, std::string(), &TAccessible::Description);
}

TAccessibility::NodeId TAccessibility::Parent(NodeId node) const {
  const TAccessible* o = ObjectOf(node);
  if (!o) return kNoNode;
  // An object with no parent is a window, a child of the application.
  return o->Parent() ? NodeOf(o->Parent()) : kApplication;
}

int TAccessibility::ChildCount(NodeId node) const {
  // The application's children are the shown forms, so their number can change between two calls.
  if (node == kApplication) return static_cast<int>(ShownForms().size());
  return Ask(node, 0, &TAccessible::ChildCount);
}

TAccessibility::NodeId TAccessibility::Child(NodeId node, int index) const {
  if (node == kApplication) {
    const std::vector<TForm*> forms = ShownForms();
    return index >= 0 && index < static_cast<int>(forms.size()) ? NodeOf(forms[index]->Accessible())
                                                                : kNoNode;
  }
  return NodeOf(Ask(node, kNoObject, &TAccessible::Child, index));
}

int TAccessibility::IndexInParent(NodeId node) const {
  const TAccessible* o = ObjectOf(node);
  if (!o) return -1;
  // A window's index is its place among the shown forms; -1 once it is no longer shown.
  if (o->Parent()) return o->IndexInParent();
  const std::vector<TForm*> forms = ShownForms();
  for (std::size_t i = 0; i < forms.size(); ++i)
    if (forms[i]->Accessible() == o) return static_cast<int>(i);
  return -1;
}

std::vector<platform::a11y::RelationTo> TAccessibility::Relations(NodeId node) const {
  std::vector<platform::a11y::RelationTo> out;
  // Relations with no target are left out.
  if (const TAccessible* o = ObjectOf(node))
    for (const TAccessible::Related& r : o->Relations())
      if (r.target) out.push_back({r.kind, NodeOf(r.target)});
  return out;
}

States TAccessibility::StatesOf(NodeId node) const {
  return Ask(node, States{0}, &TAccessible::StatesOf);
}

// The backend's screen position when the form has one, otherwise the form's own position and
// client size.
gfx::Rect TAccessibility::Origin(const TForm& form) const {
  if (platform::Backend* backend = form.Backend()) return backend->ScreenRect(form.Handle());
  return {form.Left(), form.Top(), form.Left() + form.ClientWidth(), form.Top() + form.ClientHeight()};
}

gfx::Rect TAccessibility::WindowExtents(NodeId node) const {
  const TAccessible* o = ObjectOf(node);
  return o ? Origin(o->Form()) : gfx::Rect{};
}

gfx::Rect TAccessibility::Extents(NodeId node) const {
  const TAccessible* o = ObjectOf(node);
  if (!o) return {};
  const gfx::Rect window = Origin(o->Form());
  // Bounds are relative to the client area: a control at (10, 20) in a window whose client area
  // starts at (100, 200) is reported at (110, 220).
  return o->Bounds().Offset(window.Left, window.Top);
}

int TAccessibility::RowCount(NodeId table) const {
  return Ask(table, 0, &TAccessible::RowCount);
}

int TAccessibility::ColumnCount(NodeId table) const {
  return Ask(table, 0, &TAccessible::ColumnCount);
}

TAccessibility::NodeId TAccessibility::CellAt(NodeId table, int row, int col) const {
  return NodeOf(Ask(table, kNoObject, &TAccessible::CellAt, row, col));
}

std::vector<int> TAccessibility::SelectedRows(NodeId table) const {
  return Ask(table, std::vector<int>{}, &TAccessible::SelectedRows);
}

TAccessibility::NodeId TAccessibility::TableOf(NodeId cell) const {
  return NodeOf(Ask(cell, kNoObject, &TAccessible::Table));
}

platform::a11y::CellSpot TAccessibility::SpotOf(NodeId cell) const {
  return Ask(cell, platform::a11y::CellSpot{}, &TAccessible::Spot);
}

// Reports the present active windows and focus as if new, without touching the record, so a later
// TakeEvents still reports only real changes.
std::vector<TAccessibility::Event> TAccessibility::Announcement() const {
  std::vector<Event> out;
  const std::vector<TForm*> forms = ShownForms();
  for (TForm* form : forms) {
    if (!form->WindowFocused()) continue;
    const NodeId node = NodeOf(form->Accessible());
    out.push_back(StateEvent(node, State::Active, true));
    out.push_back({.kind = EventKind::WindowActivated, .node = node});
  }
  const Focus focus = FocusNow(forms);
  if (focus.control != kNoNode) AddFocusOn(out, focus);
  return out;
}

std::vector<platform::a11y::Action> TAccessibility::Actions(NodeId node) const {
  return Ask(node, std::vector<platform::a11y::Action>{}, &TAccessible::Actions);
}

bool TAccessibility::DoAction(NodeId node, int index) {
  const TAccessible* o = ObjectOf(node);
  // The index is checked now against the actions the object has at this moment. True means only
  // that the action was posted, not that it ran.
  if (!o || index < 0 || index >= static_cast<int>(o->Actions().size())) return false;
  // Looked up again when it runs: the object may have gone meanwhile.
  host_.PostInput([this, node, index, alive = alive_] {
    if (!*alive) return;
    TAccessible* object = ObjectOf(node);
    // Runs only if the model still exists, the node still has an object, and the host lets that
    // object's form take input.
    if (object && host_.TakesInput(object->Form())) object->DoAction(index);
  });
  return true;
}

bool TAccessibility::HasText(NodeId node) const {
  return Ask(node, false, &TAccessible::HasText);
}

std::string TAccessibility::Text(NodeId node) const {
  return Ask(node, std::string(), &TAccessible::Text);
}

gfx::Rect TAccessibility::CharacterExtents(NodeId node, int offset) const {
  const TAccessible* o = ObjectOf(node);
  if (!o) return {};
  const gfx::Rect r = o->CharacterBounds(offset);
  // An empty rectangle (no such character) is passed on as it is, not moved to the window's
  // origin.
  if (r == gfx::Rect{}) return r;
  const gfx::Rect window = Origin(o->Form());
  return r.Offset(window.Left, window.Top);
}

}  // namespace ui
