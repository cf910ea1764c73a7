#pragma once

// The real program's accessibility on a bus, as outside clients meet it: the main form on the
// headless back end, its tree put on a private dbus-daemon by the AT-SPI connection, and plain
// sd-bus clients that call it.

#include <systemd/sd-bus.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "a11y/atspi/atspi_connection.h"
#include "a11y/atspi/object_paths.h"
#include "support/app_harness.h"
#include "ui/accessibility.h"

namespace testing_support {

class SilentBridge : public platform::a11y::Bridge {
 public:
  bool Listening() const override { return false; }
  void Post(std::span<const platform::a11y::Event>) override {}
};

// A client connection of its own to the bus at `address`; null bus when it cannot connect.
class BusClient {
 public:
  explicit BusClient(const std::string& address) {
    if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, address.c_str()) < 0 ||
        sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0)
      bus = sd_bus_close_unref(bus);
  }
  ~BusClient() {
    if (bus) sd_bus_close_unref(bus);
  }
  BusClient(const BusClient&) = delete;
  BusClient& operator=(const BusClient&) = delete;

  void Process() {
    while (sd_bus_process(bus, nullptr) > 0) {
    }
  }
  // The unique names on the bus other than this client's own.
  std::vector<std::string> OtherNames() {
    std::vector<std::string> names;
    sd_bus_message* reply = nullptr;
    const char* own = nullptr;
    if (sd_bus_get_unique_name(bus, &own) < 0 ||
        sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "ListNames", nullptr, &reply, "") < 0)
      return names;
    char** all = nullptr;
    if (sd_bus_message_read_strv(reply, &all) >= 0 && all) {
      for (char** n = all; *n; ++n) {
        if ((*n)[0] == ':' && std::string(*n) != own) names.emplace_back(*n);
        free(*n);
      }
      free(all);
    }
    sd_bus_message_unref(reply);
    return names;
  }

  sd_bus* bus = nullptr;
};

// The real main form's tree on the bus at `address`, served by the harness's loop; with no address,
// the tree alone.
class ProgramOnBus {
 public:
  explicit ProgramOnBus(const std::string& address) : harness(false) {
    std::string error;
    api = platform::atspi::SdBusApi::Load(error);
    harness.app->SetAccessibilityDelay(std::chrono::milliseconds(0));
    harness.app->EnableAccessibility(
        [](platform::EventLoop&, platform::a11y::Tree&) { return std::make_unique<SilentBridge>(); }, "test");
    harness.Start();
    while (!harness.app->Accessibility()) Loop().RunOnce(true);
    tree = harness.app->Accessibility();
    if (api)
      connection = platform::atspi::AtspiConnection::Open(*api, Loop(), *tree, address, [this] { ++lost; });
  }

  platform::PollLoop& Loop() { return harness.backend->Loop(); }
  platform::a11y::NodeId Frame() const { return tree->Child(platform::a11y::kApplication, 0); }
  platform::a11y::NodeId Table() const { return tree->Child(Frame(), 0); }

  AppHarness harness;
  const platform::atspi::SdBusApi* api = nullptr;
  platform::a11y::Tree* tree = nullptr;
  std::unique_ptr<platform::atspi::AtspiConnection> connection;
  int lost = 0;
};

// Serves `program` and `client` in turn until `done()` or `seconds` have passed.
template <class Done>
bool ServeUntil(ProgramOnBus& program, BusClient& client, Done done, int seconds = 5) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    program.Loop().RunOnce(false);
    client.Process();
    if (!done()) sd_bus_wait(client.bus, 1000);
  }
  return true;
}

// The program's own name on the bus, once it has one: the one name there that is not the client's.
inline std::string NameOfProgram(ProgramOnBus& program, BusClient& client) {
  std::vector<std::string> names;
  ServeUntil(program, client, [&] { return (names = client.OtherNames()).size() == 1; });
  return names.size() == 1 ? names[0] : std::string();
}

}  // namespace testing_support
