// The accessibility bus and the session bus killed at random moments of a busy program: losing
// either is withdrawal, so every time the program goes on, answers its window manager, sleeps
// while idle and ends as usual, with nothing on standard error.

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "rowmark_fixture.h"
#include "stress_support.h"
#include "support/private_bus.h"

namespace {

using namespace std::chrono_literals;
using stress::Helper;
using stress::Random;
using testing_support::PrivateBus;

constexpr int kKillsPerBus = 60;  // half while the program starts, half while the bus is busy

sd_bus* Connect(const std::string& address) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return nullptr;
  if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
      sd_bus_start(bus) < 0) {
    sd_bus_unref(bus);
    return nullptr;
  }
  return bus;
}

// The unique name of the bus's one other client, waited for.
std::string OtherClient(sd_bus* bus) {
  const char* self = nullptr;
  if (sd_bus_get_unique_name(bus, &self) < 0) return {};
  for (;;) {
    char** names = nullptr;
    if (sd_bus_list_names(bus, &names, nullptr) < 0) return {};
    std::string other;
    for (char** n = names; n && *n; ++n) {
      if (**n == ':' && std::string_view(*n) != self) other = *n;
      std::free(*n);
    }
    std::free(names);
    if (!other.empty()) return other;
    std::this_thread::sleep_for(2ms);
  }
}

struct CallStormState {
  int outstanding = 0;
  bool answered = false;
};

int OnAnswer(sd_bus_message*, void* data, sd_bus_error*) {
  auto* state = static_cast<CallStormState*>(data);
  --state->outstanding;
  state->answered = true;
  return 0;
}

std::string PathOfNode(int node) {
  return node == 0 ? "/org/a11y/atspi/accessible/root" : "/org/a11y/atspi/accessible/" + std::to_string(node);
}

// Of the program's first few objects, the one with the most children (the grid, with its cells).
int LargestNode(sd_bus* bus, const std::string& program) {
  int largest = 0;
  int most = -1;
  for (int node = 0; node < 8; ++node) {
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus, program.c_str(), PathOfNode(node).c_str(), "org.a11y.atspi.Accessible",
                           "GetChildren", nullptr, &reply, "") < 0)
      continue;
    int count = 0;
    if (sd_bus_message_enter_container(reply, 'a', "(so)") > 0)
      while (sd_bus_message_skip(reply, "(so)") > 0) ++count;
    sd_bus_message_unref(reply);
    if (count > most) {
      most = count;
      largest = node;
    }
  }
  return largest;
}

// Calls on the program's accessible objects, 128 on their way at any time, three in four of them
// for the grid's hundred children: every answer is a write of the program's to the bus, most of
// them kilobytes long.
void CallStorm(const std::string& address, std::uint32_t seed, const stress::Ready& ready) {
  sd_bus* bus = Connect(address);
  if (!bus) return;
  const std::string program = OtherClient(bus);
  if (program.empty()) return;
  const int grid = LargestNode(bus, program);
  Random random(seed);
  const char* members[] = {"GetRole", "GetState", "GetInterfaces", "GetIndexInParent"};
  CallStormState state;
  bool told = false;
  for (;;) {
    while (state.outstanding < 128) {
      const bool children = random.Pick(4) != 0;
      const std::string path = PathOfNode(children ? grid : random.Pick(160));
      const char* member =
          children ? "GetChildren" : members[random.Pick(static_cast<int>(std::size(members)))];
      if (sd_bus_call_method_async(bus, nullptr, program.c_str(), path.c_str(), "org.a11y.atspi.Accessible",
                                   member, OnAnswer, &state, "") < 0)
        return;
      ++state.outstanding;
    }
    int r;
    while ((r = sd_bus_process(bus, nullptr)) > 0) {
    }
    if (r < 0) return;
    if (state.answered && !told) {
      told = true;
      ready();
    }
    if (sd_bus_wait(bus, UINT64_MAX) < 0) return;
  }
}

constexpr const char* kA11yBus = "org.a11y.Bus";

bool SetEnabled(sd_bus* bus, bool on) {
  return sd_bus_set_property(bus, kA11yBus, "/org/a11y/bus", "org.a11y.Status", "IsEnabled", nullptr, "b",
                             on ? 1 : 0) >= 0;
}

