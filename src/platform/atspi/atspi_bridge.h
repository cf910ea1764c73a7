#pragma once

#include <memory>

#include "platform/accessibility_bridge.h"

namespace platform::atspi {

// The AT-SPI2 bridge, or nullptr when accessibility cannot come in this session: NO_AT_BRIDGE=1,
// neither AT_SPI_BUS_ADDRESS nor a session bus, or no sd-bus library (said once on stderr).
// AT_SPI_BUS_ADDRESS turns it on whatever the session's status says.
std::unique_ptr<a11y::Bridge> CreateAtspiBridge(EventLoop& loop, a11y::Tree& tree);

}  // namespace platform::atspi
