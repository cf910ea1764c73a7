// The accessibility bus the display publishes, followed: a program that registered through it with
// no session bus, and whose bus went away, registers again where a new launcher publishes its bus.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "a11y/atspi/atspi_bridge.h"
#include "support/atspi_program.h"
#include "support/private_bus.h"

namespace {

using testing_support::BusClient;
using testing_support::PrivateBus;
using testing_support::ProgramOnBus;

class SavedEnv {
 public:
  explicit SavedEnv(const char* name) : name_(name) {
    if (const char* value = getenv(name)) value_ = value;
    had_ = getenv(name) != nullptr;
  }
  ~SavedEnv() {
    if (had_)
      setenv(name_, value_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string value_;
  bool had_ = false;
};

class DisplayBus : public ::testing::Test {
 protected:
  DisplayBus() {
    char pattern[] = "/tmp/rowmark-display-XXXXXX";
    folder = mkdtemp(pattern);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("AT_SPI_BUS_ADDRESS");
    unsetenv("NO_AT_BRIDGE");
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);  // with no session bus in it
  }
  ~DisplayBus() override {
    bridge.reset();
    std::filesystem::remove_all(folder);
  }

  void StartBridge() {
    platform::HeadlessBackend& d = display;
    bridge = platform::atspi::CreateAtspiBridge(
        program.Loop(), *program.tree, [&d] { return d.PublishedAccessibilityBus(); },
        [&d](std::function<void()> onChange) { d.FollowPublishedAccessibilityBus(std::move(onChange)); });
  }
  // Serves the program until `done()`, for five seconds at most: the daemons answer in their time.
  template <class Done>
  bool Serve(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < until) {
      program.Loop().RunOnce(false);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  // Runs what the loop holds now, the display's notice among it, without waiting for anything.
  void Step() {
    for (int i = 0; i < 5; ++i) program.Loop().RunOnce(false);
  }

  SavedEnv savedSession{"DBUS_SESSION_BUS_ADDRESS"}, savedForced{"AT_SPI_BUS_ADDRESS"},
      savedNoBridge{"NO_AT_BRIDGE"}, savedRuntime{"XDG_RUNTIME_DIR"};
  std::string folder;
  ProgramOnBus program{""};
  platform::HeadlessBackend& display = *program.harness.backend;
  std::unique_ptr<platform::a11y::Bridge> bridge;
};

TEST_F(DisplayBus, WithdrawnWhenItsBusWentAwayTheProgramRegistersWhereANewLauncherPublishesOne) {
  auto first = std::make_unique<PrivateBus>();
  ASSERT_FALSE(first->Address().empty());
  BusClient onFirst(first->Address());
  ASSERT_TRUE(onFirst.bus);
  display.PublishAccessibilityBus(first->Address());
  StartBridge();
  ASSERT_TRUE(bridge);
  EXPECT_TRUE(display.FollowsPublishedAccessibilityBus());
  EXPECT_TRUE(Serve([&] { return onFirst.OtherNames().size() == 1; }));

  first->Kill();
  // Withdrawn: nothing left to wake the program but the watch on the session bus's folder, and the
  // display's notice, which is an event of the display's own.
  EXPECT_TRUE(
      Serve([&] { return program.Loop().SourceCount() == 1 && program.Loop().DeadlineCount() == 0; }));

  PrivateBus second;
  ASSERT_FALSE(second.Address().empty());
  BusClient onSecond(second.Address());
  display.PublishAccessibilityBus(second.Address());
  EXPECT_TRUE(Serve([&] { return onSecond.OtherNames().size() == 1; }));
}

TEST_F(DisplayBus, ANewAddressMovesTheProgramAndOneTakenAwayLeavesItOnTheBusItUses) {
  PrivateBus first, second;
  ASSERT_FALSE(first.Address().empty());
  ASSERT_FALSE(second.Address().empty());
  BusClient onFirst(first.Address()), onSecond(second.Address());
  display.PublishAccessibilityBus(first.Address());
  StartBridge();
  ASSERT_TRUE(bridge);
  ASSERT_TRUE(Serve([&] { return onFirst.OtherNames().size() == 1; }));
  const std::size_t connected = program.Loop().SourceCount();

  // The launcher's property gone, its bus still there: the connection stays.
  display.PublishAccessibilityBus("");
  Step();
  EXPECT_EQ(program.Loop().SourceCount(), connected);

  display.PublishAccessibilityBus(second.Address());
  EXPECT_TRUE(Serve([&] { return onSecond.OtherNames().size() == 1 && onFirst.OtherNames().empty(); }));

  bridge.reset();
  EXPECT_FALSE(display.FollowsPublishedAccessibilityBus());
}

}  // namespace