// Accessibility turned on and off as fast as the launcher takes it: each time on, the program asks
// the session bus for the accessibility bus and connects there; each time off, it leaves.
void StatusStorm(const std::string& address, std::uint32_t, const stress::Ready& ready) {
  sd_bus* bus = Connect(address);
  if (!bus) return;
  for (bool on = false;; on = !on) {
    if (!SetEnabled(bus, on)) return;
    if (on) ready();
  }
}

// A dbus-daemon of its own as the accessibility bus, named to the program directly.
class AccessibilityBus {
 public:
  explicit AccessibilityBus(const std::string&) {}
  bool Ready() const { return !bus_.Address().empty(); }
  std::string Address() const { return bus_.Address(); }
  std::vector<std::string> Env() const { return {"AT_SPI_BUS_ADDRESS=" + bus_.Address()}; }
  void Pause() { bus_.Pause(); }
  void Kill() { bus_.Kill(); }

 private:
  PrivateBus bus_;
};

// A session bus of its own with the accessibility bus launcher of at-spi2-core on it, switched on.
class Session {
 public:
  explicit Session(const std::string& display) {
    char dir[] = "/tmp/rowmark-stress-session-XXXXXX";
    if (!mkdtemp(dir)) return;
    dir_ = dir;
    std::filesystem::create_directory(dir_ + "/runtime");
    std::filesystem::permissions(dir_ + "/runtime", std::filesystem::perms::owner_all);
    env_ = {"DBUS_SESSION_BUS_ADDRESS=" + bus_.Address(),
            "XDG_RUNTIME_DIR=" + dir_ + "/runtime",
            "XDG_CONFIG_HOME=" + dir_ + "/config",
            "XDG_CACHE_HOME=" + dir_ + "/cache",
            "GSETTINGS_BACKEND=memory",
            "AT_SPI_BUS_ADDRESS="};
    launcher_ = std::make_unique<e2e::Program>("/usr/libexec/at-spi-bus-launcher", display, env_,
                                               std::vector<std::string>{"--launch-immediately"});
    sd_bus* bus = Connect(bus_.Address());
    if (!bus) return;
    ready_ = e2e::WaitFor(
                 [&] {
                   return sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus", "GetNameOwner", nullptr, nullptr, "s",
                                             kA11yBus) >= 0;
                 },
                 10s) &&
             SetEnabled(bus, true);
    sd_bus_flush_close_unref(bus);
  }
  ~Session() {
    // The launcher ends with its session bus and takes the accessibility bus with it; killed, it
    // would leave that behind.
    bus_.Kill();
    if (launcher_) launcher_->WaitExit(5s);
    launcher_.reset();
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool Ready() const { return ready_; }
  std::string Address() const { return bus_.Address(); }
  // The environment of a program in the session.
  const std::vector<std::string>& Env() const { return env_; }
  void Pause() { bus_.Pause(); }
  void Kill() { bus_.Kill(); }

 private:
  PrivateBus bus_;
  std::string dir_;
  std::vector<std::string> env_;
  std::unique_ptr<e2e::Program> launcher_;
  bool ready_ = false;
};

class LostBusStress : public e2e::RowmarkE2E {
 protected:
  // How long after the program's start its window shows, as it is on this machine and build.
  std::chrono::microseconds StartUpTime(const std::vector<std::string>& env) {
    const auto start = std::chrono::steady_clock::now();
    e2e::Program p(ROWMARK_BINARY, xvfb.Name(), env);
    const auto w = client.FindWindow("Form1");
    const auto shown = std::chrono::steady_clock::now();
    if (w) client.SendDeleteWindow(w->id);
    p.WaitExit();
    return std::chrono::duration_cast<std::chrono::microseconds>(shown - start);
  }

