#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/event_loop.h"

namespace platform::atspi::module {

// The program's loop as the bridge's module hands it to the bridge: each call goes on to the
// program's loop, and every callback the bridge gives is caught, so nothing of the module raises
// into the program's loop. After an error the module's sources and deadlines leave the program's
// loop (a source whose callback keeps failing would be ready at every turn), later callbacks do
// nothing, and `onError` is told once.
class GuardedLoop final : public EventLoop {
 public:
  GuardedLoop(EventLoop& host, std::function<void(const char* what)> onError);
  // What the bridge left on the program's loop goes with it; posted work finds it gone.
  ~GuardedLoop() override;
  GuardedLoop(const GuardedLoop&) = delete;
  GuardedLoop& operator=(const GuardedLoop&) = delete;

  SourceId AddSource(int fd, short events, ReadyFn onReady, PrepareFn prepare = {}) override;
  void SetEvents(SourceId id, short events) override;
  void RemoveSource(SourceId id) override;
  DeadlineId AddDeadline(Clock::time_point when, std::function<void()> fn) override;
  void CancelDeadline(DeadlineId id) override;
  void Post(std::function<void()> fn) override;

  bool Failed() const { return failed_; }

 private:
  template <class Fn>
  void Guard(Fn&& fn) noexcept;
  void Fail(const char* what) noexcept;

  EventLoop& host_;
  std::function<void(const char* what)> onError_;
  std::vector<SourceId> hostSources_;
  std::vector<DeadlineId> hostDeadlines_;
  bool failed_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::atspi::module
