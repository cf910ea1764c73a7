/*
 * Tracks held keys in a 256-bit set indexed by keycode. Press reports repeats, Release clears a
 * key, and Assign replaces the whole set from the server's key vector. Every method ignores
 * keycodes of 256 and above; for them, Press returns false.
 */
#include "platform/x11/wire/key_state.h"

namespace platform::x11 {

bool KeyState::Press(unsigned int keycode) {
  if (keycode >= down_.size()) return false;
  bool wasDown = down_[keycode];
  down_[keycode] = true;
  return wasDown;
}

void KeyState::Release(unsigned int keycode) {
  if (keycode < down_.size()) down_[keycode] = false;
}

bool KeyState::IsDown(unsigned int keycode) const {
  return keycode < down_.size() && down_[keycode];
}

void KeyState::Assign(std::span<const char, 32> keyVector) {
  for (std::size_t code = 0; code < down_.size(); ++code) {
    // Keycode k is bit k % 8 of byte k / 8. Example: keycode 10 is bit 2 of byte 1.
    down_[code] = (static_cast<unsigned char>(keyVector[code / 8]) >> (code % 8)) & 1;
  }
}

}  // namespace platform::x11
