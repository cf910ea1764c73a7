#pragma once

// What the random input storms press: every key the grid handles and a few it does not, and the
// buttons, the left one most often.

#include <cstdint>

#include "platform/backend.h"

namespace testing_support {

inline constexpr std::uint32_t kStormKeys[] = {platform::keys::Up,
                                               platform::keys::Down,
                                               platform::keys::Left,
                                               platform::keys::Right,
                                               platform::keys::PageUp,
                                               platform::keys::PageDown,
                                               platform::keys::Home,
                                               platform::keys::End,
                                               platform::keys::KPDown,
                                               platform::keys::KPPageUp,
                                               platform::keys::Tab,
                                               platform::keys::Return,
                                               'c',
                                               'x',
                                               platform::keys::F2};
inline constexpr int kStormButtons[] = {platform::buttons::Left,   platform::buttons::Left,
                                        platform::buttons::Left,   platform::buttons::Right,
                                        platform::buttons::Middle, 8};

}  // namespace testing_support
