#pragma once

// AT-SPI2's numbers and names for our neutral roles, states and events.

#include <array>
#include <cstdint>
#include <string>

#include "platform/accessible_tree.h"

namespace platform::atspi {

std::uint32_t RoleNumber(a11y::Role role);
const char* RoleName(a11y::Role role);
// The two 32-bit words of an AT-SPI state set.
std::array<std::uint32_t, 2> StateWords(a11y::States states);
// The state's name in StateChanged events ("focused", "selected"...).
const char* StateName(a11y::State state);

// How an event goes on the bus: its signal's interface and member, and its kind (first argument).
struct EventSignal {
  const char* interface;
  const char* member;
  std::string kind;
};
EventSignal SignalOf(const a11y::Event& event);

}  // namespace platform::atspi
