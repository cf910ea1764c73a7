// The session bus going away and coming back, followed as the accessibility bus is: the program
// withdraws, waits on nothing but a notice from its folder, and registers again when it returns.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "a11y/atspi/atspi_bridge.h"
#include "a11y/atspi/bus_address.h"
#include "a11y/atspi/socket_watch.h"
#include "support/atspi_program.h"
#include "support/private_bus.h"

namespace {

using testing_support::BusClient;
using testing_support::PrivateBus;
using testing_support::ProgramOnBus;

// org.a11y.Bus as at-spi-bus-launcher answers it, with accessibility on.
struct StandInLauncher {
  // Connects to the session bus. If that fails, it registers nothing and leaves client.bus null
  // for the test to assert on. Otherwise it puts Answer at /org/a11y/bus with this as its
  // userdata, then takes the name org.a11y.Bus so the bridge can find it. The results of both
  // sd-bus calls are ignored.
  StandInLauncher(const std::string& session, std::string a11yAddress)
      : client(session), address(std::move(a11yAddress)) {
    if (!client.bus) return;
    sd_bus_add_object(client.bus, nullptr, "/org/a11y/bus", Answer, this);
    sd_bus_request_name(client.bus, "org.a11y.Bus", 0);
  }
  // Dispatches on the member name alone and ignores the interface. GetAll returns a two-entry
  // dictionary with IsEnabled true and ScreenReaderEnabled false. GetAddress returns the
  // accessibility bus address stored in this object. Returning 0 for any other member tells sd-bus
  // the call was not handled here.
  static int Answer(sd_bus_message* m, void* self, sd_bus_error*) {
    // sd_bus_message_get_member can return null. Turning null into an empty string makes such a
    // message match neither branch instead of building a string from null.
    const std::string member = sd_bus_message_get_member(m) ? sd_bus_message_get_member(m) : "";
    if (member == "GetAll")
      return sd_bus_reply_method_return(m, "a{sv}", 2, "IsEnabled", "b", 1, "ScreenReaderEnabled", "b", 0);
    if (member == "GetAddress")
      return sd_bus_reply_method_return(m, "s", static_cast<StandInLauncher*>(self)->address.c_str());
    return 0;
  }
  BusClient client;
  // Read by Answer through the userdata pointer, so it must live as long as the object
  // registration on client.
  std::string address;
};

// Members are initialised before the constructor body runs. So a11y and program already exist by
// the time DBUS_SESSION_BUS_ADDRESS points at the temporary folder, and only the bridge and the
// buses created inside a test see that address. Clearing AT_SPI_BUS_ADDRESS and NO_AT_BRIDGE
// forces the bridge to ask the session bus for the accessibility bus.
class SessionBus : public ::testing::Test {
 protected:
  SessionBus() {
    // mkdtemp rewrites the XXXXXX in place, which is why this is a writable array and not a string
    // literal.
    char pattern[] = "/tmp/rowmark-session-XXXXXX";
    folder = mkdtemp(pattern);
    socket = "unix:path=" + folder + "/bus";
    setenv("DBUS_SESSION_BUS_ADDRESS", socket.c_str(), 1);
    unsetenv("AT_SPI_BUS_ADDRESS");
    unsetenv("NO_AT_BRIDGE");
    // Saved because the last test points XDG_RUNTIME_DIR at the folder. An empty saved value is
    // treated as unset when it is restored.
    if (const char* runtime = getenv("XDG_RUNTIME_DIR")) savedRuntime = runtime;
  }
  // DBUS_SESSION_BUS_ADDRESS is unset, not restored. The socket folder is removed only after this
  // body runs; program and a11y are destroyed after that, in reverse order of declaration.
  ~SessionBus() override {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (savedRuntime.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    std::filesystem::remove_all(folder);
  }
  // Serves the program and `clients` until `done()`, for five seconds at most.
  template <class Done>
  bool Serve(Done done, std::initializer_list<BusClient*> clients) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < until) {
      program.Loop().RunOnce(false);
      for (BusClient* c : clients) c->Process();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }

