// The accessibility connection's output on a real dbus-daemon: every message arrives, in order,
// however much the bus lags behind; and closing never waits long on a bus that does not read. Each
// check has its own bound of a few seconds, so a hang fails here and not at the suite's time-out.
#include <gtest/gtest.h>
#include <poll.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "a11y/atspi/bus_source.h"
#include "platform/poll_loop.h"
#include "support/private_bus.h"

namespace {

using platform::EventLoop;
using platform::PollLoop;
using platform::atspi::BusSource;
using platform::atspi::SdBusApi;
using Clock = std::chrono::steady_clock;

class PlainBus : public ::testing::Test {
 protected:
  PlainBus() {
    std::string error;
    api = SdBusApi::Load(error);
  }
  ~PlainBus() override {
    if (listener) sd_bus_flush_close_unref(listener);
  }

  // A plain connection that counts the test signals it hears, checking their order.
  void Listen() {
    sd_bus_new(&listener);
    sd_bus_set_address(listener, daemon.Address().c_str());
    sd_bus_set_bus_client(listener, 1);
    ASSERT_GE(sd_bus_start(listener), 0);
    ASSERT_GE(sd_bus_match_signal(listener, nullptr, nullptr, "/test", "test.Batch", "Seq", OnSeq, this), 0);
  }
  static int OnSeq(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* t = static_cast<PlainBus*>(self);
    std::uint32_t seq = 0;
    sd_bus_message_read(m, "u", &seq);
    if (seq != t->heard) t->outOfOrder = true;
    ++t->heard;
    return 0;
  }
  // sd-bus asks for socket buffers of 8 MiB: more than that must wait inside it.
  static constexpr std::size_t kBig = 8192;
  static constexpr std::uint32_t kPastTheBuffers = 4000;  // 32 MiB of kBig messages
  bool TrySend(BusSource& source, std::uint32_t seq, std::size_t size = 200) {
    sd_bus_message* m = nullptr;
    int r = api->sd_bus_message_new_signal(source.Bus(), &m, "/test", "test.Batch", "Seq");
    if (r >= 0) r = api->sd_bus_message_append(m, "us", seq, std::string(size, 'x').c_str());
    if (r >= 0) r = api->sd_bus_send(source.Bus(), m, nullptr);
    api->sd_bus_message_unref(m);
    return r >= 0;
  }
  void Send(BusSource& source, std::uint32_t seq, std::size_t size = 200) {
    ASSERT_TRUE(TrySend(source, seq, size));
  }
  // Serves both sides until the listener has heard `count`, for five seconds at most.
  void HearAll(std::uint32_t count) {
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (heard < count && Clock::now() < until) {
      loop.RunOnce(false);
      while (sd_bus_process(listener, nullptr) > 0) {
      }
      if (heard < count) sd_bus_wait(listener, 10'000);
    }
  }
  std::unique_ptr<BusSource> Open() {
    return BusSource::Open(*api, daemon.Address(), loop, [this] { ++lost; });
  }
  void WaitReady(BusSource& source) {
    for (int i = 0; i < 1000 && sd_bus_is_ready(source.Bus()) <= 0; ++i) loop.RunOnce(true);
    ASSERT_GT(sd_bus_is_ready(source.Bus()), 0);
  }

  testing_support::PrivateBus daemon;
  const SdBusApi* api = nullptr;
  PollLoop loop;
  sd_bus* listener = nullptr;
  std::uint32_t heard = 0;
  bool outOfOrder = false;
  int lost = 0;
};

TEST_F(PlainBus, EveryMessageArrivesInOrderEvenWhenTheBusLagsFarBehind) {
  ASSERT_TRUE(api && !daemon.Address().empty());
  Listen();
  auto source = Open();
  ASSERT_TRUE(source);
  // Far more than the socket holds, sent without giving the loop a turn.
  for (std::uint32_t i = 0; i < kPastTheBuffers; ++i) Send(*source, i, kBig);
  HearAll(kPastTheBuffers);
  EXPECT_EQ(heard, kPastTheBuffers);
  EXPECT_FALSE(outOfOrder);
  EXPECT_EQ(lost, 0);
}

TEST_F(PlainBus, WhatIsSentJustBeforeClosingStillArrives) {
  ASSERT_TRUE(api && !daemon.Address().empty());
  Listen();
  auto source = Open();
  ASSERT_TRUE(source);
  Send(*source, 0);
  HearAll(1);
  for (std::uint32_t i = 1; i <= 100; ++i) Send(*source, i);
  source.reset();
  HearAll(101);
  EXPECT_EQ(heard, 101u);
  EXPECT_FALSE(outOfOrder);
}

TEST_F(PlainBus, ClosingDoesNotWaitLongForABusThatStoppedReading) {
  ASSERT_TRUE(api && !daemon.Address().empty());
  auto source = Open();
  ASSERT_TRUE(source);
  WaitReady(*source);
  daemon.Pause();
  // Far more than the socket's buffer takes: the rest waits in sd-bus for a reader that never comes.
  for (std::uint32_t i = 0; i < kPastTheBuffers; ++i) Send(*source, i, kBig);
  ASSERT_TRUE(sd_bus_get_events(source->Bus()) & POLLOUT) << "everything fit in the socket";
  loop.RunOnce(false);
  auto closing = std::async(std::launch::async, [&] {
    const auto start = Clock::now();
    source.reset();
    return Clock::now() - start;
  });
  const bool returned = closing.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
  daemon.Resume();  // a hung close goes on from here, so the test ends either way
  EXPECT_TRUE(returned) << "closing waited on a bus that does not read";
  EXPECT_LT(closing.get(), std::chrono::seconds(1));
}

TEST_F(PlainBus, ABusThatGoesAwayIsLostNotFatal) {
  ASSERT_TRUE(api && !daemon.Address().empty());
  // Written to after its peer is gone, a socket raises SIGPIPE unless told not to: the default
  // action here would end the test.
  struct sigaction old {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, &old);
  auto source = Open();
  ASSERT_TRUE(source);
  WaitReady(*source);
  daemon.Kill();
  const auto until = Clock::now() + std::chrono::seconds(5);
  for (std::uint32_t i = 0; lost == 0 && Clock::now() < until; ++i) {
    TrySend(*source, i);
    loop.RunOnce(false);
  }
  sigaction(SIGPIPE, &old, nullptr);
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(loop.SourceCount(), 0u);
}

TEST_F(PlainBus, AnAddressWithNoSocketGivesNoConnection) {
  ASSERT_TRUE(api);
  EXPECT_FALSE(BusSource::Open(*api, "unix:path=/nonexistent/bus", loop, [] {}));
  EXPECT_FALSE(BusSource::Open(*api, "nonsense", loop, [] {}));
}

}  // namespace
