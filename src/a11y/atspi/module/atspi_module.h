#pragma once

// What crosses between the program and the accessibility bridge's module (rowmark-atspi.so), which
// the program loads after its first frame. Each side carries its own C++ runtime: only the types
// named here cross, by their virtual functions and std::function, and no exception crosses.

#include <cstddef>
#include <cstdint>

#include "a11y/accessibility_bridge.h"
#include "a11y/atspi/atspi_bridge.h"
#include "platform/event_loop.h"

namespace platform::atspi::module {

// Raised with every change to how the entry point is called; the build fingerprint below covers
// the types that cross.
constexpr std::uint32_t kInterfaceVersion = 2;

// A digest of the headers whose types cross and of the compiler that laid them out, the same in
// the program and in a module of the same build (cmake/atspi_module.cmake).
constexpr const char* kBuild = ROWMARK_ATSPI_MODULE_BUILD;

// What the program lends the module. The loop and the tree outlive the bridge; the two functions
// last only for the call, so the module keeps copies.
struct Host {
  const char* build = nullptr;
  EventLoop* loop = nullptr;
  a11y::Tree* tree = nullptr;
  const PublishedBus* published = nullptr;
  const FollowPublishedBus* follow = nullptr;  // may be empty
};

enum Status : std::int32_t {
  kOpened = 0,           // *bridge is set: the program owns it
  kNoAccessibility = 1,  // none in this session (turned off, no bus): nothing to say
  kRefused = 2,          // a module of another build
  kFailed = 3,           // an error, described in `message`
};

// The one symbol the module exports. `version` is read before anything else, so that a module
// that calls the entry point otherwise refuses rather than misreads `host`.
constexpr const char* kEntryPoint = "rowmark_atspi_open";
using EntryPoint = std::int32_t (*)(std::uint32_t version, const Host* host, a11y::Bridge** bridge,
                                    char* message, std::size_t messageSize) noexcept;

}  // namespace platform::atspi::module
