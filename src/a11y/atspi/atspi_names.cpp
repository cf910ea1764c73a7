/*
 * Holds the bridge's tables that map neutral roles, states, relations and events to AT-SPI's
 * numbers, names and signals, and the lookups over them. Roles and states are found by a linear
 * search of small constant arrays. State sets are packed into the two 32-bit words AT-SPI sends,
 * one bit for each state's number. A role or state missing from its table trips an assert, and
 * otherwise falls back to an "invalid" role or an empty name.
 */
#include "a11y/atspi/atspi_names.h"

#include <algorithm>
#include <cassert>
#include <iterator>

namespace platform::atspi {

using a11y::EventKind;
using a11y::Role;
using a11y::State;

namespace {

// Kept in the order of the Interface enumerators, because InterfaceName indexes this array by the
// enumerator's value; a value past its end yields an empty name.
constexpr const char* kInterfaceNames[] = {
    "org.a11y.atspi.Accessible", "org.a11y.atspi.Application", "org.a11y.atspi.Component",
    "org.a11y.atspi.Table",      "org.a11y.atspi.TableCell",   "org.a11y.atspi.Selection",
    "org.a11y.atspi.Action",     "org.a11y.atspi.Text",
};

// The interfaces every node shown as a widget answers; each role below adds its own to these.
constexpr Interfaces kWidget = Bit(Interface::Accessible) | Bit(Interface::Component);

// A role's interface bits here decide which AT-SPI interfaces a node of that role answers; a role
// left out of this table reaches InfoOf's fallback.
constexpr RoleInfo kRoles[] = {
    {Role::Application, 75, "application", Bit(Interface::Accessible) | Bit(Interface::Application)},
    {Role::Frame, 23, "frame", kWidget},
    {Role::Alert, 2, "alert", kWidget},
    {Role::Table, 55, "table", kWidget | Bit(Interface::Table) | Bit(Interface::Selection)},
    {Role::TableCell, 56, "table cell",
     kWidget | Bit(Interface::TableCell) | Bit(Interface::Action) | Bit(Interface::Text)},
    {Role::ColumnHeader, 57, "table column header",
     kWidget | Bit(Interface::TableCell) | Bit(Interface::Text)},
    {Role::PushButton, 43, "push button", kWidget | Bit(Interface::Action) | Bit(Interface::Text)},
    {Role::Label, 29, "label", kWidget | Bit(Interface::Text)},
};

constexpr StateInfo kStates[] = {
    {State::Active, 1, "active"},
    {State::Enabled, 8, "enabled"},
    {State::Sensitive, 24, "sensitive"},
    {State::Showing, 25, "showing"},
    {State::Visible, 30, "visible"},
    {State::Focusable, 11, "focusable"},
    {State::Focused, 12, "focused"},
    {State::Selectable, 22, "selectable"},
    {State::Selected, 23, "selected"},
    {State::ManagesDescendants, 31, "manages-descendants"},
    {State::MultiSelectable, 18, "multiselectable"},
    {State::Resizable, 21, "resizable"},
    {State::Modal, 16, "modal"},
    {State::SingleLine, 26, "single-line"},
    {State::MultiLine, 17, "multi-line"},
};

}  // namespace

std::span<const RoleInfo> KnownRoles() {
  return kRoles;
}

std::span<const StateInfo> KnownStates() {
  return kStates;
}

const char* InterfaceName(Interface i) {
  const auto index = static_cast<std::size_t>(i);
  return index < std::size(kInterfaceNames) ? kInterfaceNames[index] : "";
}

const RoleInfo& InfoOf(Role role) {
  // AT-SPI's "invalid" role, for a role added to the model and not yet here.
  static constexpr RoleInfo kUnknown{Role::Application, 0, "invalid", Bit(Interface::Accessible)};
  const auto* it = std::find_if(std::begin(kRoles), std::end(kRoles),
                                [role](const RoleInfo& r) { return r.role == role; });
  // In a build without asserts, a role not in kRoles returns kUnknown instead of stopping the
  // program.
  assert(it != std::end(kRoles));
  return it != std::end(kRoles) ? *it : kUnknown;
}

std::uint32_t RelationNumber(a11y::Relation relation) {
  // Any relation outside these cases gets 0.
  switch (relation) {
    case a11y::Relation::DescribedBy:
      return 18;
    case a11y::Relation::DescriptionFor:
      return 17;
  }
  return 0;
}

// Each known state present in `states` sets bit number % 32 of word number / 32, so a state
// numbered 25 sets bit 25 of the first word. Every number in kStates is below 32, so the second
// word stays zero here, and states not in kStates are dropped.
std::array<std::uint32_t, 2> StateWords(a11y::States states) {
  std::array<std::uint32_t, 2> words{0, 0};
  for (const StateInfo& s : kStates)
    if (states & a11y::Bit(s.state)) words[s.number / 32] |= 1u << (s.number % 32);
  return words;
}

const char* StateName(State state) {
  const auto* it = std::find_if(std::begin(kStates), std::end(kStates),
                                [state](const StateInfo& s) { return s.state == state; });
  // A state missing from kStates stops a build with asserts; in other builds its StateChanged
  // signal gets an empty kind.
  assert(it != std::end(kStates));
  return it != std::end(kStates) ? it->name : "";
}

EventSignal SignalOf(const a11y::Event& event) {
  // Object events and window events travel on these two interfaces. The member names the event,
  // and the kind is the signal's first argument, empty when the signal carries no detail.
  constexpr const char* kObject = "org.a11y.atspi.Event.Object";
  constexpr const char* kWindow = "org.a11y.atspi.Event.Window";
  switch (event.kind) {
    case EventKind::StateChanged:
      return {kObject, "StateChanged", StateName(event.state)};
    case EventKind::NameChanged:
      return {kObject, "PropertyChange", "accessible-name"};
    case EventKind::SelectionChanged:
      return {kObject, "SelectionChanged", ""};
    case EventKind::ActiveDescendantChanged:
      return {kObject, "ActiveDescendantChanged", ""};
    case EventKind::WindowActivated:
      return {kWindow, "Activate", ""};
    case EventKind::WindowDeactivated:
      return {kWindow, "Deactivate", ""};
    case EventKind::ChildAdded:
      return {kObject, "ChildrenChanged", "add"};
    case EventKind::ChildRemoved:
      return {kObject, "ChildrenChanged", "remove"};
    case EventKind::WindowCreated:
      return {kWindow, "Create", ""};
    case EventKind::WindowDestroyed:
      return {kWindow, "Destroy", ""};
  }
  // A kind outside the cases gets an empty member.
  return {kObject, "", ""};
}

}  // namespace platform::atspi
