#pragma once

// The program's one wait: every file descriptor that can bring work (the display connection, a
// D-Bus connection, a pipe) and every deadline, served by a single poll(). With no deadline set it
// blocks without a time-out, so an idle program uses no CPU. Single-threaded: callbacks run inside
// RunOnce, on the caller's thread, and may add or remove sources and deadlines, their own included.

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

// What the accessibility bridge's module calls is virtual: it reaches the program's loop through
// the object itself, carrying no copy of this code and linking no symbol of the program.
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

  virtual SourceId AddSource(int fd, short events, ReadyFn onReady, PrepareFn prepare = {});
  virtual void SetEvents(SourceId id, short events);
  virtual void RemoveSource(SourceId id);

  // Runs `fn` once, at the first wait that ends at or after `when`.
  virtual DeadlineId AddDeadline(Clock::time_point when, std::function<void()> fn);
  virtual void CancelDeadline(DeadlineId id);

  // Runs `fn` at the loop's next turn, after the sources that are ready then, in the order posted:
  // for work that must not run inside the caller (a library's callback, say). Turns that run
  // posted work are counted, so that whoever waits can tell and look again at once.
  virtual void Post(std::function<void()> fn);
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
