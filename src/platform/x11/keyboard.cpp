/*
 * Answers key and modifier questions from the server's current keyboard tables. Key events are
 * looked up through Xkb in the event's own state. Modifier bits are mapped through masks that are
 * derived from the server's modifier map and cached in masks_ until Prefetch discards them.
 */
#include "platform/x11/keyboard.h"

#include "platform/x11/wire/text_encoding.h"

namespace platform::x11 {

KeyMeaning Keyboard::Translate(const XKeyEvent& e) {
  Display* display = connection_.Dpy();
  const auto keycode = static_cast<KeyCode>(e.keycode);
  // TranslateKey calls this lookup with a state of its own choosing, and consumed reports which
  // modifier bits the lookup used.
  KeyLookup lookup = [display, keycode](unsigned int state) {
    KeySymbol symbol;
    KeySym keysym = NoSymbol;
    if (XkbLookupKeySym(display, keycode, state, &symbol.consumed, &keysym))
      symbol.keysym = static_cast<std::uint32_t>(keysym);
    return symbol;
  };
  return TranslateKey(e.state, lookup, Masks());
}

Keyboard::Description Keyboard::Describe(const XKeyEvent& e) {
  Description d;
  unsigned int consumed = 0;
  KeySym keysym = NoSymbol;
  if (!XkbLookupKeySym(connection_.Dpy(), static_cast<KeyCode>(e.keycode), e.state, &consumed, &keysym) ||
      keysym == NoSymbol)
    return d;
  d.keysym = static_cast<std::uint32_t>(keysym);
  // Held with Ctrl or Alt, a letter is a shortcut, not text.
  const std::uint32_t mods = Modifiers(e.state);
  if ((mods & (mods::Ctrl | mods::Alt)) == 0) d.text = KeysymToUtf8(d.keysym);
  d.typesText = !d.text.empty();
  // When the key types nothing, the keysym's name, if Xlib has one, stands in as text while
  // typesText stays false.
  if (!d.typesText)
    if (const char* name = XKeysymToString(keysym)) d.text = name;
  return d;
}

void Keyboard::OnMappingNotify(XMappingEvent& e) {
  // A change to the pointer mapping leaves the keyboard tables alone.
  if (e.request == MappingPointer) return;
  XRefreshKeyboardMapping(&e);
}

void Keyboard::Prefetch() {
  // Resetting forces a fresh read, because after a mapping change the cached masks may be stale.
  masks_.reset();
  Masks();
}

const ModifierMasks& Keyboard::Masks() {
  if (masks_) return *masks_;
  Display* display = connection_.Dpy();
  std::array<std::vector<std::uint32_t>, 8> keysyms;
  if (XModifierKeymap* map = XGetModifierMapping(display)) {
    // The map holds max_keypermod keycodes for each of the 8 modifiers, with 0 marking an empty
    // slot. Levels 0 and 1 of group 0 are collected for each key.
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
    // Without a modifier map, empty masks are cached, so the request is not repeated on every
    // event.
    masks_ = ModifierMasks{};
  }
  return *masks_;
}

}  // namespace platform::x11
