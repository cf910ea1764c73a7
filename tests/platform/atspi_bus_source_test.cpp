// The accessibility connection's batched output: every message arrives, in order, however much the
// bus lags behind; and closing never waits on a bus that does not read.
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <string>
#include <vector>

#include "platform/atspi/bus_address.h"
#include "platform/atspi/bus_source.h"
#include "support/private_bus.h"

namespace {

using platform::EventLoop;
using platform::atspi::BusSource;
using platform::atspi::SdBusApi;
using platform::atspi::UnixSocketsOf;

// One address string and the socket names UnixSocketsOf must give for it, in order. An empty list
// means the address yields no usable unix socket.
struct AddressCase {
  const char* address;
  std::vector<std::string> names;  // "@" marks an abstract name
};

class BusAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(BusAddress, NamesTheUnixSocketsInOrder) {
  std::vector<std::string> names;
  // Prefixing abstract names with "@" lets one string list check both kinds. For example,
  // "unix:abstract=y" must become "@y".
  for (const auto& s : UnixSocketsOf(GetParam().address)) names.push_back((s.abstract ? "@" : "") + s.name);
  EXPECT_EQ(names, GetParam().names);
}

// Percent escapes are decoded, so "%2c" becomes "," and "%20" a space. Non-unix entries are
// skipped while later unix entries are kept. A bad escape, an entry with both path and abstract, a
// tmpdir entry, an empty path, a key with no "=" and an empty address each give nothing.
INSTANTIATE_TEST_SUITE_P(
    Addresses, BusAddress,
    ::testing::Values(AddressCase{"unix:path=/run/user/1000/at-spi/bus_0,guid=1234",
                                  {"/run/user/1000/at-spi/bus_0"}},
                      AddressCase{"unix:abstract=/tmp/dbus-abc,guid=99", {"@/tmp/dbus-abc"}},
                      AddressCase{"unix:guid=7,path=/tmp/a%2cb%20c", {"/tmp/a,b c"}},
                      AddressCase{"tcp:host=localhost,port=1;unix:path=/x;unix:abstract=y", {"/x", "@y"}},
                      AddressCase{"unix:path=/bad%2", {}}, AddressCase{"unix:path=/bad%zz", {}},
                      AddressCase{"unix:path=/a,abstract=b", {}}, AddressCase{"unix:tmpdir=/tmp", {}},
                      AddressCase{"unix:path=", {}}, AddressCase{"", {}}, AddressCase{"unix:path", {}}));

class BatchedBus : public ::testing::Test {
 protected:
  BatchedBus() {
    std::string error;
    // Load reports failure through error and leaves api null; each test asserts api before using
    // it.
    api = SdBusApi::Load(error);
  }
  ~BatchedBus() override {
    // The listener exists only if Listen ran. Flushing before the close lets anything still queued
    // go out.
    if (listener) sd_bus_flush_close_unref(listener);
  }

  // A plain connection that counts the test signals it hears, checking their order.
  void Listen() {
    sd_bus_new(&listener);
    sd_bus_set_address(listener, daemon.Address().c_str());
    // Acting as a bus client makes sd_bus_start perform the bus handshake, which the listener
    // needs before its signal match can receive broadcasts from the daemon.
    sd_bus_set_bus_client(listener, 1);
    ASSERT_GE(sd_bus_start(listener), 0);
    // The match accepts a Seq signal from any sender on path /test with interface test.Batch, and
    // passes the fixture as userdata to OnSeq.
    ASSERT_GE(sd_bus_match_signal(listener, nullptr, nullptr, "/test", "test.Batch", "Seq", OnSeq, this), 0);
  }
  static int OnSeq(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* t = static_cast<BatchedBus*>(self);
    std::uint32_t seq = 0;
    sd_bus_message_read(m, "u", &seq);
    // Each signal must carry the number already heard, so a gap, a repeat or a swap sets the flag.
    // For example, hearing 0 and then 2 flags at 2.
    if (seq != t->heard) t->outOfOrder = true;
    ++t->heard;
    return 0;
  }
  void Send(BusSource& source, std::uint32_t seq) {
    sd_bus_message* m = nullptr;
    ASSERT_GE(api->sd_bus_message_new_signal(source.Bus(), &m, "/test", "test.Batch", "Seq"), 0);
    // The 200-byte string pads each signal, so 3000 of them overflow the buffers between source
    // and daemon. The source's bus is driven through the loaded api table, the listener through
    // linked sd-bus.
    api->sd_bus_message_append(m, "us", seq, std::string(200, 'x').c_str());
    ASSERT_GE(api->sd_bus_send(source.Bus(), m, nullptr), 0);
    api->sd_bus_message_unref(m);
  }
  // Serves both sides until the listener has heard `count` or time runs out.
  void HearAll(std::uint32_t count) {
    // Each round lets the source write with one turn of the loop that does not wait, then lets the
    // listener dispatch everything pending, then waits up to 1000 µs for more. The 20000 rounds
    // bound the time if messages never come.
    for (int i = 0; i < 20000 && heard < count; ++i) {
      loop.RunOnce(false);
      while (sd_bus_process(listener, nullptr) > 0) {
      }
      if (heard < count) sd_bus_wait(listener, 1000);
    }
  }

