#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/atspi/sd_bus_api.h"
#include "platform/event_loop.h"

namespace platform::atspi {

// One sd-bus connection served by the program's loop: before each wait its descriptor's events and
// its time-out are taken from the connection; when either fires, it is processed until it has
// nothing left. Owns the connection.
//
// A connection opened with OpenBatched writes into a pipe of ours instead of its socket, and the
// pipe goes to the socket in one piece before each wait: the ten signals of a key press cost the
// bus one write and one wake-up, not ten.
class BusSource {
 public:
  // `onLost` runs (from the loop, never from inside sd-bus) once the connection has failed.
  BusSource(const SdBusApi& api, sd_bus* bus, EventLoop& loop, std::function<void()> onLost);
  ~BusSource();
  BusSource(const BusSource&) = delete;
  BusSource& operator=(const BusSource&) = delete;

  // A client connection to `address` whose output is batched; nullptr when the address names no
  // Unix socket that answers or sd-bus refuses (the caller may then connect the usual way).
  static std::unique_ptr<BusSource> OpenBatched(const SdBusApi& api, const std::string& address,
                                                EventLoop& loop, std::function<void()> onLost);

  sd_bus* Bus() const { return bus_; }
  const SdBusApi& Api() const { return api_; }

 private:
  struct Batch {
    int socket = -1;    // the bus; sd-bus reads it and closes it
    int pipeRead = -1;  // ours: what sd-bus wrote, on its way to the socket
    bool full = false;  // the socket took less than the pipe held
  };
  BusSource(const SdBusApi& api, sd_bus* bus, EventLoop& loop, std::function<void()> onLost, Batch batch);

  bool Prepare();
  void OnReady(short revents);
  void Process();
  // Moves what the pipe holds to the socket, as far as the socket takes it; false on failure.
  bool Relay();
  // Before closing: what sd-bus still holds goes out, if the bus takes it at once.
  void Drain();
  void Lost();

  const SdBusApi& api_;
  sd_bus* bus_;
  EventLoop& loop_;
  std::function<void()> onLost_;
  Batch batch_;
  EventLoop::SourceId source_ = 0;
  EventLoop::DeadlineId deadline_ = 0;
  EventLoop::DeadlineId lostDeadline_ = 0;
  std::uint64_t deadlineUsec_ = UINT64_MAX;
  bool lost_ = false;
};

}  // namespace platform::atspi
