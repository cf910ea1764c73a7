#pragma once

#include <cstdint>

namespace platform::x11 {

// Our mods:: bits from the state field of an X input event.
std::uint32_t TranslateModifiers(unsigned int state);

// What an X button number stands for: a mouse button, a vertical wheel step, or nothing we use.
enum class ButtonKind { Mouse, WheelUp, WheelDown, Ignored };
ButtonKind ClassifyButton(unsigned int button);

// Whether a FocusIn/FocusOut tells that the window itself gained or lost the keyboard focus, rather
// than a grab, a pointer-root focus following the pointer, or focus moving inside the window.
bool IsRealFocusChange(int mode, int detail);

}  // namespace platform::x11
