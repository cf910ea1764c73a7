#pragma once

#include <optional>
#include <string>

#include "platform/x11/connection.h"
#include "platform/x11/wire/input_translation.h"

namespace platform::x11 {

// The keyboard as the server maps it now: keysyms by group and level, and which modifier bits
// are Alt, Super and Hyper. Follows the mapping when another client changes it.
class Keyboard {
 public:
  explicit Keyboard(Connection& connection) : connection_(connection) {}

  // The key's meaning in the event's group and modifier state.
  KeyMeaning Translate(const XKeyEvent& e);
  // The key as assistive technology is told of it: its own symbol in the event's group and state
  // (not the Latin stand-in shortcuts get), and what it types or else that symbol's name.
  struct Description {
    std::uint32_t keysym = 0;
    std::string text;
    bool typesText = false;
  };
  Description Describe(const XKeyEvent& e);
  // Our mods:: bits for the state of any input event.
  std::uint32_t Modifiers(unsigned int state) { return TranslateModifiers(state, Masks()); }

  // Events already queued keep the modifier bits as they were until the next Prefetch.
  void OnMappingNotify(XMappingEvent& e);
  // Reads the modifier map and the key map now, so that no input waits for them: after the first
  // frame, and again after a mapping change.
  void Prefetch();

 private:
  const ModifierMasks& Masks();

  Connection& connection_;
  std::optional<ModifierMasks> masks_;  // read by Prefetch, or on first use without one
};

}  // namespace platform::x11
