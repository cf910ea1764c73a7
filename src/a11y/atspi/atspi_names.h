#pragma once

// AT-SPI2's numbers and names for our neutral roles, states and events, each kind in one table.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "a11y/accessible_tree.h"

namespace platform::atspi {

// The AT-SPI interfaces a node can carry, as bits of a set.
enum class Interface : std::uint32_t {
  Accessible,
  Application,
  Component,
  Table,
  TableCell,
  Selection,
  Action,
  Text,
};
using Interfaces = std::uint32_t;
constexpr Interfaces Bit(Interface i) {
  return Interfaces{1} << static_cast<std::uint32_t>(i);
}
const char* InterfaceName(Interface i);

// What a role is called on the bus and which interfaces a node of that role answers.
struct RoleInfo {
  a11y::Role role;
  std::uint32_t number;  // AT-SPI's role enum
  const char* name;
  Interfaces interfaces;
};
const RoleInfo& InfoOf(a11y::Role role);

// What a state is called on the bus.
struct StateInfo {
  a11y::State state;
  std::uint32_t number;  // AT-SPI's state enum: the bit in the state set
  const char* name;
};

// Every role and every state the bridge can put on the bus.
std::span<const RoleInfo> KnownRoles();
std::span<const StateInfo> KnownStates();

// AT-SPI's relation enum.
std::uint32_t RelationNumber(a11y::Relation relation);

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
