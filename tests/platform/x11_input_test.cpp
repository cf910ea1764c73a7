/*
 * Checks the pure X11 input helpers against core event values. TranslateModifiers keeps Shift and
 * Control and maps other state bits through ModifierMasks, which FindModifierMasks derives from
 * the server's modifier mapping. TranslateKey asks a lookup callback for a keycode's symbol under
 * given states, falls back to a Latin group for shortcuts, and drops modifiers the key's type has
 * used. The remaining tests sort button numbers and focus events. KeyState remembers which keys
 * are down, so a second press counts as a repeat.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/backend.h"
#include "platform/x11/wire/input_translation.h"
#include "platform/x11/wire/key_state.h"

// Last: X.h defines None, FocusIn and other names as macros.
#include <X11/X.h>
#include <X11/keysym.h>

namespace {

using platform::x11::ButtonKind;
namespace mods = platform::mods;

TEST(X11Input, ModifierMasksMapToShiftCtrlAltSuperHyper) {
  struct Case {
    unsigned int state;
    platform::x11::ModifierMasks masks;
    std::uint32_t expected;
  };
  // With no masks given, Mod1 counts as Alt, Mod4 as Super, and no bit counts as Hyper. hyperApart
  // gives Hyper its own bit, Mod3.
  const platform::x11::ModifierMasks hyperApart{.alt = Mod1Mask, .super = Mod4Mask, .hyper = Mod3Mask};
  const Case cases[] = {
      {0, {}, 0},
      {ShiftMask, {}, mods::Shift},
      {ControlMask, {}, mods::Ctrl},
      {Mod1Mask, {}, mods::Alt},
      {Mod4Mask, {}, mods::Super},
      {ShiftMask | ControlMask | Mod1Mask, {}, mods::Shift | mods::Ctrl | mods::Alt},
      // Caps Lock, Num Lock (Mod2), AltGr (Mod5) and held buttons are not modifiers here.
      {LockMask | Mod2Mask | Mod5Mask | Button1Mask, {}, 0},
      {ControlMask | Mod2Mask | Button3Mask, {}, mods::Ctrl},
      {Mod3Mask | Mod4Mask, hyperApart, mods::Super | mods::Hyper},
      {Mod3Mask, {}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::x11::TranslateModifiers(c.state, c.masks), c.expected) << "state " << c.state;
  }
}

TEST(X11Input, SuperAndHyperBitsComeFromTheModifierMapping) {
  using platform::x11::FindModifierMasks;
  // Each slot lists the keysyms bound to one modifier bit, indexed Shift, Lock, Control, then Mod1
  // to Mod5.
  std::array<std::vector<std::uint32_t>, 8> map;
  map[Mod1MapIndex] = {XK_Alt_L, XK_Meta_L};
  map[Mod2MapIndex] = {XK_Num_Lock};
  map[Mod4MapIndex] = {XK_Super_L, XK_Super_R, XK_Hyper_L};  // Debian's default: both on Mod4
  auto masks = FindModifierMasks(map);
  EXPECT_EQ(masks.alt, static_cast<unsigned>(Mod1Mask));
  EXPECT_EQ(masks.super, static_cast<unsigned>(Mod4Mask));
  // When Super and Hyper share Mod4, the bit goes to Super and Hyper gets none.
  EXPECT_EQ(masks.hyper, 0u);

  map[Mod3MapIndex] = {XK_Hyper_R};
  map[Mod4MapIndex] = {XK_Super_L};
  masks = FindModifierMasks(map);
  EXPECT_EQ(masks.super, static_cast<unsigned>(Mod4Mask));
  EXPECT_EQ(masks.hyper, static_cast<unsigned>(Mod3Mask));

  map = {};
  map[Mod1MapIndex] = {XK_Alt_L, XK_Super_L};  // Alt stays Alt whatever else shares its bit
  masks = FindModifierMasks(map);
  EXPECT_EQ(masks.alt, static_cast<unsigned>(Mod1Mask));
  // Mod1 is already Alt, so a Super key on it yields no Super bit.
  EXPECT_EQ(masks.super, 0u);
}

// Three keys of a keyboard with a Cyrillic first group and a US second one ("ru,us"), as XKB
// types them: letters look at Shift and Lock, the keypad at Shift and NumLock, arrows at nothing.
constexpr unsigned int kKeyC = 54, kKeyKP2 = 88, kKeyDown = 116, kKey1 = 10;
// The keyboard group sits in bits 13 and 14 of the state, so this bit selects the second group.
constexpr unsigned int kGroup2 = 1u << 13;

// RuUsKey returns the keysym plus the state bits its key type consults. TranslateKey removes those
// bits from the reported modifiers. For example, Ctrl+Shift+C gives C with only Ctrl, while
// Shift+Down keeps Shift.
platform::x11::KeySymbol RuUsKey(unsigned int keycode, unsigned int state) {
  const bool group2 = (state >> 13) & 1;
  const bool shift = state & ShiftMask;
  switch (keycode) {
    case kKeyC: {
      // A letter is a capital when exactly one of Shift and Lock is on.
      const bool upper = shift != bool(state & LockMask);
      std::uint32_t keysym = group2 ? (upper ? XK_C : XK_c) : (upper ? XK_Cyrillic_ES : XK_Cyrillic_es);
      return {keysym, ShiftMask | LockMask};
    }
    case kKey1:
      return {static_cast<std::uint32_t>(shift ? XK_exclam : XK_1), ShiftMask};
    case kKeyKP2:
      // The keypad key gives the digit when exactly one of Shift and NumLock is on.
      return {static_cast<std::uint32_t>(shift != bool(state & Mod2Mask) ? XK_KP_2 : XK_KP_Down),
              ShiftMask | Mod2Mask};
    case kKeyDown:
      return {XK_Down, 0};
    default:
      return {};
  }
}

TEST(X11Input, KeysTranslateWithTheirGroupAndStateAndShortcutsFallBackToALatinGroup) {
  struct Case {
    const char* what;
    unsigned int keycode;
    unsigned int state;
    std::uint32_t keysym;
    std::uint32_t mods;
  };
  const Case cases[] = {
      {"Cyrillic letter in the first group", kKeyC, 0, XK_Cyrillic_es, 0},
      {"Latin letter in the second group", kKeyC, kGroup2, XK_c, 0},
      {"Ctrl+C with the Cyrillic group active", kKeyC, ControlMask, XK_c, mods::Ctrl},
      {"Ctrl+C with the US group active", kKeyC, ControlMask | kGroup2, XK_c, mods::Ctrl},
      {"Ctrl+Shift+C keeps the level", kKeyC, ControlMask | ShiftMask, XK_C, mods::Ctrl},
      {"Caps Lock gives the capital", kKeyC, ControlMask | LockMask, XK_C, mods::Ctrl},
      {"Alt mnemonics fall back too", kKeyC, Mod1Mask, XK_c, mods::Alt},
      {"Super alone does not fall back", kKeyC, Mod4Mask, XK_Cyrillic_es, mods::Super},
      {"a digit is no letter and stays", kKey1, ControlMask, XK_1, mods::Ctrl},
      {"Shift picks the digit row's symbol", kKey1, ShiftMask, XK_exclam, 0},
      {"keypad without NumLock moves", kKeyKP2, 0, XK_KP_Down, 0},
      {"keypad with NumLock is the digit", kKeyKP2, Mod2Mask, XK_KP_2, 0},
      {"Shift with NumLock moves, Shift used up", kKeyKP2, Mod2Mask | ShiftMask, XK_KP_Down, 0},
      {"Shift without NumLock is the digit", kKeyKP2, ShiftMask, XK_KP_2, 0},
      {"Shift+Down extends, Shift kept", kKeyDown, ShiftMask, XK_Down, mods::Shift},
      {"Ctrl+Down in the Cyrillic group", kKeyDown, ControlMask, XK_Down, mods::Ctrl},
      {"a key with no symbol", 9, ControlMask, 0, 0},
  };
  for (const Case& c : cases) {
    // Passing the lookup, rather than one result, lets TranslateKey retry under other states. Ctrl
    // on the Cyrillic key is retried in the Latin group and yields c. Super alone gets no retry.
    auto lookup = [&](unsigned int state) { return RuUsKey(c.keycode, state); };
    const platform::x11::KeyMeaning meaning = platform::x11::TranslateKey(c.state, lookup, {});
    EXPECT_EQ(meaning.keysym, c.keysym) << c.what;
    EXPECT_EQ(meaning.mods, c.mods) << c.what;
  }
}

TEST(X11Input, ButtonNumbersSplitIntoMouseWheelAndIgnored) {
  struct Case {
    unsigned int button;
    ButtonKind expected;
  };
  // Buttons 1 to 3 and 8 upward count as mouse buttons, 4 and 5 as wheel steps, and 0, 6 and 7 are
  // ignored.
  const Case cases[] = {
      {1, ButtonKind::Mouse},   {2, ButtonKind::Mouse},     {3, ButtonKind::Mouse},
      {4, ButtonKind::WheelUp}, {5, ButtonKind::WheelDown}, {6, ButtonKind::Ignored},
      {7, ButtonKind::Ignored}, {8, ButtonKind::Mouse},     {9, ButtonKind::Mouse},
      {0, ButtonKind::Ignored}, {255, ButtonKind::Mouse},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::x11::ClassifyButton(c.button), c.expected) << "button " << c.button;
  }
}

TEST(X11Input, OnlyRealFocusChangesCount) {
  struct Case {
    int mode;
    int detail;
    bool expected;
  };
  // Normal and while-grabbed modes count with nonlinear, ancestor and virtual details. Inferior,
  // pointer, pointer-root and no-detail events do not count, and neither do grab and ungrab modes.
  const Case cases[] = {
      {NotifyNormal, NotifyNonlinear, true},
      {NotifyNormal, NotifyNonlinearVirtual, true},
      {NotifyNormal, NotifyAncestor, true},  // a window manager focusing its frame, then the client
      {NotifyNormal, NotifyVirtual, true},
      {NotifyWhileGrabbed, NotifyNonlinear, true},
      {NotifyNormal, NotifyInferior, false},
      {NotifyNormal, NotifyPointer, false},  // pointer-root focus following the pointer
      {NotifyNormal, NotifyPointerRoot, false},
      {NotifyNormal, NotifyDetailNone, false},
      {NotifyGrab, NotifyNonlinear, false},  // a keyboard grab, e.g. a window manager's Alt+Tab
      {NotifyUngrab, NotifyNonlinear, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::x11::IsRealFocusChange(c.mode, c.detail), c.expected)
        << "mode " << c.mode << " detail " << c.detail;
  }
}

TEST(X11KeyState, APressOfAKeyAlreadyDownIsARepeat) {
  platform::x11::KeyState keys;
  // Press returns true only when the key is already down.
  EXPECT_FALSE(keys.Press(116));
  EXPECT_TRUE(keys.Press(116));
  EXPECT_TRUE(keys.Press(116));
  EXPECT_FALSE(keys.Press(50)) << "another key is a new press while the first is held";
  keys.Release(116);
  EXPECT_FALSE(keys.Press(116));
  EXPECT_TRUE(keys.IsDown(50));
}

TEST(X11KeyState, TheServersKeyVectorReplacesTheState) {
  platform::x11::KeyState keys;
  keys.Press(38);  // released while another client had the focus: we never saw the release
  std::array<char, 32> vector{};
  // The vector holds one bit per keycode, 0 to 255, in 32 bytes. Keycode 116 is bit 4 of byte 14,
  // and 255 is the top bit of byte 31.
  vector[116 / 8] = static_cast<char>(1 << (116 % 8));
  vector[255 / 8] = static_cast<char>(0x80);
  // Assign replaces everything known before, so keycode 38, pressed earlier, is no longer down.
  keys.Assign(vector);
  EXPECT_FALSE(keys.IsDown(38));
  EXPECT_TRUE(keys.IsDown(116));
  EXPECT_TRUE(keys.IsDown(255));
  EXPECT_FALSE(keys.Press(38)) << "so the next press of it is not taken for a repeat";
  EXPECT_TRUE(keys.Press(116));
}

}  // namespace
