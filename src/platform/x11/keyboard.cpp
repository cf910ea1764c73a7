#include "platform/x11/keyboard.h"

namespace platform::x11 {

KeyMeaning Keyboard::Translate(const XKeyEvent& e) {
  Display* display = connection_.Dpy();
  const auto keycode = static_cast<KeyCode>(e.keycode);
  KeyLookup lookup = [display, keycode](unsigned int state) {
    KeySymbol symbol;
    KeySym keysym = NoSymbol;
    if (XkbLookupKeySym(display, keycode, state, &symbol.consumed, &keysym))
      symbol.keysym = static_cast<std::uint32_t>(keysym);
    return symbol;
  };
  return TranslateKey(e.state, lookup, Masks());
}

void Keyboard::OnMappingNotify(XMappingEvent& e) {
  if (e.request == MappingPointer) return;
  XRefreshKeyboardMapping(&e);
  masks_.reset();
}

const ModifierMasks& Keyboard::Masks() {
  if (masks_) return *masks_;
  Display* display = connection_.Dpy();
  std::array<std::vector<std::uint32_t>, 8> keysyms;
  if (XModifierKeymap* map = XGetModifierMapping(display)) {
    for (int modifier = 0; modifier < 8; ++modifier) {
      for (int i = 0; i < map->max_keypermod; ++i) {
        KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
        if (code == 0) continue;
        for (int level = 0; level < 2; ++level) {
          KeySym keysym = XkbKeycodeToKeysym(display, code, 0, level);
          if (keysym != NoSymbol)
            keysyms[static_cast<std::size_t>(modifier)].push_back(static_cast<std::uint32_t>(keysym));
        }
      }
    }
    XFreeModifiermap(map);
    masks_ = FindModifierMasks(keysyms);
  } else {
    masks_ = ModifierMasks{};
  }
  return *masks_;
}

}  // namespace platform::x11