  testing_support::PrivateBus daemon;
  const SdBusApi* api = nullptr;
  EventLoop loop;
  sd_bus* listener = nullptr;
  std::uint32_t heard = 0;
  bool outOfOrder = false;
};

TEST_F(BatchedBus, EveryMessageArrivesInOrderEvenWhenTheBusLagsFarBehind) {
  ASSERT_TRUE(api && !daemon.Address().empty());
  Listen();
  auto source = BusSource::OpenBatched(*api, daemon.Address(), loop, [] {});
  ASSERT_TRUE(source);
  // Far more than the pipe and the socket hold together, sent without giving the loop a turn.
  constexpr std::uint32_t kCount = 3000;
  // All 3000 are queued before the loop gets any turn, so BusSource must hold what the socket
  // cannot yet take.
  for (std::uint32_t i = 0; i < kCount; ++i) Send(*source, i);
  HearAll(kCount);
  EXPECT_EQ(heard, kCount);
  EXPECT_FALSE(outOfOrder);
}

TEST_F(BatchedBus, WhatIsSentJustBeforeClosingStillArrives) {
  ASSERT_TRUE(api && !daemon.Address().empty());
  Listen();
  auto source = BusSource::OpenBatched(*api, daemon.Address(), loop, [] {});
  ASSERT_TRUE(source);
  Send(*source, 0);
  HearAll(1);
  Send(*source, 1);
  // Message 1 may still be unsent when the source is destroyed, yet it must reach the listener.
  source.reset();
  HearAll(2);
  EXPECT_EQ(heard, 2u);
}

TEST_F(BatchedBus, ClosingDoesNotWaitForABusThatStoppedReading) {
  ASSERT_TRUE(api && !daemon.Address().empty());
  auto source = BusSource::OpenBatched(*api, daemon.Address(), loop, [] {});
  ASSERT_TRUE(source);
  // The connection needs the daemon's answers to become ready, so the handshake is finished before
  // the daemon is paused. At most 1000 blocking turns are allowed for it.
  for (int i = 0; i < 1000 && sd_bus_is_ready(source->Bus()) <= 0; ++i) loop.RunOnce(true);
  ASSERT_GT(sd_bus_is_ready(source->Bus()), 0);
  daemon.Pause();
  for (std::uint32_t i = 0; i < 3000; ++i) Send(*source, i);
  // One turn starts writing until the paused daemon's socket is full, leaving output still pending
  // for the close.
  loop.RunOnce(false);
  source.reset();  // returns: a hang here fails by the test's time-out
  daemon.Resume();
}

TEST_F(BatchedBus, AnAddressWithNoSocketToConnectGivesNoConnection) {
  ASSERT_TRUE(api);
  // The first address names a socket that does not exist. The second has no unix entry at all.
  EXPECT_FALSE(BusSource::OpenBatched(*api, "unix:path=/nonexistent/bus", loop, [] {}));
  EXPECT_FALSE(BusSource::OpenBatched(*api, "tcp:host=localhost,port=1", loop, [] {}));
}

}  // namespace
