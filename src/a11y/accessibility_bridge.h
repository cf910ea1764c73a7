#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "a11y/accessible_tree.h"
#include "platform/event_loop.h"

namespace platform::a11y {

// A key pressed or released in one of the program's windows, in the window system's own terms.
struct KeyStroke {
  bool press = true;
  std::uint32_t keysym = 0;
  std::uint32_t scanCode = 0;
  std::uint32_t nativeState = 0;
  std::uint32_t time = 0;  // ms
  std::string text;        // what it types, or its symbol's name
  bool typesText = false;
};

// Puts a Tree on an accessibility bus and tells its clients of the changes. Made after the first
// frame; it finds out by itself whether it is wanted and does nothing while it is not.
class Bridge {
 public:
  virtual ~Bridge() = default;
  // True while some client can hear the events; when false, the program need not compute them.
  virtual bool Listening() const = 0;
  // Events in the order they happened, after the tree already shows their outcome.
  virtual void Post(std::span<const Event> events) = 0;

  // True while some client (a screen reader) asks to see keys before the program acts on them.
  virtual bool WantsKeys() const { return false; }
  // Shows it a key. `answer` runs once, at once or later from the loop: true when the client took
  // the key for itself, so the program must not act on it.
  virtual void OfferKey(const KeyStroke& /*key*/, std::function<void(bool taken)> answer) { answer(false); }
};

// Returns nullptr when accessibility cannot come at all (turned off, no bus, no library).
using BridgeFactory = std::function<std::unique_ptr<Bridge>(EventLoop& loop, Tree& tree)>;

}  // namespace platform::a11y
