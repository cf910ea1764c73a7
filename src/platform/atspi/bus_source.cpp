#include "platform/atspi/bus_source.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/atspi/bus_address.h"

namespace platform::atspi {

BusSource::BusSource(const SdBusApi& api, sd_bus* bus, EventLoop& loop, std::function<void()> onLost)
    : BusSource(api, bus, loop, std::move(onLost), Batch{}) {}

BusSource::BusSource(const SdBusApi& api, sd_bus* bus, EventLoop& loop, std::function<void()> onLost,
                     Batch batch)
    : api_(api), bus_(bus), loop_(loop), onLost_(std::move(onLost)), batch_(batch) {
  // A connection with a pipe for its output has no one descriptor of its own to give.
  const int fd = batch_.socket >= 0 ? batch_.socket : api_.sd_bus_get_fd(bus_);
  if (fd < 0) {
    Lost();
    return;
  }
  source_ = loop_.AddSource(
      fd, POLLIN, [this](short revents) { OnReady(revents); }, [this] { return Prepare(); });
}

std::unique_ptr<BusSource> BusSource::OpenBatched(const SdBusApi& api, const std::string& address,
                                                  EventLoop& loop, std::function<void()> onLost) {
  const int socket = ConnectUnixSocket(address);
  if (socket < 0) return nullptr;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    close(socket);
    return nullptr;
  }
  sd_bus* bus = nullptr;
  if (api.sd_bus_new(&bus) < 0) {
    close(socket);
    close(pipeFds[0]);
    close(pipeFds[1]);
    return nullptr;
  }
  // From here sd-bus owns the socket and the pipe's writing end.
  if (api.sd_bus_set_fd(bus, socket, pipeFds[1]) < 0) {
    close(socket);
    close(pipeFds[1]);
    close(pipeFds[0]);
    api.sd_bus_flush_close_unref(bus);
    return nullptr;
  }
  if (api.sd_bus_set_bus_client(bus, 1) < 0 || api.sd_bus_start(bus) < 0) {
    close(pipeFds[0]);
    api.sd_bus_close(bus);
    api.sd_bus_unref(bus);
    return nullptr;
  }
  return std::unique_ptr<BusSource>(
      new BusSource(api, bus, loop, std::move(onLost), Batch{.socket = socket, .pipeRead = pipeFds[0]}));
}

BusSource::~BusSource() {
  if (source_) loop_.RemoveSource(source_);
  if (deadline_) loop_.CancelDeadline(deadline_);
  if (lostDeadline_) loop_.CancelDeadline(lostDeadline_);
  if (batch_.pipeRead < 0) {
    api_.sd_bus_flush_close_unref(bus_);
    return;
  }
  // sd-bus's own flush would wait for a pipe that only we empty.
  if (!lost_) Drain();
  api_.sd_bus_close(bus_);
  api_.sd_bus_unref(bus_);
  close(batch_.pipeRead);
}

void BusSource::Drain() {
  for (int round = 0; round < 64; ++round) {
    if (!Relay() || batch_.full) return;
    const int events = api_.sd_bus_get_events(bus_);
    if (events < 0 || !(events & POLLOUT)) return;
    // It holds messages the pipe had no room for: they go into the pipe now.
    if (api_.sd_bus_process(bus_, nullptr) < 0) return;
  }
}

bool BusSource::Relay() {
  batch_.full = false;
  for (;;) {
    int held = 0;
    if (ioctl(batch_.pipeRead, FIONREAD, &held) != 0) return false;
    if (held == 0) return true;
    const ssize_t n = splice(batch_.pipeRead, nullptr, batch_.socket, nullptr, static_cast<std::size_t>(held),
                             SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      batch_.full = true;  // the rest waits for the socket to take it
      return true;
    }
    return false;
  }
}

bool BusSource::Prepare() {
  if (lost_) return false;
  if (batch_.pipeRead >= 0) {
    if (!Relay()) {
      Lost();
      return false;
    }
    // Messages sd-bus queued while the pipe was full go into the room the socket just made.
    if (!batch_.full && api_.sd_bus_get_events(bus_) > 0 && (api_.sd_bus_get_events(bus_) & POLLOUT)) {
      Process();
      if (lost_ || !Relay()) {
        Lost();
        return false;
      }
    }
  }
  const int events = api_.sd_bus_get_events(bus_);
  if (events < 0) {
    Lost();
    return false;
  }
  // Batched, the socket is only read by sd-bus; writing it waits on our relay.
  const short wanted =
      batch_.pipeRead >= 0 ? static_cast<short>((events & POLLIN) | (batch_.full ? POLLOUT : 0)) : events;
  loop_.SetEvents(source_, wanted);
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

void BusSource::OnReady(short revents) {
  if (batch_.pipeRead >= 0 && (revents & POLLOUT) && !Relay()) {
    Lost();
    return;
  }
  if (batch_.pipeRead < 0 || (revents & ~POLLOUT)) Process();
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
