#pragma once

// The peers the bridge talks to on a bus, by their well-known names and paths.

namespace platform::atspi {

// The bus itself: its name, object and interface.
constexpr const char* kBusDriver = "org.freedesktop.DBus";
constexpr const char* kBusDriverPath = "/org/freedesktop/DBus";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// The AT-SPI registry, whose name is also its main interface's.
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRegistryPath = "/org/a11y/atspi/registry";

}  // namespace platform::atspi
