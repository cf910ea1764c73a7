/*
 * Translates the toolkit-neutral roles, states and events of a11y into what AT-SPI2 puts on the
 * bus: role numbers and names for GetRole and GetRoleName, state bit positions packed into a
 * two-word state set, and the interface, member and kind of each event's signal. The lookups are
 * plain switches, each with a fallback for values it does not list.
 */
#include "platform/atspi/atspi_names.h"

namespace platform::atspi {

using a11y::EventKind;
using a11y::Role;
using a11y::State;

std::uint32_t RoleNumber(Role role) {
  switch (role) {
    case Role::Application:
      return 75;
    case Role::Frame:
      return 23;
    case Role::Table:
      return 55;
    case Role::TableCell:
      return 56;
    case Role::ColumnHeader:
      return 57;
  }
  // A role outside the switch reports 0 here and the name "invalid" below, rather than failing.
  return 0;
}

const char* RoleName(Role role) {
  switch (role) {
    case Role::Application:
      return "application";
    case Role::Frame:
      return "frame";
    case Role::Table:
      return "table";
    case Role::TableCell:
      return "table cell";
    case Role::ColumnHeader:
      return "table column header";
  }
  return "invalid";
}

namespace {

// Each state's bit position in the AT-SPI state set; every number listed is below 32.
std::uint32_t StateNumber(State state) {
  switch (state) {
    case State::Active:
      return 1;
    case State::Enabled:
      return 8;
    case State::Sensitive:
      return 24;
    case State::Showing:
      return 25;
    case State::Visible:
      return 30;
    case State::Focusable:
      return 11;
    case State::Focused:
      return 12;
    case State::Selectable:
      return 22;
    case State::Selected:
      return 23;
    case State::ManagesDescendants:
      return 31;
    case State::MultiSelectable:
      return 18;
    case State::Resizable:
      return 21;
  }
  return 0;
}

// The states StateWords tests; a state left out of this list never reaches the state set, even
// when its bit is set in the input.
constexpr State kAllStates[] = {
    State::Active,          State::Enabled,  State::Sensitive,  State::Showing,  State::Visible,
    State::Focusable,       State::Focused,  State::Selectable, State::Selected, State::ManagesDescendants,
    State::MultiSelectable, State::Resizable};

}  // namespace

std::array<std::uint32_t, 2> StateWords(a11y::States states) {
  std::array<std::uint32_t, 2> words{0, 0};
  for (State s : kAllStates) {
    if (!(states & a11y::Bit(s))) continue;
    const std::uint32_t n = StateNumber(s);
    // Word n / 32, bit n % 32: Focused is 12, so it sets bit 12 of words[0] (0x1000). With the
    // numbers above, words[1] always stays 0.
    words[n / 32] |= 1u << (n % 32);
  }
  return words;
}

const char* StateName(State state) {
  switch (state) {
    case State::Active:
      return "active";
    case State::Enabled:
      return "enabled";
    case State::Sensitive:
      return "sensitive";
    case State::Showing:
      return "showing";
    case State::Visible:
      return "visible";
    case State::Focusable:
      return "focusable";
    case State::Focused:
      return "focused";
    case State::Selectable:
      return "selectable";
    case State::Selected:
      return "selected";
    case State::ManagesDescendants:
      return "manages-descendants";
    case State::MultiSelectable:
      return "multiselectable";
    case State::Resizable:
      return "resizable";
  }
  // An unlisted state yields an empty kind string.
  return "";
}

// StateChanged is the only event whose kind depends on the event's data; the other kinds are
// fixed, and empty for the selection, active-descendant and window signals.
EventSignal SignalOf(const a11y::Event& event) {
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
  }
  // An unlisted event kind gets an empty member on the object interface.
  return {kObject, "", ""};
}

}  // namespace platform::atspi
