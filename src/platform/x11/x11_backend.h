#pragma once

#include <memory>

#include "platform/backend.h"

namespace platform {

// Opens the display named by $DISPLAY. On failure prints one line to stderr and exits with code 1,
// as it does when the connection is lost later.
std::unique_ptr<Backend> CreateX11Backend();

}  // namespace platform
