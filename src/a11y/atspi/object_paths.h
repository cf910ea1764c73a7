#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "a11y/accessible_tree.h"

namespace platform::atspi {

constexpr const char* kAccessiblePrefix = "/org/a11y/atspi/accessible";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kNullPath = "/org/a11y/atspi/null";
constexpr const char* kCachePath = "/org/a11y/atspi/cache";

// The object path of a node: the root for the application, a number under the prefix otherwise.
std::string PathOf(a11y::NodeId node);
std::optional<a11y::NodeId> NodeOfPath(std::string_view path);
// Whether sd-bus may be left to answer a call to `path`: one of the nodes' paths (whether or not
// the node exists), the cache's, or a folder above them. Each of those is short.
bool IsServedPath(std::string_view path);

}  // namespace platform::atspi
