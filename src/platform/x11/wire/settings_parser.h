#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace platform::x11 {

// Finds the integer setting `name` in the XSETTINGS wire format (the _XSETTINGS_SETTINGS property of
// the settings manager). Nothing for a missing or non-integer setting, or for malformed data.
std::optional<std::int32_t> FindXSettingsInteger(std::span<const std::uint8_t> data, std::string_view name);

// The Xft.dpi value in a resource manager string ("Xft.dpi:\t120\n..."), rounded to whole dots per
// inch; nothing when it is absent or not a positive number.
std::optional<int> FindXftDpi(std::string_view resources);

}  // namespace platform::x11
