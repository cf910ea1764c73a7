#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace ui {

// Resources stored with the program: layout descriptions by form class name, icons by name. They
// register themselves from static initialisers of objects linked into the binary.
bool RegisterFormResource(std::string_view className, std::string_view text);
std::optional<std::string_view> FindFormResource(std::string_view className);

using IconLoader = platform::IconSource;
bool RegisterIconResource(std::string_view name, IconLoader loader);
IconLoader FindIconResource(std::string_view name);

}  // namespace ui
