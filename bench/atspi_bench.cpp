// What the bridge adds to a key press on a real bus: the model's events built into AT-SPI signals
// and written to a private dbus-daemon, with a stand-in registry that embeds the program and
// reports a listener for every kind.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "a11y/atspi/atspi_connection.h"
#include "a11y/atspi/object_paths.h"
#include "support/app_harness.h"
#include "support/atspi_program.h"
#include "support/private_bus.h"
#include "ui/accessibility.h"

namespace {

using testing_support::AppHarness;
using testing_support::PrivateBus;
namespace keys = platform::keys;

class SilentBridge : public platform::a11y::Bridge {
 public:
  bool Listening() const override { return false; }
  void Post(std::span<const platform::a11y::Event>) override {}
};

// This thread's CPU time so far, split as the kernel accounts it.
struct ThreadTimes {
  double userUs = 0;
  double kernelUs = 0;
  static ThreadTimes Now() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    const auto us = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec);
    };
    return {us(u.ru_utime), us(u.ru_stime)};
  }
};

void ReportTimes(benchmark::State& state, const ThreadTimes& start) {
  const ThreadTimes end = ThreadTimes::Now();
  const auto perIteration = [&](double us) {
    return benchmark::Counter(us / static_cast<double>(state.iterations()));
  };
  state.counters["user_us"] = perIteration(end.userUs - start.userUs);
  state.counters["kernel_us"] = perIteration(end.kernelUs - start.kernelUs);
}

int AnswerAsRegistry(sd_bus_message* m, void*, sd_bus_error*) {
  const std::string_view member = sd_bus_message_get_member(m) ? sd_bus_message_get_member(m) : "";
  if (member == "Embed") return sd_bus_reply_method_return(m, "(so)", "org.a11y.atspi.Registry", "/");
  if (member == "GetRegisteredEvents")
    return sd_bus_reply_method_return(m, "a(ss)", 2, ":1.0", "Object:", ":1.0", "Window:");
  return 0;
}

// sd-bus as the bridge loads it, with the private bus up; nullptr, the benchmark skipped, otherwise.
const platform::atspi::SdBusApi* LoadBusOrSkip(benchmark::State& state, const PrivateBus& daemon) {
  std::string error;
  const platform::atspi::SdBusApi* api = platform::atspi::SdBusApi::Load(error);
  if (daemon.Address().empty() || !api) {
    state.SkipWithError(("no private bus: " + error).c_str());
    return nullptr;
  }
  return api;
}

// A connection that holds the registry's name and answers every call with `answer`.
sd_bus* OpenStandInRegistry(const std::string& address, sd_bus_message_handler_t answer) {
  sd_bus* bus = nullptr;
  sd_bus_new(&bus);
  sd_bus_set_address(bus, address.c_str());
  sd_bus_set_bus_client(bus, 1);
  sd_bus_start(bus);
  sd_bus_request_name(bus, "org.a11y.atspi.Registry", 0);
  sd_bus_add_fallback(bus, nullptr, "/", answer, nullptr);
  return bus;
}

// The program with its tree made and a bridge that hears nothing, for a connection of the
// benchmark's own beside it.
void StartWithSilentBridge(AppHarness& h) {
  h.app->EnableAccessibility(
      [](platform::EventLoop&, platform::a11y::Tree&) { return std::make_unique<SilentBridge>(); }, "bench");
  h.Start();
  while (!h.app->Accessibility()) h.backend->Loop().RunOnce(true);
}

void BM_GridKeyEventsOnTheBus(benchmark::State& state) {
  PrivateBus daemon;
  const platform::atspi::SdBusApi* api = LoadBusOrSkip(state, daemon);
  if (!api) return;
  AppHarness h(false);
  StartWithSilentBridge(h);
  platform::PollLoop& loop = h.backend->Loop();
  ui::TAccessibility* tree = h.app->Accessibility();

  platform::atspi::BusSource registry(*api, OpenStandInRegistry(daemon.Address(), AnswerAsRegistry), loop,
                                      [] {});

  auto connection = platform::atspi::AtspiConnection::Open(*api, loop, *tree, daemon.Address(), [] {});
  for (int i = 0; connection && !connection->Listening() && i < 500; ++i) loop.RunOnce(true);
  if (!connection || !connection->Listening()) {
    state.SkipWithError("the stand-in registry did not embed the program");
    return;
  }
  std::size_t events = 0;
  bool down = true;
  const ThreadTimes start = ThreadTimes::Now();
  for (auto _ : state) {
    h.grid->KeyDown({.key = down ? keys::Down : keys::Up});
    down = !down;
    const auto batch = tree->TakeEvents();
    connection->Post(batch);
    events += batch.size();
    loop.RunOnce(false);
  }
  ReportTimes(state, start);
  state.counters["events/key"] =
      benchmark::Counter(static_cast<double>(events) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_GridKeyEventsOnTheBus)->Unit(benchmark::kMicrosecond);

// The floor under the figure above on this machine: ten writes of a signal's size to a Unix socket
// whose reader waits in poll, as dbus-daemon does; one write per message is what every D-Bus library does.
void BM_TenSocketWrites(benchmark::State& state) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    state.SkipWithError("no socket pair");
    return;
  }
  std::thread reader([fd = fds[1]] {
    std::array<char, 65536> buffer;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, -1) >= 0 && read(fd, buffer.data(), buffer.size()) > 0) {
    }
  });
  std::array<char, 200> message{};
  const ThreadTimes start = ThreadTimes::Now();
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i)
      benchmark::DoNotOptimize(send(fds[0], message.data(), message.size(), MSG_NOSIGNAL));
  }
  ReportTimes(state, start);
  close(fds[0]);
  reader.join();
  close(fds[1]);
}
BENCHMARK(BM_TenSocketWrites)->Unit(benchmark::kMicrosecond);

