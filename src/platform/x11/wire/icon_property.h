#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/backend.h"

namespace platform::x11 {

// The elements of a _NET_WM_ICON property for the pictures: for each, largest first, its width, its
// height, then its pixels. Pictures whose pixel count does not match their size are skipped, and the
// largest are left out while the whole would be longer than `maxElements`.
std::vector<std::uint32_t> IconPropertyElements(const std::vector<IconImage>& images,
                                                std::size_t maxElements);

}  // namespace platform::x11
