// Clipboard clients killed in the middle of a transfer: a requestor that vanishes leaves the program
// serving the next one, a clipboard manager that vanishes while taking the text at exit leaves the
// program to end as usual; never a line on standard error.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <thread>
#include <vector>

#include "busy_clients.h"
#include "rowmark_fixture.h"
#include "stress_support.h"

namespace {

using namespace std::chrono_literals;
using stress::Helper;
using stress::Random;

constexpr int kRequestorKills = 100;
constexpr int kManagerKills = 20;

class VanishingClipboardPeer : public e2e::RowmarkE2E {
 protected:
  // Marks row 1 and copies: the program owns the clipboard with `kCopied`.
  void Copy() {
    ClickRow(1);
    ASSERT_TRUE(WaitRowMarked(1, true));
    client.Tap(XK_c, {XK_Control_L});
    ASSERT_TRUE(e2e::WaitFor([&] { return e2e::ReadClipboard(xvfb.Name()) == kCopied; }, 5s));
  }
  static constexpr const char* kCopied = "\tABC\t\t\t1\r\n";
};

TEST_F(VanishingClipboardPeer, ARequestorKilledMidTransferLeavesTheProgramServing) {
  const std::uint64_t seed = stress::Seed();
  Random random(seed);
  Launch();
  ASSERT_NO_FATAL_FAILURE(Copy());
  for (int kill = 0; kill < kRequestorKills; ++kill) {
    const std::uint32_t helperSeed = random.Next();
    const std::chrono::microseconds delay = random.Upto(20ms);
    const std::string display = xvfb.Name();
    Helper requestor(
        [&](const stress::Ready& ready) { stress::RequestClipboard(display, helperSeed, ready); });
    ASSERT_TRUE(requestor.WaitReady()) << "seed " << seed << ", kill " << kill;
    std::this_thread::sleep_for(delay);
    requestor.Stop();
    ASSERT_TRUE(program->Running()) << "seed " << seed << ", kill " << kill << ", " << delay.count()
                                    << " us in; stderr: " << program->Stderr();
  }
  EXPECT_EQ(e2e::ReadClipboard(xvfb.Name()), kCopied) << "seed " << seed;
  EXPECT_EQ(e2e::ReadClipboard(xvfb.Name(), "STRING"), kCopied) << "seed " << seed;
  client.SendDeleteWindow(window.id);
  EXPECT_EQ(program->WaitExit(), 0);
  EXPECT_EQ(program->Stderr(), "") << "seed " << seed;
}

TEST_F(VanishingClipboardPeer, AManagerKilledMidHandOverLetsTheProgramEndAsUsual) {
  const std::uint64_t seed = stress::Seed();
  Random random(seed);
  std::vector<std::string> failures;
  for (int kill = 0; kill < kManagerKills; ++kill) {
    const std::uint32_t helperSeed = random.Next();
    const std::chrono::microseconds delay = random.Upto(100ms);
    std::ostringstream where;
    where << "seed " << seed << ", kill " << kill << ", " << delay.count() << " us after the close: ";
    Launch();
    if (HasFatalFailure()) return;
    const std::string display = xvfb.Name();
    Helper manager([&](const stress::Ready& ready) { stress::HungryManager(display, helperSeed, ready); });
    if (!manager.WaitReady()) {
      failures.push_back(where.str() + "the manager never began");
      continue;
    }
    std::this_thread::sleep_for(delay);
    manager.Stop();
    // The program waits one second for a manager at most, whether or not it is still there.
    const std::optional<int> code = program->WaitExit(5s);
    const std::string err = program->Stderr();
    if (code != 0 || !err.empty())
      failures.push_back(where.str() + "exit " + (code ? std::to_string(*code) : "none") + ", stderr \"" +
                         err + "\"");
  }
  std::ostringstream report;
  report << failures.size() << " of " << kManagerKills << " kills went wrong (seed " << seed << ")";
  for (std::size_t i = 0; i < failures.size() && i < 10; ++i) report << "\n  " << failures[i];
  EXPECT_TRUE(failures.empty()) << report.str();
}

}  // namespace
