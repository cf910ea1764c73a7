#pragma once

// X clients that keep the program busy until they are stopped, each run as a stress::Helper body:
// `ready()` is called once the program is at it. Each makes its own connection to `display`.

#include <cstdint>
#include <string>

#include "stress_support.h"

namespace stress {

// Clicks, wheel turns, pointer moves and keys (some with Control) anywhere in the window, via XTest.
void InputStorm(const std::string& display, std::uint32_t seed, const Ready& ready);
// The window moved and resized to random places and sizes, as fast as the server takes it.
void ResizeStorm(const std::string& display, std::uint32_t seed, const Ready& ready);
// Once the program owns the clipboard, six xclip processes at a time read it.
void ServeXclip(const std::string& display, std::uint32_t seed, const Ready& ready);
// Once the program owns the clipboard, one requestor asks for it (MULTIPLE among the targets) as
// fast as it is answered, from a window of its own.
void RequestClipboard(const std::string& display, std::uint32_t seed, const Ready& ready);
// A clipboard manager that, once the program owns the clipboard, closes its window, then asks for
// the text over and over and never says it has saved it: the program's hand-off at exit lasts as
// long as it waits. Ready once the close is sent.
void HungryManager(const std::string& display, std::uint32_t seed, const Ready& ready);

}  // namespace stress
