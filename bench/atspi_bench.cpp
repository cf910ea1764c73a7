// What the bridge adds to a key press on a real bus: the model's events built into AT-SPI signals
// and written to a private dbus-daemon, with a stand-in registry that embeds the program and
// reports a listener for every kind.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/atspi/atspi_connection.h"
#include "support/app_harness.h"
#include "ui/accessibility.h"

extern char** environ;

namespace {

using testing_support::AppHarness;
namespace keys = platform::keys;

class SilentBridge : public platform::a11y::Bridge {
 public:
  bool Listening() const override { return false; }
  void Post(std::span<const platform::a11y::Event>) override {}
};

// A dbus-daemon of our own, stopped with the object.
class PrivateBus {
 public:
  PrivateBus() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string print = "--print-address=" + std::to_string(fds[1]);
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", print.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') address_ += c;
    close(fds[0]);
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

int AnswerAsRegistry(sd_bus_message* m, void*, sd_bus_error*) {
  const std::string_view member = sd_bus_message_get_member(m) ? sd_bus_message_get_member(m) : "";
  if (member == "Embed") return sd_bus_reply_method_return(m, "(so)", "org.a11y.atspi.Registry", "/");
  if (member == "GetRegisteredEvents")
    return sd_bus_reply_method_return(m, "a(ss)", 2, ":1.0", "Object:", ":1.0", "Window:");
  return 0;
}

void BM_GridKeyEventsOnTheBus(benchmark::State& state) {
  PrivateBus daemon;
  std::string error;
  const platform::atspi::SdBusApi* api = platform::atspi::SdBusApi::Load(error);
  if (daemon.Address().empty() || !api) {
    state.SkipWithError(("no private bus: " + error).c_str());
    return;
  }
  AppHarness h(false);
  h.app->EnableAccessibility(
      [](platform::EventLoop&, platform::a11y::Tree&) { return std::make_unique<SilentBridge>(); }, "bench");
  h.Start();
  platform::EventLoop& loop = h.backend->Loop();
  while (!h.app->Accessibility()) loop.RunOnce(true);
  ui::TAccessibility* tree = h.app->Accessibility();

  sd_bus* registryBus = nullptr;
  sd_bus_new(&registryBus);
  sd_bus_set_address(registryBus, daemon.Address().c_str());
  sd_bus_set_bus_client(registryBus, 1);
  sd_bus_start(registryBus);
  sd_bus_request_name(registryBus, "org.a11y.atspi.Registry", 0);
  sd_bus_add_fallback(registryBus, nullptr, "/", AnswerAsRegistry, nullptr);
  platform::atspi::BusSource registry(*api, registryBus, loop, [] {});

  auto connection = platform::atspi::AtspiConnection::Open(*api, loop, *tree, daemon.Address(), [] {});
  for (int i = 0; connection && !connection->Listening() && i < 500; ++i) loop.RunOnce(true);
  if (!connection || !connection->Listening()) {
    state.SkipWithError("the stand-in registry did not embed the program");
    return;
  }
  std::size_t events = 0;
  bool down = true;
  for (auto _ : state) {
    h.grid->KeyDown({.key = down ? keys::Down : keys::Up});
    down = !down;
    const auto batch = tree->TakeEvents();
    connection->Post(batch);
    events += batch.size();
    loop.RunOnce(false);
  }
  state.counters["events/key"] =
      benchmark::Counter(static_cast<double>(events) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_GridKeyEventsOnTheBus)->Unit(benchmark::kMicrosecond);

}  // namespace
