#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::atspi {

// One entry of a D-Bus address list, "unix:path=/run/user/1000/bus": its transport and its
// key=value pairs, the values unescaped.
struct BusAddress {
  std::string transport;
  std::vector<std::pair<std::string, std::string>> keys;
  // The value of `key`, empty when it is not there.
  std::string Value(std::string_view key) const;
};

// The entries of a D-Bus address list (';' between entries, ',' between pairs, "%xx" escapes);
// nullopt when the text is not one, as an escape that names no byte or a pair with no '='.
std::optional<std::vector<BusAddress>> ParseBusAddresses(std::string_view text);

}  // namespace platform::atspi
