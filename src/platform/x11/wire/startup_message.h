#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::x11 {

// The start-up notification message that ends a launch: remove: ID="<id>", with any double quote
// or backslash in the ID escaped by a backslash.
std::string StartupRemoveMessage(std::string_view id);

// A message cut into the client messages that carry it: 20 bytes each, its terminating NUL
// included, the last one padded with NULs.
using StartupMessageChunk = std::array<char, 20>;
std::vector<StartupMessageChunk> StartupMessageChunks(std::string_view message);

// The server time of the user's action that started the launch, which a launcher writes into
// the ID as "_TIME<milliseconds>"; nothing when the ID carries none.
std::optional<std::uint32_t> StartupIdTime(std::string_view id);

}  // namespace platform::x11
