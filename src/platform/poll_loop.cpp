#include "platform/poll_loop.h"

#include <poll.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>

namespace platform {

EventLoop::SourceId PollLoop::AddSource(int fd, short events, ReadyFn onReady, PrepareFn prepare) {
  assert(fd >= 0 && onReady);
  SourceId id = nextSource_++;
  sources_.push_back({id, fd, events, std::move(onReady), std::move(prepare)});
  return id;
}

void PollLoop::SetEvents(SourceId id, short events) {
  for (Source& s : sources_)
    if (s.id == id && !s.removed) s.events = events;
}

void PollLoop::RemoveSource(SourceId id) {
  for (Source& s : sources_) {
    if (s.id != id) continue;
    // Callbacks may be running from this very vector: drop the entry once no wait is in progress.
    s.removed = true;
    s.onReady = nullptr;
    s.prepare = nullptr;
  }
  if (running_ == 0) Compact();
}

std::size_t PollLoop::SourceCount() const {
  return static_cast<std::size_t>(
      std::count_if(sources_.begin(), sources_.end(), [](const Source& s) { return !s.removed; }));
}

EventLoop::DeadlineId PollLoop::AddDeadline(Clock::time_point when, std::function<void()> fn) {
  assert(fn);
  DeadlineId id = nextDeadline_++;
  deadlines_.push_back({id, when, std::move(fn)});
  return id;
}

void PollLoop::CancelDeadline(DeadlineId id) {
  std::erase_if(deadlines_, [id](const Deadline& d) { return d.id == id; });
}

void PollLoop::Post(std::function<void()> fn) {
  assert(fn);
  posted_.push_back(std::move(fn));
}

bool PollLoop::RunPosted() {
  if (posted_.empty()) return false;
  // What the posted work posts in turn waits for the next turn.
  std::vector<std::function<void()>> now;
  now.swap(posted_);
  for (std::function<void()>& fn : now) fn();
  ++postedTurns_;
  return true;
}

void PollLoop::Compact() {
  std::erase_if(sources_, [](const Source& s) { return s.removed; });
}

bool PollLoop::Prepare() {
  bool busy = false;
  // By index: a prepare may add sources, which can move the vector.
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    if (sources_[i].removed || !sources_[i].prepare) continue;
    PrepareFn prepare = sources_[i].prepare;
    busy |= prepare();
  }
  return busy;
}

int PollLoop::TimeoutMs(bool wait, bool busy) const {
  if (!wait || busy || !posted_.empty()) return 0;
  if (deadlines_.empty()) return -1;
  Clock::time_point earliest = deadlines_.front().when;
  for (const Deadline& d : deadlines_) earliest = std::min(earliest, d.when);
  auto left = std::chrono::ceil<std::chrono::milliseconds>(earliest - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

bool PollLoop::RunDueDeadlines() {
  bool ran = false;
  const Clock::time_point now = Clock::now();
  // One at a time: a callback may add or cancel deadlines, so look again after each.
  for (;;) {
    auto due = std::min_element(deadlines_.begin(), deadlines_.end(),
                                [](const Deadline& a, const Deadline& b) { return a.when < b.when; });
    if (due == deadlines_.end() || due->when > now) return ran;
    std::function<void()> fn = std::move(due->fn);
    deadlines_.erase(due);
    fn();
    ran = true;
  }
}

bool PollLoop::RunOnce(bool wait) {
  ++running_;
  const bool busy = Prepare();
  std::vector<pollfd> fds;
  std::vector<SourceId> ids;
  fds.reserve(sources_.size());
  ids.reserve(sources_.size());
  for (const Source& s : sources_) {
    if (s.removed) continue;
    fds.push_back({s.fd, s.events, 0});
    ids.push_back(s.id);
  }
  const int timeout = TimeoutMs(wait, busy);
  int n = 0;
  // Nothing to wait for and no time to wait: no system call.
  if (!fds.empty() || timeout != 0)
    while ((n = poll(fds.data(), fds.size(), timeout)) < 0 && errno == EINTR) {
    }
  bool ran = busy;
  for (std::size_t i = 0; n > 0 && i < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    --n;
    // Looked up again each time: an earlier callback may have removed or added sources.
    auto it = std::find_if(sources_.begin(), sources_.end(),
                           [&](const Source& s) { return s.id == ids[i] && !s.removed; });
    if (it == sources_.end()) continue;
    ReadyFn onReady = it->onReady;
    onReady(fds[i].revents);
    ran = true;
  }
  ran |= RunDueDeadlines();
  ran |= RunPosted();
  if (--running_ == 0) Compact();
  return ran;
}

}  // namespace platform