// A stand-in registry on a thread of its own, so that only the program's side is timed: one
// keystroke listener, and every key left to the program.
int AnswerKeysAsRegistry(sd_bus_message* m, void*, sd_bus_error*) {
  const std::string_view member = sd_bus_message_get_member(m) ? sd_bus_message_get_member(m) : "";
  if (member == "Embed") return sd_bus_reply_method_return(m, "(so)", "org.a11y.atspi.Registry", "/");
  if (member == "GetRegisteredEvents") return sd_bus_reply_method_return(m, "a(ss)", 1, ":1.0", "Object:");
  if (member == "GetKeystrokeListeners")
    return sd_bus_reply_method_return(m, "a(souua(iisi)u(bbb))", 1, ":1.0", "/org/a11y/atspi/listeners/0", 0u,
                                      3u, 0, 0u, 1, 1, 0);
  if (member == "NotifyListenersSync") return sd_bus_reply_method_return(m, "b", 0);
  return 0;
}

void BM_KeyOfferedToTheRegistry(benchmark::State& state) {
  PrivateBus daemon;
  const platform::atspi::SdBusApi* api = LoadBusOrSkip(state, daemon);
  if (!api) return;
  std::atomic<bool> stop{false};
  std::atomic<bool> ready{false};
  std::thread registry([&] {
    sd_bus* bus = OpenStandInRegistry(daemon.Address(), AnswerKeysAsRegistry);
    ready = true;
    while (!stop) {
      while (sd_bus_process(bus, nullptr) > 0) {
      }
      sd_bus_wait(bus, 50'000);
    }
    sd_bus_flush_close_unref(bus);
  });
  while (!ready) std::this_thread::yield();

  AppHarness h(false);
  StartWithSilentBridge(h);
  platform::PollLoop& loop = h.backend->Loop();
  auto connection =
      platform::atspi::AtspiConnection::Open(*api, loop, *h.app->Accessibility(), daemon.Address(), [] {});
  for (int i = 0; connection && !connection->WantsKeys() && i < 500; ++i) loop.RunOnce(true);
  if (!connection || !connection->WantsKeys()) {
    stop = true;
    registry.join();
    state.SkipWithError("the stand-in registry reported no keystroke listener");
    return;
  }
  const auto offer = [&](bool press) {
    bool answered = false;
    connection->OfferKey({.press = press, .keysym = keys::Down, .scanCode = 116, .text = "Down"},
                         [&answered](bool) { answered = true; });
    while (!answered) loop.RunOnce(true);
  };
  const ThreadTimes start = ThreadTimes::Now();
  for (auto _ : state) {
    offer(true);
    offer(false);
  }
  ReportTimes(state, start);
  connection.reset();
  stop = true;
  registry.join();
}
BENCHMARK(BM_KeyOfferedToTheRegistry)->Unit(benchmark::kMicrosecond);

// A call to an object path of `parts` parts that is none of the program's, below its objects'
// prefix, from a client of the same bus until the error comes back: what any session process can
// make the program's loop spend per call.
void BM_UnknownLongPathAnswered(benchmark::State& state) {
  PrivateBus daemon;
  if (!LoadBusOrSkip(state, daemon)) return;
  testing_support::ProgramOnBus program(daemon.Address());
  testing_support::BusClient client(daemon.Address());
  const std::string name = testing_support::NameOfProgram(program, client);
  if (!program.connection || name.empty()) {
    state.SkipWithError("the program is not on the private bus");
    return;
  }
  std::string path = platform::atspi::kAccessiblePrefix;
  for (std::int64_t i = 0; i < state.range(0) - 4; ++i) path += "/x";
  for (auto _ : state) {
    sd_bus_message* reply = nullptr;
    const auto keep = [](sd_bus_message* m, void* out, sd_bus_error*) {
      *static_cast<sd_bus_message**>(out) = sd_bus_message_ref(m);
      return 0;
    };
    sd_bus_slot* slot = nullptr;
    sd_bus_call_method_async(client.bus, &slot, name.c_str(), path.c_str(), "org.a11y.atspi.Accessible",
                             "GetRole", keep, &reply, "");
    testing_support::ServeUntil(program, client, [&] { return reply != nullptr; });
    sd_bus_slot_unref(slot);
    const bool refused = reply && sd_bus_message_is_method_error(reply, nullptr) > 0;
    sd_bus_message_unref(reply);
    if (!refused) {
      state.SkipWithError("no error came back");
      return;
    }
  }
  state.counters["path_bytes"] = static_cast<double>(path.size());
}
BENCHMARK(BM_UnknownLongPathAnswered)->Arg(2000)->Arg(16004)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
