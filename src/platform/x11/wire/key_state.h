#pragma once

#include <bitset>
#include <span>

namespace platform::x11 {

// Which keys are down, by X keycode; tells an auto-repeated press from a new one.
class KeyState {
 public:
  // Marks the key down; true when it already was, i.e. the press is an auto-repeat.
  bool Press(unsigned int keycode);
  void Release(unsigned int keycode);
  bool IsDown(unsigned int keycode) const;
  // Replaces everything by the server's 256-bit key vector (KeymapNotify after a FocusIn).
  void Assign(std::span<const char, 32> keyVector);

 private:
  std::bitset<256> down_;
};

}  // namespace platform::x11
