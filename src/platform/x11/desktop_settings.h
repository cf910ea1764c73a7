#pragma once

#include "platform/backend.h"
#include "platform/x11/connection.h"

namespace platform::x11 {

// The desktop's metrics: the double-click time an XSETTINGS manager publishes and the Xft.dpi
// resource, each with its default when the desktop says nothing.
Metrics ReadDesktopMetrics(Connection& connection);

}  // namespace platform::x11
