/*
 * Passes each registration on to the host loop and records the ids of the sources and deadlines it
 * added. Every callback is wrapped in Guard, so an error it raises goes to Fail. Fail sets
 * failed_, takes every recorded id off the host and reports to onError_. After that, callbacks are
 * skipped and the adding calls return 0. The destructor clears the same records and lowers the
 * alive_ flag, which closures already posted hold a copy of.
 */
#include "a11y/atspi/module/guarded_loop.h"

#include <algorithm>
#include <utility>

#include "a11y/atspi/module/catch_all.h"

namespace platform::atspi::module {

GuardedLoop::GuardedLoop(EventLoop& host, std::function<void(const char* what)> onError)
    : host_(host), onError_(std::move(onError)) {}

GuardedLoop::~GuardedLoop() {
  *alive_ = false;
  for (SourceId id : hostSources_) host_.RemoveSource(id);
  for (DeadlineId id : hostDeadlines_) host_.CancelDeadline(id);
}

template <class Fn>
void GuardedLoop::Guard(Fn&& fn) noexcept {
  if (!failed_) CatchAll(std::forward<Fn>(fn), [this](const char* what) { Fail(what); });
}

void GuardedLoop::Fail(const char* what) noexcept {
  failed_ = true;
  // The lists are emptied before the host is called, so the destructor and later RemoveSource or
  // CancelDeadline calls have nothing left to hand the host.
  for (SourceId id : std::exchange(hostSources_, {})) host_.RemoveSource(id);
  for (DeadlineId id : std::exchange(hostDeadlines_, {})) host_.CancelDeadline(id);
  if (onError_) onError_(what);
}

EventLoop::SourceId GuardedLoop::AddSource(int fd, short events, ReadyFn onReady, PrepareFn prepare) {
  if (failed_) return 0;
  ReadyFn ready = [this, onReady = std::move(onReady)](short revents) { Guard([&] { onReady(revents); }); };
  PrepareFn guardedPrepare;
  if (prepare)
    guardedPrepare = [this, prepare = std::move(prepare)] {
      bool busy = false;
      Guard([&] { busy = prepare(); });
      return busy;
    };
  const SourceId id = host_.AddSource(fd, events, std::move(ready), std::move(guardedPrepare));
  hostSources_.push_back(id);
  return id;
}

void GuardedLoop::SetEvents(SourceId id, short events) {
  if (!failed_) host_.SetEvents(id, events);
}

void GuardedLoop::RemoveSource(SourceId id) {
  // Only an id this loop added and still records reaches the host; a repeated call, or one after
  // Fail, does nothing.
  if (std::erase(hostSources_, id) > 0) host_.RemoveSource(id);
}

EventLoop::DeadlineId GuardedLoop::AddDeadline(Clock::time_point when, std::function<void()> fn) {
  if (failed_) return 0;
  // The id is known only once added: the callback finds it through a shared slot.
  auto self = std::make_shared<DeadlineId>(0);
  const DeadlineId id = host_.AddDeadline(when, [this, self, fn = std::move(fn)] {
    // The id leaves the list before fn runs, so cancelling it afterwards, even from inside fn, no
    // longer reaches the host.
    std::erase(hostDeadlines_, *self);
    Guard(fn);
  });
  *self = id;
  hostDeadlines_.push_back(id);
  return id;
}

void GuardedLoop::CancelDeadline(DeadlineId id) {
  if (std::erase(hostDeadlines_, id) > 0) host_.CancelDeadline(id);
}

void GuardedLoop::Post(std::function<void()> fn) {
  if (failed_) return;
  // Posted work is not recorded for removal, so the shared flag is how the destructor reaches it.
  host_.Post([this, alive = alive_, fn = std::move(fn)] {
    if (*alive) Guard(fn);
  });
}

}  // namespace platform::atspi::module
