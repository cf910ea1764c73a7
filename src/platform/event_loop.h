#pragma once

// What waits on the program's one loop sees of it: descriptors to watch, deadlines and work posted
// for the next turn. Callbacks run on the loop's thread, one at a time, and may add or remove
// sources and deadlines, their own included. PollLoop is the loop itself; the accessibility
// bridge's module is handed this face alone and so carries none of the loop's code.

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform {

class EventLoop {
 public:
  virtual ~EventLoop() = default;

  using Clock = std::chrono::steady_clock;
  using SourceId = std::uint32_t;  // 0 names none
  using DeadlineId = std::uint32_t;
  // Called with poll()'s revents for the descriptor (POLLIN, POLLOUT, POLLERR, POLLHUP...).
  using ReadyFn = std::function<void(short revents)>;
  // Called before every wait. Returns true when the source already holds work (data buffered in a
  // library, say), so the wait must not block. It may change its own events or deadlines.
  using PrepareFn = std::function<bool()>;

  virtual SourceId AddSource(int fd, short events, ReadyFn onReady, PrepareFn prepare = {}) = 0;
  virtual void SetEvents(SourceId id, short events) = 0;
  virtual void RemoveSource(SourceId id) = 0;

  // Runs `fn` once, at the first wait that ends at or after `when`.
  virtual DeadlineId AddDeadline(Clock::time_point when, std::function<void()> fn) = 0;
  virtual void CancelDeadline(DeadlineId id) = 0;

  // Runs `fn` at the loop's next turn, after the sources that are ready then, in the order posted:
  // for work that must not run inside the caller (a library's callback, say).
  virtual void Post(std::function<void()> fn) = 0;
};

}  // namespace platform
