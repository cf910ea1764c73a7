#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::atspi {

// Where a D-Bus address's Unix-socket alternatives point: "unix:path=/run/user/1000/at-spi/bus,guid=..."
// or "unix:abstract=/tmp/dbus-X"; alternatives are separated by ';', values %-escaped. Other
// transports are left out.
struct UnixSocketName {
  std::string name;
  bool abstract = false;
};
std::vector<UnixSocketName> UnixSocketsOf(std::string_view address);

// A non-blocking stream socket connected to the first alternative that answers; -1 when none does.
int ConnectUnixSocket(std::string_view address);

}  // namespace platform::atspi
