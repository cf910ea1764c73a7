#pragma once

#include "a11y/accessibility_bridge.h"
#include "a11y/atspi/atspi_bridge.h"

namespace platform::atspi {

// The factory for TApplication::EnableAccessibility that loads the AT-SPI2 bridge's module, found
// only beside the executable at the path fixed at build time, and opens the bridge through it. A
// module that is missing, does not load or is of another build is said once on stderr; the
// program goes on without accessibility. NO_AT_BRIDGE=1 loads nothing.
a11y::BridgeFactory AtspiModuleFactory(PublishedBus published, FollowPublishedBus follow = {});

}  // namespace platform::atspi