  std::string folder;
  std::string socket;
  std::string savedRuntime;
  PrivateBus a11y;
  ProgramOnBus program{""};
};

TEST_F(SessionBus, GoingAwayWithdrawsAndComingBackRegistersAgain) {
  ASSERT_FALSE(a11y.Address().empty());
  BusClient watcher(a11y.Address());
  ASSERT_TRUE(watcher.bus);
  // A single entry in OtherNames is taken as the bridge having joined the accessibility bus. Zero
  // entries means it has left.
  const auto registered = [&] { return watcher.OtherNames().size() == 1; };
  // The session bus has to exist before the launcher is built, because the launcher connects to it
  // in its constructor.
  auto session = std::make_unique<PrivateBus>(socket);
  ASSERT_FALSE(session->Address().empty());
  auto launcher = std::make_unique<StandInLauncher>(socket, a11y.Address());
  ASSERT_TRUE(launcher->client.bus);

  // The callback offers no address from the display. The bridge can only reach the accessibility
  // bus through GetAddress on the launcher.
  auto bridge =
      platform::atspi::CreateAtspiBridge(program.Loop(), *program.tree, [] { return std::string(); });
  ASSERT_TRUE(bridge);
  EXPECT_TRUE(Serve(registered, {&launcher->client}));

  // Killing the session bus and dropping the launcher makes the bridge lose its way to the
  // accessibility bus. The next Serve waits until the watcher sees the bridge leave.
  session->Kill();
  launcher.reset();
  EXPECT_TRUE(Serve([&] { return watcher.OtherNames().empty(); }, {}));
  // Withdrawn: nothing left to wake the program but the watch on the session bus's folder.
  for (int i = 0; i < 10; ++i) program.Loop().RunOnce(false);
  // One source and zero deadlines together show that rejoining is not driven by a retry timer.
  EXPECT_EQ(program.Loop().SourceCount(), 1u);
  EXPECT_EQ(program.Loop().DeadlineCount(), 0u);

  // The new bus reuses the same socket path inside the same folder. Only that appearing should
  // wake the program, which then rejoins with no further prompt.
  session = std::make_unique<PrivateBus>(socket);
  ASSERT_FALSE(session->Address().empty());
  launcher = std::make_unique<StandInLauncher>(socket, a11y.Address());
  EXPECT_TRUE(Serve(registered, {&launcher->client}));
  // Destroyed here while program and its loop are still alive; the fixture tears those down
  // afterwards.
  bridge.reset();
}

// As when started through sudo: the session's address names a bus this user cannot reach.
TEST_F(SessionBus, WithoutOneTheAddressOnTheDisplayIsUsed) {
  ASSERT_FALSE(a11y.Address().empty());
  BusClient watcher(a11y.Address());
  ASSERT_TRUE(watcher.bus);
  // The session address names a socket in the folder, but no bus was started there. The bridge
  // therefore has to fall back to the address this callback returns.
  auto bridge =
      platform::atspi::CreateAtspiBridge(program.Loop(), *program.tree, [&] { return a11y.Address(); });
  ASSERT_TRUE(bridge);
  EXPECT_TRUE(Serve([&] { return watcher.OtherNames().size() == 1; }, {}));
}

struct SocketPathCase {
  const char* address;  // DBUS_SESSION_BUS_ADDRESS; nullptr: unset
  const char* path;     // the socket to watch; empty: none
};

class SessionSocketPath : public ::testing::TestWithParam<SocketPathCase> {};

// Both variables are saved first and restored after the check. EXPECT_EQ does not abort the test,
// so the restore always runs. Pinning XDG_RUNTIME_DIR to /run/user/7 gives the unset-address case
// a fixed expected path, /run/user/7/bus.
TEST_P(SessionSocketPath, IsTheFirstSocketFileTheAddressNamesWithItsEscapesUndone) {
  const std::string runtime = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
  const std::string session = getenv("DBUS_SESSION_BUS_ADDRESS") ? getenv("DBUS_SESSION_BUS_ADDRESS") : "";
  setenv("XDG_RUNTIME_DIR", "/run/user/7", 1);
  if (GetParam().address)
    setenv("DBUS_SESSION_BUS_ADDRESS", GetParam().address, 1);
  else
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(platform::atspi::SessionBusSocketPath(), GetParam().path);
  runtime.empty() ? unsetenv("XDG_RUNTIME_DIR") : setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  session.empty() ? unsetenv("DBUS_SESSION_BUS_ADDRESS")
                  : setenv("DBUS_SESSION_BUS_ADDRESS", session.c_str(), 1);
}

// Escapes decode in either case (%2f, %2c, %3B), and path may follow other keys. Abstract sockets
// give no file, but a later path entry is still used. A truncated escape, a non-hex escape, an
// escaped NUL, or a key with no value all give an empty result.
INSTANTIATE_TEST_SUITE_P(
    Addresses, SessionSocketPath,
    ::testing::Values(SocketPathCase{nullptr, "/run/user/7/bus"},
                      SocketPathCase{"unix:path=/run/user/7/bus", "/run/user/7/bus"},
                      SocketPathCase{"unix:path=/tmp/dbus-a%20b%2fc,guid=0f1e", "/tmp/dbus-a b/c"},
                      SocketPathCase{"unix:guid=0f1e,path=/tmp/%2c%3B%25", "/tmp/,;%"},
                      // dbus-launch's and dbus-run-session's default: no file to watch.
                      SocketPathCase{"unix:abstract=/tmp/dbus-Xq3,guid=0f1e", ""},
                      SocketPathCase{"unix:abstract=/tmp/dbus-Xq3;unix:path=/tmp/s", "/tmp/s"},
                      SocketPathCase{"tcp:host=localhost,port=4000", ""},
                      SocketPathCase{"unix:path=/tmp/s%2", ""}, SocketPathCase{"unix:path=/tmp/s%zz", ""},
                      SocketPathCase{"unix:path=/tmp/s%00t", ""}, SocketPathCase{"unix:path", ""}));

TEST(BusAddresses, EntriesTransportsAndPairsAreReadAndAnythingElseRejected) {
  // The empty entry between ";;" is skipped, which leaves three entries. "x:" parses as a
  // transport with no pairs.
  const auto entries = platform::atspi::ParseBusAddresses("unix:path=/a%3d,guid=b;;tcp:host=h,port=1;x:");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[0].transport, "unix");
  EXPECT_EQ((*entries)[0].Value("path"), "/a=");
  EXPECT_EQ((*entries)[0].Value("guid"), "b");
  EXPECT_EQ((*entries)[0].Value("abstract"), "");
  EXPECT_EQ((*entries)[1].transport, "tcp");
  EXPECT_EQ((*entries)[1].Value("port"), "1");
  EXPECT_TRUE((*entries)[2].keys.empty());
  // These are rejected in order: no colon, an empty transport, a key with no "=", an empty key, a
  // trailing comma, and a truncated escape.
  for (const char* bad : {"unix", ":path=/a", "unix:path", "unix:=a", "unix:path=/a,", "unix:path=%4"})
    EXPECT_FALSE(platform::atspi::ParseBusAddresses(bad)) << bad;
}

// With no session address, a runtime folder that holds no bus socket, and no address from the
// display, CreateAtspiBridge has to return an empty result. The fixture destructor restores
// XDG_RUNTIME_DIR afterwards.
TEST_F(SessionBus, WithoutOneOrAnAddressOnTheDisplayThereIsNoBridge) {
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);  // with no bus in it
  EXPECT_FALSE(
      platform::atspi::CreateAtspiBridge(program.Loop(), *program.tree, [] { return std::string(); }));
}

}  // namespace
