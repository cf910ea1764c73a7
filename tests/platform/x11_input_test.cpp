#include <gtest/gtest.h>

#include <array>

#include "platform/backend.h"
#include "platform/x11/wire/input_translation.h"
#include "platform/x11/wire/key_state.h"

// Last: X.h defines None, FocusIn and other names as macros.
#include <X11/X.h>

namespace {

using platform::x11::ButtonKind;
namespace mods = platform::mods;

TEST(X11Input, ModifierMasksMapToShiftCtrlAltOnly) {
  struct Case {
    unsigned int state;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {0, 0},
      {ShiftMask, mods::Shift},
      {ControlMask, mods::Ctrl},
      {Mod1Mask, mods::Alt},
      {ShiftMask | ControlMask | Mod1Mask, mods::Shift | mods::Ctrl | mods::Alt},
      // Caps Lock, Num Lock (Mod2), Super (Mod4) and held buttons are not modifiers here.
      {LockMask | Mod2Mask | Mod4Mask | Button1Mask, 0},
      {ControlMask | Mod2Mask | Button3Mask, mods::Ctrl},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::x11::TranslateModifiers(c.state), c.expected) << "state " << c.state;
  }
}

TEST(X11Input, ButtonNumbersSplitIntoMouseWheelAndIgnored) {
  struct Case {
    unsigned int button;
    ButtonKind expected;
  };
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
  vector[116 / 8] = static_cast<char>(1 << (116 % 8));
  vector[255 / 8] = static_cast<char>(0x80);
  keys.Assign(vector);
  EXPECT_FALSE(keys.IsDown(38));
  EXPECT_TRUE(keys.IsDown(116));
  EXPECT_TRUE(keys.IsDown(255));
  EXPECT_FALSE(keys.Press(38)) << "so the next press of it is not taken for a repeat";
  EXPECT_TRUE(keys.Press(116));
}

}  // namespace
