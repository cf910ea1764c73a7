#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform::x11 {

// Which of the eight X modifier bits stand for Alt, Super and Hyper on this keyboard.
struct ModifierMasks {
  unsigned int alt = 1u << 3;    // Mod1
  unsigned int super = 1u << 6;  // Mod4
  unsigned int hyper = 0;        // none unless a keyboard puts Hyper apart from Super
};

// The masks from the keysyms each modifier bit's keys carry (XGetModifierMapping, in bit order:
// Shift, Lock, Control, Mod1..Mod5). Alt stays Mod1; a bit holding both Super and Hyper is Super.
ModifierMasks FindModifierMasks(const std::array<std::vector<std::uint32_t>, 8>& keysymsByModifier);

// Our mods:: bits from the state field of an X input event.
std::uint32_t TranslateModifiers(unsigned int state, const ModifierMasks& masks = {});

// One key's symbol at a given state (modifiers and group, as in an event's state field), and the
// modifiers its key type looks at to pick the level.
struct KeySymbol {
  std::uint32_t keysym = 0;  // 0: none
  unsigned int consumed = 0;
};
using KeyLookup = std::function<KeySymbol(unsigned int state)>;

struct KeyMeaning {
  std::uint32_t keysym = 0;  // 0: the key means nothing here
  std::uint32_t mods = 0;
};

// What a key press means: its keysym in the event's group and modifier state, with Shift left
// out of the modifiers when it chose the level (Shift+c is 'C', Shift+KP_2 with NumLock is
// KP_Down). With Ctrl or Alt held on a key whose symbol is no Latin letter, the first group that
// has a Latin letter there gives the key instead, so shortcuts work whichever layout is active.
KeyMeaning TranslateKey(unsigned int state, const KeyLookup& lookup, const ModifierMasks& masks);

// What an X button number stands for: a mouse button, a vertical wheel step, or nothing we use.
enum class ButtonKind { Mouse, WheelUp, WheelDown, Ignored };
ButtonKind ClassifyButton(unsigned int button);

// Whether a FocusIn/FocusOut tells that the window itself gained or lost the keyboard focus, rather
// than a grab, a pointer-root focus following the pointer, or focus moving inside the window.
bool IsRealFocusChange(int mode, int detail);

}  // namespace platform::x11