  // After the bus's loss: the program still runs and answers, sleeps, and ends as it is told;
  // what went wrong, empty when nothing did.
  std::string CheckWithdrawn() {
    std::ostringstream wrong;
    const auto w = client.FindWindow("Form1");
    if (!w) {
      const std::optional<int> code = program->WaitExit(100ms);
      wrong << "no window (" << (code ? "exit " + std::to_string(*code) : "running") << "), stderr \""
            << program->Stderr() << "\"";
      return wrong.str();
    }
    if (!client.Ping(w->id, 5s)) wrong << "no answer to a ping; ";
    // Woken by nothing, a program that withdrew uses no CPU.
    const long before = program->CpuTicks();
    std::this_thread::sleep_for(250ms);
    const long spent = program->CpuTicks() - before;
    if (spent > 5) wrong << spent << " ticks of CPU while idle; ";
    client.SendDeleteWindow(w->id);
    const std::optional<int> code = program->WaitExit(10s);
    if (code != 0) wrong << "exit " << (code ? std::to_string(*code) : "none") << "; ";
    const std::string err = program->Stderr();
    if (!err.empty()) wrong << "stderr \"" << err << "\"";
    return wrong.str();
  }

  // Kills a fresh `Bus` once in each of kKillsPerBus programs, at a random moment of the start-up
  // or of `storm` (run against the bus); each program must withdraw and go on.
  template <typename Bus>
  void KillBusesAtRandom(void (*storm)(const std::string&, std::uint32_t, const stress::Ready&)) {
    const std::uint64_t seed = stress::Seed();
    Random random(seed);
    std::chrono::microseconds startUp{};
    {
      Bus bus(xvfb.Name());
      ASSERT_TRUE(bus.Ready());
      startUp = 2 * StartUpTime(bus.Env());
    }
    std::vector<std::string> failures;
    for (int kill = 0; kill < kKillsPerBus; ++kill) {
      const bool duringStartUp = kill % 2 == 0;
      const std::uint32_t helperSeed = random.Next();
      const std::chrono::microseconds delay = random.Upto(duringStartUp ? startUp : 60ms);
      // Every other bus stops reading first, as a hung daemon does: the program's output backs up
      // behind it until it dies.
      const bool stalled = random.Pick(2) == 0;
      const std::chrono::microseconds stall =
          stalled ? random.Upto(std::min<std::chrono::microseconds>(20ms, delay)) : 0us;
      std::ostringstream where;
      where << "seed " << seed << ", kill " << kill << " during the "
            << (duringStartUp ? "start-up" : "storm") << ", " << delay.count() << " us in";
      if (stalled) where << ", the bus stopped for the last " << stall.count() << " us of them";
      where << ": ";
      Bus bus(xvfb.Name());
      if (!bus.Ready()) {
        failures.push_back(where.str() + "the bus did not start");
        continue;
      }
      program = std::make_unique<e2e::Program>(ROWMARK_BINARY, xvfb.Name(), bus.Env());
      std::unique_ptr<Helper> helper;
      if (!duringStartUp) {
        const std::string address = bus.Address();
        helper =
            std::make_unique<Helper>([&](const stress::Ready& ready) { storm(address, helperSeed, ready); });
        if (!helper->WaitReady(20s)) {
          failures.push_back(where.str() + "the program never got busy; stderr \"" + program->Stderr() +
                             "\"");
          continue;
        }
      }
      std::this_thread::sleep_for(delay - stall);
      if (stalled) bus.Pause();
      std::this_thread::sleep_for(stall);
      bus.Kill();
      helper.reset();
      if (const std::string wrong = CheckWithdrawn(); !wrong.empty()) failures.push_back(where.str() + wrong);
      program.reset();
    }
    std::ostringstream report;
    report << failures.size() << " of " << kKillsPerBus << " kills went wrong (seed " << seed << ")";
    for (std::size_t i = 0; i < failures.size() && i < 10; ++i) report << "\n  " << failures[i];
    EXPECT_TRUE(failures.empty()) << report.str();
    std::printf("%s\n", report.str().c_str());
  }
};

TEST_F(LostBusStress, LosingTheAccessibilityBusIsWithdrawal) {
  KillBusesAtRandom<AccessibilityBus>(CallStorm);
}

TEST_F(LostBusStress, LosingTheSessionBusIsWithdrawal) {
  KillBusesAtRandom<Session>(StatusStorm);
}

}  // namespace
