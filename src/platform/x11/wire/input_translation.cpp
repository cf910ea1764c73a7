/*
 * Turns the fields of X core input events into the program's own keys, modifiers, buttons and
 * focus changes. FindModifierMasks turns the modifier mapping into masks, which TranslateModifiers
 * and TranslateKey then apply to each event's state. TranslateKey gets keysyms only through the
 * caller's lookup. It calls the lookup at the event's state and, for Ctrl or Alt shortcuts, at the
 * same state with each other XKB group.
 */
#include "platform/x11/wire/input_translation.h"

#include "platform/backend.h"

// After our headers: X.h's event-name macros would rewrite EventType.
#include <X11/X.h>
#include <X11/keysym.h>

namespace platform::x11 {
namespace {

constexpr unsigned int kGroupShift = 13;  // an event's state carries the XKB group in bits 13-14
constexpr unsigned int kGroupMask = 3u << kGroupShift;
constexpr unsigned int kGroupCount = 4;

bool IsLatinLetter(std::uint32_t keysym) {
  return (keysym >= XK_a && keysym <= XK_z) || (keysym >= XK_A && keysym <= XK_Z);
}

}  // namespace

ModifierMasks FindModifierMasks(const std::array<std::vector<std::uint32_t>, 8>& keysymsByModifier) {
  ModifierMasks masks;
  masks.super = masks.hyper = 0;
  // Only Mod1..Mod5 (indices 3 to 7) are scanned, so Shift, Lock and Control never become Super or
  // Hyper. Example: Super_L on Mod4 gives super = 1 << 6 = 0x40.
  for (unsigned int bit = Mod1MapIndex; bit <= Mod5MapIndex; ++bit) {
    for (std::uint32_t keysym : keysymsByModifier[bit]) {
      if (keysym == XK_Super_L || keysym == XK_Super_R) masks.super |= 1u << bit;
      if (keysym == XK_Hyper_L || keysym == XK_Hyper_R) masks.hyper |= 1u << bit;
    }
  }
  // Removes Alt's bits from Super and Alt's and Super's from Hyper, so each bit maps to at most
  // one of the three, in the order Alt, Super, Hyper.
  masks.super &= ~masks.alt;
  masks.hyper &= ~(masks.alt | masks.super);
  return masks;
}

std::uint32_t TranslateModifiers(unsigned int state, const ModifierMasks& masks) {
  std::uint32_t result = 0;
  if (state & ShiftMask) result |= mods::Shift;
  if (state & ControlMask) result |= mods::Ctrl;
  if (state & masks.alt) result |= mods::Alt;
  if (state & masks.super) result |= mods::Super;
  if (state & masks.hyper) result |= mods::Hyper;
  return result;
}

KeyMeaning TranslateKey(unsigned int state, const KeyLookup& lookup, const ModifierMasks& masks) {
  KeySymbol symbol = lookup(state);
  const std::uint32_t held = TranslateModifiers(state, masks);
  if ((held & (mods::Ctrl | mods::Alt)) && !IsLatinLetter(symbol.keysym)) {
    for (unsigned int group = 0; group < kGroupCount; ++group) {
      // Keeps every other state bit and swaps only the group. Example: Ctrl in group 1 is 0x2004;
      // group 0 gives 0x0004. The loop tries groups 0 to 3 in order, and the first that gives a
      // Latin letter wins.
      const unsigned int other = (state & ~kGroupMask) | (group << kGroupShift);
      if (other == state) continue;
      KeySymbol latin = lookup(other);
      if (IsLatinLetter(latin.keysym)) {
        symbol = latin;
        break;
      }
    }
  }
  // NoSymbol is 0, so this returns the empty meaning, with keysym 0 and no modifiers.
  if (symbol.keysym == NoSymbol) return {};
  std::uint32_t result = held;
  // Only Shift is dropped; a Ctrl or Alt the key type consumed stays in the modifiers.
  if (symbol.consumed & ShiftMask) result &= ~mods::Shift;
  return {symbol.keysym, result};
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
      // Buttons 8 and up count as mouse buttons; 0 is ignored.
      return button >= 8 ? ButtonKind::Mouse : ButtonKind::Ignored;
  }
}

bool IsRealFocusChange(int mode, int detail) {
  // Events caused by starting or ending a grab are ignored whatever their detail.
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
