#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "a11y/accessible_tree.h"

namespace platform::atspi {

constexpr const char* kAccessiblePrefix = "/org/a11y/atspi/accessible";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kNullPath = "/org/a11y/atspi/null";

// The object path of a node: the root for the application, a number under the prefix otherwise.
std::string PathOf(a11y::NodeId node);
std::optional<a11y::NodeId> NodeOfPath(std::string_view path);

}  // namespace platform::atspi
