#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace platform {

// Opens the display named by $DISPLAY. When it cannot, returns null and sets `error` to the one
// line to tell the user. Losing the connection later prints such a line and exits with code 1.
// Every program calls it first: it also makes a write to any peer that has gone away an error to
// handle (EPIPE) for the whole process, never a SIGPIPE.
std::unique_ptr<Backend> CreateX11Backend(const ProgramIdentity& identity, std::string& error);

}  // namespace platform
