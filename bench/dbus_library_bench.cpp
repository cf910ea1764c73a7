// The same AT-SPI event signal (siiva{sv}) built and sent by sd-bus, which the bridge uses, and by
// libdbus, which the other toolkits' bridges are built on; ten to a key, as a marking key press
// brings, flushed once, to a private dbus-daemon.
#include <benchmark/benchmark.h>
#include <dbus/dbus.h>
#include <systemd/sd-bus.h>

#include <cstdint>

#include "support/private_bus.h"

namespace {

// These three constants are shared by both benchmarks, so that sd-bus and libdbus send signals
// with the same path, interface and member.
constexpr const char* kPath = "/org/a11y/atspi/accessible/42";
constexpr const char* kInterface = "org.a11y.atspi.Event.Object";
constexpr const char* kMember = "StateChanged";
// Each timed iteration sends this many signals and then flushes once, so one iteration stands for
// one key press.
constexpr int kSignalsPerKey = 10;

// Skipped with an error if the daemon has no address or any step of opening a bus-client
// connection to it fails.
void BM_TenSignalsSdBus(benchmark::State& state) {
  testing_support::PrivateBus daemon;
  sd_bus* bus = nullptr;
  if (daemon.Address().empty() || sd_bus_new(&bus) < 0 ||
      sd_bus_set_address(bus, daemon.Address().c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
      sd_bus_start(bus) < 0) {
    state.SkipWithError("no private bus");
    sd_bus_unref(bus);
    return;
  }
  // Flipped after every signal, so consecutive signals carry 0, 1, 0, 1 as the first integer; with
  // an even ten per iteration, each iteration starts again at 0.
  std::int32_t on = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSignalsPerKey; ++i) {
      sd_bus_message* m = nullptr;
      sd_bus_message_new_signal(bus, &m, kPath, kInterface, kMember);
      // Fills siiva{sv} as the kind string, two integers, a variant holding the integer 0 and a
      // dictionary whose count of 0 leaves it empty.
      sd_bus_message_append(m, "siiva{sv}", "selected", on, 0, "i", 0, 0);
      sd_bus_send(bus, m, nullptr);
      sd_bus_message_unref(m);
      on ^= 1;
    }
    // Flushing inside the loop puts the writing of all ten queued messages into the timed work,
    // not only their queuing.
    sd_bus_flush(bus);
  }
  sd_bus_flush_close_unref(bus);
}
BENCHMARK(BM_TenSignalsSdBus)->Unit(benchmark::kMicrosecond);

void BM_TenSignalsLibdbus(benchmark::State& state) {
  testing_support::PrivateBus daemon;
  DBusConnection* connection =
      daemon.Address().empty() ? nullptr : dbus_connection_open_private(daemon.Address().c_str(), nullptr);
  // The connection is private, so it must register with the bus itself before it can send; if
  // either opening or registering fails, the benchmark is skipped.
  if (!connection || !dbus_bus_register(connection, nullptr)) {
    state.SkipWithError("no private bus");
    if (connection) dbus_connection_unref(connection);
    return;
  }
  // A named variable, because append_basic takes the address of a string's char pointer, not the
  // characters.
  const char* kind = "selected";
  dbus_int32_t on = 0;
  const dbus_int32_t zero = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSignalsPerKey; ++i) {
      DBusMessage* m = dbus_message_new_signal(kPath, kInterface, kMember);
      DBusMessageIter args;
      DBusMessageIter variant;
      DBusMessageIter properties;
      dbus_message_iter_init_append(m, &args);
      dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &kind);
      dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &on);
      dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &zero);
      // The variant and the array are each opened and closed in argument order; the array is
      // closed with no entries, which matches the empty dictionary of the sd-bus version.
      dbus_message_iter_open_container(&args, DBUS_TYPE_VARIANT, "i", &variant);
      dbus_message_iter_append_basic(&variant, DBUS_TYPE_INT32, &zero);
      dbus_message_iter_close_container(&args, &variant);
      dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &properties);
      dbus_message_iter_close_container(&args, &properties);
      dbus_connection_send(connection, m, nullptr);
      dbus_message_unref(m);
      on ^= 1;
    }
    dbus_connection_flush(connection);
  }
  // libdbus requires a private connection to be closed before its last reference is dropped.
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
}
BENCHMARK(BM_TenSignalsLibdbus)->Unit(benchmark::kMicrosecond);

}  // namespace
