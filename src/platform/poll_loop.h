#pragma once

// The program's one wait: every file descriptor that can bring work (the display connection, a
// D-Bus connection, a pipe) and every deadline, served by a single poll(). With no deadline set it
// blocks without a time-out, so an idle program uses no CPU. Single-threaded: callbacks run inside
// RunOnce, on the caller's thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/event_loop.h"

namespace platform {

class PollLoop final : public EventLoop {
 public:
  SourceId AddSource(int fd, short events, ReadyFn onReady, PrepareFn prepare = {}) override;
  void SetEvents(SourceId id, short events) override;
  void RemoveSource(SourceId id) override;
  DeadlineId AddDeadline(Clock::time_point when, std::function<void()> fn) override;
  void CancelDeadline(DeadlineId id) override;
  // Turns that run posted work are counted, so that whoever waits can tell and look again at once.
  void Post(std::function<void()> fn) override;
  std::uint64_t PostedTurns() const { return postedTurns_; }

  // Prepares every source, then waits (blocking only when `wait` and no source said it has work)
  // until a descriptor is ready or the earliest deadline passes, and runs the callbacks of what is
  // ready and of every deadline due. Returns true when a prepare reported work or a callback ran.
  bool RunOnce(bool wait);

  std::size_t SourceCount() const;
  std::size_t DeadlineCount() const { return deadlines_.size(); }
  std::size_t PostedCount() const { return posted_.size(); }

 private:
  struct Source {
    SourceId id;
    int fd;
    short events;
    ReadyFn onReady;
    PrepareFn prepare;
    bool removed = false;
  };
  struct Deadline {
    DeadlineId id;
    Clock::time_point when;
    std::function<void()> fn;
  };

  bool Prepare();
  int TimeoutMs(bool wait, bool busy) const;
  bool RunDueDeadlines();
  bool RunPosted();
  void Compact();

  std::vector<Source> sources_;
  std::vector<Deadline> deadlines_;  // unordered; there are only ever a few
  std::vector<std::function<void()>> posted_;
  std::uint64_t postedTurns_ = 0;
  SourceId nextSource_ = 1;
  DeadlineId nextDeadline_ = 1;
  int running_ = 0;  // nesting depth of RunOnce; removed sources are erased at depth 0
};

}  // namespace platform
