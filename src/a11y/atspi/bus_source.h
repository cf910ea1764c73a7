#pragma once

#include <functional>
#include <memory>
#include <string>

#include "a11y/atspi/sd_bus_api.h"
#include "platform/event_loop.h"

namespace platform::atspi {

// One sd-bus connection served by the program's loop: before each wait its descriptor's events and
// its time-out are taken from the connection; when either fires, it is processed until it has
// nothing left. Owns the connection.
class BusSource {
 public:
  // A client connection to the bus at `address`; nullptr when sd-bus cannot start one.
  static std::unique_ptr<BusSource> Open(const SdBusApi& api, const std::string& address, EventLoop& loop,
                                         std::function<void()> onLost);
  // Serves a connection already started. `onLost` runs (from the loop, never from inside sd-bus)
  // once the connection has failed: the bus went away, or the other end stopped reading for good.
  BusSource(const SdBusApi& api, sd_bus* bus, EventLoop& loop, std::function<void()> onLost);
  ~BusSource();
  BusSource(const BusSource&) = delete;
  BusSource& operator=(const BusSource&) = delete;

  sd_bus* Bus() const { return bus_; }
  // Sends what is queued, waiting at most a moment for a bus that reads slowly or not at all, and
  // closes. Callbacks may still run meanwhile, so an owner calls it while it is whole.
  void Close();

 private:
  bool Prepare();
  void Process();
  void Lost();

  const SdBusApi& api_;
  sd_bus* bus_;
  EventLoop& loop_;
  std::function<void()> onLost_;
  EventLoop::SourceId source_ = 0;
  EventLoop::DeadlineId deadline_ = 0;
  EventLoop::DeadlineId lostDeadline_ = 0;
  std::uint64_t deadlineUsec_ = UINT64_MAX;
  bool lost_ = false;
};

}  // namespace platform::atspi
