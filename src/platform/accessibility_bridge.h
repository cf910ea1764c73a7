#pragma once

#include <functional>
#include <memory>
#include <span>

#include "platform/accessible_tree.h"
#include "platform/event_loop.h"

namespace platform::a11y {

// Puts a Tree on an accessibility bus and tells its clients of the changes. Made after the first
// frame; it finds out by itself whether it is wanted and does nothing while it is not.
class Bridge {
 public:
  virtual ~Bridge() = default;
  // True while some client can hear the events; when false, the program need not compute them.
  virtual bool Listening() const = 0;
  // Events in the order they happened, after the tree already shows their outcome.
  virtual void Post(std::span<const Event> events) = 0;
};

// Returns nullptr when accessibility cannot come at all (turned off, no bus, no library).
using BridgeFactory = std::function<std::unique_ptr<Bridge>(EventLoop& loop, Tree& tree)>;

}  // namespace platform::a11y
