#pragma once

// An X server "across a network" for tests and benchmarks: a TCP proxy on 127.0.0.1 in front of an
// X server's TCP port (also on 127.0.0.1) that holds each direction's bytes for half a round trip
// and counts what passes, in bytes and in X messages (requests one way; replies, events and errors
// the other). Clients reach it as DISPLAY=Name(). Counts are taken as bytes are handed on.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace testbed {

struct XTraffic {
  std::uint64_t bytesUp = 0;    // client to server
  std::uint64_t bytesDown = 0;  // server to client
  std::uint64_t requests = 0;
  std::uint64_t replies = 0;
  std::uint64_t events = 0;
  std::uint64_t errors = 0;
  std::array<std::uint64_t, 256> requestBytes{};  // by major opcode
  std::array<std::uint64_t, 256> requestCount{};

  XTraffic operator-(const XTraffic& earlier) const;
};

class XProxy {
 public:
  // `serverDisplay` is the X server's number N (it listens on TCP port 6000 + N).
  explicit XProxy(int serverDisplay);
  ~XProxy();
  XProxy(const XProxy&) = delete;
  XProxy& operator=(const XProxy&) = delete;

  // "127.0.0.1:M" for DISPLAY.
  const std::string& Name() const { return name_; }
  // A round trip's delay from now on; half of it each way.
  void SetRoundTrip(std::chrono::milliseconds rtt);
  XTraffic Traffic() const;
  // Waits until nothing has passed either way for `quiet` and nothing is held back, at most `limit`;
  // true when it got quiet.
  bool WaitQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::string name_;
};

}  // namespace testbed
