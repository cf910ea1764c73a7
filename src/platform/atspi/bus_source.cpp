#include "platform/atspi/bus_source.h"

#include <poll.h>

namespace platform::atspi {

BusSource::BusSource(const SdBusApi& api, sd_bus* bus, EventLoop& loop, std::function<void()> onLost)
    : api_(api), bus_(bus), loop_(loop), onLost_(std::move(onLost)) {
  const int fd = api_.sd_bus_get_fd(bus_);
  if (fd < 0) {
    Lost();
    return;
  }
  source_ = loop_.AddSource(
      fd, POLLIN, [this](short) { Process(); }, [this] { return Prepare(); });
}

BusSource::~BusSource() {
  if (source_) loop_.RemoveSource(source_);
  if (deadline_) loop_.CancelDeadline(deadline_);
  if (lostDeadline_) loop_.CancelDeadline(lostDeadline_);
  api_.sd_bus_flush_close_unref(bus_);
}

bool BusSource::Prepare() {
  if (lost_) return false;
  const int events = api_.sd_bus_get_events(bus_);
  if (events < 0) {
    Lost();
    return false;
  }
  loop_.SetEvents(source_, static_cast<short>(events));
  std::uint64_t usec = UINT64_MAX;
  if (api_.sd_bus_get_timeout(bus_, &usec) < 0) usec = UINT64_MAX;
  if (usec != deadlineUsec_) {
    if (deadline_) loop_.CancelDeadline(deadline_);
    deadline_ = 0;
    deadlineUsec_ = usec;
    // sd-bus counts on CLOCK_MONOTONIC, which is steady_clock's clock here.
    if (usec != UINT64_MAX) {
      const EventLoop::Clock::time_point when{std::chrono::microseconds(usec)};
      deadline_ = loop_.AddDeadline(when, [this] {
        deadline_ = 0;
        deadlineUsec_ = UINT64_MAX;
        Process();
      });
    }
  }
  return false;
}

void BusSource::Process() {
  if (lost_) return;
  int r;
  while ((r = api_.sd_bus_process(bus_, nullptr)) > 0) {
  }
  if (r < 0) Lost();
}

void BusSource::Lost() {
  if (lost_) return;
  lost_ = true;
  if (source_) loop_.RemoveSource(source_);
  source_ = 0;
  // Reported from a deadline, never from inside sd-bus.
  if (deadline_) loop_.CancelDeadline(deadline_);
  deadline_ = 0;
  lostDeadline_ = loop_.AddDeadline(EventLoop::Clock::now(), [this] {
    lostDeadline_ = 0;
    // A copy: whoever hears it may destroy this object, and onLost_ with it.
    const std::function<void()> onLost = onLost_;
    onLost();
  });
}

}  // namespace platform::atspi
