#include "a11y/atspi/bus_source.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace platform::atspi {

namespace {

// How long closing waits for the bus to take what is queued: a bus that has stopped reading must
// not hold the program.
constexpr std::chrono::milliseconds kCloseWait{250};

}  // namespace

std::unique_ptr<BusSource> BusSource::Open(const SdBusApi& api, const std::string& address, EventLoop& loop,
                                           std::function<void()> onLost) {
  sd_bus* bus = nullptr;
  if (api.sd_bus_new(&bus) < 0) return nullptr;
  if (api.sd_bus_set_address(bus, address.c_str()) < 0 || api.sd_bus_set_bus_client(bus, 1) < 0 ||
      api.sd_bus_start(bus) < 0) {
    api.sd_bus_close(bus);
    api.sd_bus_unref(bus);
    return nullptr;
  }
  return std::make_unique<BusSource>(api, bus, loop, std::move(onLost));
}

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
  Close();
  if (lostDeadline_) loop_.CancelDeadline(lostDeadline_);
}

void BusSource::Close() {
  if (!bus_) return;
  if (source_) loop_.RemoveSource(source_);
  source_ = 0;
  if (deadline_) loop_.CancelDeadline(deadline_);
  deadline_ = 0;
  const auto until = EventLoop::Clock::now() + kCloseWait;
  // sd-bus's own flush waits without end; this one gives up at `until`.
  while (!lost_) {
    const int r = api_.sd_bus_process(bus_, nullptr);
    if (r < 0) break;
    if (r > 0) continue;
    const int events = api_.sd_bus_get_events(bus_);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - EventLoop::Clock::now()).count();
    if (events < 0 || !(events & POLLOUT) || left <= 0) break;
    pollfd p{api_.sd_bus_get_fd(bus_), static_cast<short>(events), 0};
    if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
  }
  api_.sd_bus_close(bus_);
  api_.sd_bus_unref(bus_);
  bus_ = nullptr;
}

bool BusSource::Prepare() {
  if (lost_ || !bus_) return false;
  const int events = api_.sd_bus_get_events(bus_);
  if (events < 0) {
    Lost();
    return false;
  }
  loop_.SetEvents(source_, static_cast<short>(events));
  std::uint64_t usec = UINT64_MAX;
  if (api_.sd_bus_get_timeout(bus_, &usec) < 0) usec = UINT64_MAX;
  // Zero when sd-bus holds messages it has read but not dispatched: the deadline is due at once,
  // so they do not wait for the descriptor.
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
  if (lost_ || !bus_) return;
  // Until it has nothing left, however many calls arrived together: they are answered now, not
  // one per wait.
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
  if (deadline_) loop_.CancelDeadline(deadline_);
  deadline_ = 0;
  // Reported from a deadline, never from inside sd-bus.
  lostDeadline_ = loop_.AddDeadline(EventLoop::Clock::now(), [this] {
    lostDeadline_ = 0;
    // A copy: whoever hears it may destroy this object, and onLost_ with it.
    const std::function<void()> onLost = onLost_;
    onLost();
  });
}

}  // namespace platform::atspi
