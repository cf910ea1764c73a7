#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "a11y/accessibility_bridge.h"
#include "platform/backend.h"

namespace ui {

// Input held back while a screen reader decides on a key: each key it asks to see waits for its
// answer, and every message that comes after a waiting one waits behind it, so none overtakes
// another. The application consults it once per message.
class TInputHold {
 public:
  // `decided` runs from a loop turn of its own whenever held messages may have become ready: an
  // answer can come from inside the bus library, which must not run input.
  TInputHold(platform::EventLoop& loop, std::function<void()> decided);

  // Takes `e` when it must wait: a key offered now to `reader` (when it asks for keys), or
  // anything behind a held message. False when it may be handled at once.
  bool Take(const platform::Event& e, platform::a11y::Bridge* reader);
  // The oldest held message whose answer let it through, taken off; keys taken by the reader are
  // dropped on the way. Nothing while the oldest still waits.
  std::optional<platform::Event> Next();
  bool Empty() const { return held_.empty(); }
  // Answers that come after this are ignored.
  void Close() { closed_ = true; }

 private:
  enum class Fate { Waiting, Deliver, Drop };
  struct Held {
    platform::Event event;
    Fate fate = Fate::Deliver;
    std::uint64_t id = 0;
  };
  void Answered(std::uint64_t id, bool taken);

  platform::EventLoop& loop_;
  std::function<void()> decided_;
  std::deque<Held> held_;  // in arrival order
  std::uint64_t lastId_ = 0;
  bool decidedPosted_ = false;  // a loop turn will run decided_
  bool closed_ = false;
};

}  // namespace ui
