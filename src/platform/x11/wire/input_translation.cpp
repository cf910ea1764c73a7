#include "platform/x11/wire/input_translation.h"

#include "platform/backend.h"

// After our headers: X.h's event-name macros would rewrite EventType.
#include <X11/X.h>

namespace platform::x11 {

std::uint32_t TranslateModifiers(unsigned int state) {
  std::uint32_t result = 0;
  if (state & ShiftMask) result |= mods::Shift;
  if (state & ControlMask) result |= mods::Ctrl;
  if (state & Mod1Mask) result |= mods::Alt;
  return result;
}

ButtonKind ClassifyButton(unsigned int button) {
  switch (button) {
    case Button1:
    case Button2:
    case Button3:
      return ButtonKind::Mouse;
    case Button4:
      return ButtonKind::WheelUp;
    case Button5:
      return ButtonKind::WheelDown;
    case 6:  // horizontal wheel: nothing here scrolls sideways
    case 7:
      return ButtonKind::Ignored;
    default:
      return button >= 8 ? ButtonKind::Mouse : ButtonKind::Ignored;
  }
}

bool IsRealFocusChange(int mode, int detail) {
  if (mode == NotifyGrab || mode == NotifyUngrab) return false;
  switch (detail) {
    case NotifyAncestor:
    case NotifyVirtual:
    case NotifyNonlinear:
    case NotifyNonlinearVirtual:
      return true;
    default:  // NotifyInferior, NotifyPointer, NotifyPointerRoot, NotifyDetailNone
      return false;
  }
}

}  // namespace platform::x11
