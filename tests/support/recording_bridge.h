#pragma once

// A bridge that records the events the application tells it, for tests of what a screen reader
// would hear; and the events' shorthand.

#include <ostream>
#include <span>
#include <vector>

#include "a11y/accessibility_bridge.h"

namespace platform::a11y {
inline void PrintTo(const Event& e, std::ostream* os) {
  *os << "{kind " << static_cast<int>(e.kind) << ", node " << e.node << ", state "
      << static_cast<int>(e.state) << (e.on ? " on" : " off") << ", child " << e.child << ", index "
      << e.index << "}";
}
}  // namespace platform::a11y

namespace testing_support {

class RecordingBridge : public platform::a11y::Bridge {
 public:
  // Listening while `*listening` holds, or always without it.
  explicit RecordingBridge(std::vector<platform::a11y::Event>& out, const bool* listening = nullptr)
      : out_(out), listening_(listening) {}
  bool Listening() const override { return !listening_ || *listening_; }
  void Post(std::span<const platform::a11y::Event> events) override {
    out_.insert(out_.end(), events.begin(), events.end());
  }

 private:
  std::vector<platform::a11y::Event>& out_;
  const bool* listening_;
};

inline platform::a11y::Event StateEv(platform::a11y::NodeId node, platform::a11y::State state, bool on) {
  return {.kind = platform::a11y::EventKind::StateChanged, .node = node, .state = state, .on = on};
}
inline platform::a11y::Event Kind(platform::a11y::EventKind kind, platform::a11y::NodeId node,
                                  platform::a11y::NodeId child = platform::a11y::kNoNode) {
  return {.kind = kind, .node = node, .child = child};
}

// ChildAdded or ChildRemoved: `child` at `index` among `parent`'s children.
inline platform::a11y::Event ChildEv(platform::a11y::EventKind kind, platform::a11y::NodeId parent,
                                     platform::a11y::NodeId child, int index) {
  return {.kind = kind, .node = parent, .child = child, .index = index};
}

}  // namespace testing_support
