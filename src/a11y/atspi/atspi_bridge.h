#pragma once

#include <functional>
#include <memory>
#include <string>

#include "a11y/accessibility_bridge.h"

namespace platform::atspi {

// The accessibility bus's address as the display publishes it, asked when needed (the back end's
// PublishedAccessibilityBus).
using PublishedBus = std::function<std::string()>;
// Starts telling `onChange` of the display's address changing, or stops with an empty function (the
// back end's FollowPublishedAccessibilityBus).
using FollowPublishedBus = std::function<void(std::function<void()> onChange)>;

// The AT-SPI2 bridge, or nullptr when accessibility cannot come in this session: NO_AT_BRIDGE=1,
// no AT_SPI_BUS_ADDRESS, no session bus and no address on the display, or no sd-bus library (said
// once on stderr). AT_SPI_BUS_ADDRESS turns it on whatever the session's status says. With `follow`,
// a bus published on the display later (a new launcher) is tried as a session bus coming back is.
std::unique_ptr<a11y::Bridge> CreateAtspiBridge(EventLoop& loop, a11y::Tree& tree, PublishedBus published,
                                                FollowPublishedBus follow = {});

}  // namespace platform::atspi
