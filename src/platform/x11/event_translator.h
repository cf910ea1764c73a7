#pragma once

#include <map>
#include <span>

#include "platform/backend.h"
#include "platform/x11/connection.h"
#include "platform/x11/keyboard.h"
#include "platform/x11/wire/key_state.h"

namespace platform::x11 {

// Turns the input-side X events of our windows into ours: buttons, wheel, motion, keys, focus,
// exposure and the close request. Structure events stay with the back end.
class EventTranslator {
 public:
  explicit EventTranslator(Connection& connection) : connection_(connection), keyboard_(connection) {}

  // Fills `out` and returns true when the event means something to the application. May take
  // further queued events that it folds into this one (motion, a series of exposures).
  bool Translate(XEvent& event, Event& out);

  // The keyboard's state as the server reports it after each FocusIn.
  void AssignKeymap(std::span<const char, 32> keyVector) { keys_.Assign(keyVector); }
  void OnMappingNotify(XMappingEvent& e) { keyboard_.OnMappingNotify(e); }
  // The keyboard's maps read ahead of the first input, so no press waits on a reply.
  void PrefetchKeyboard() { keyboard_.Prefetch(); }
  void Forget(::Window window) { exposed_.erase(window); }

 private:
  bool TranslateButton(const XButtonEvent& e, bool press, Event& out);
  bool TranslateMotion(XEvent& event, Event& out);
  bool TranslateKeyPress(XKeyEvent& e, Event& out);
  bool TranslateKeyRelease(const XKeyEvent& e, Event& out);
  // A key's meaning for the program and its description for assistive technology.
  bool TranslateKey(const XKeyEvent& e, EventType type, Event& out);
  bool TranslateExpose(const XExposeEvent& e, Event& out);

  Connection& connection_;
  Keyboard keyboard_;
  KeyState keys_;
  std::map<::Window, gfx::Rect> exposed_;  // the union so far of an Expose series, by window
};

}  // namespace platform::x11
