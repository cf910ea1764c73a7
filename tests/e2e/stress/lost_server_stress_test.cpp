// The X server killed at random moments of a busy program: every time the program ends with code 1
// and one line on standard error, never by a signal, whatever it was writing to the server then.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "busy_clients.h"
#include "stress_support.h"

namespace {

using namespace std::chrono_literals;
using stress::Helper;
using stress::Random;

enum class Moment { StartUp, InputStorm, ResizeStorm, ServingClipboard, HandOver };
constexpr std::array kMoments = {Moment::StartUp, Moment::InputStorm, Moment::ResizeStorm,
                                 Moment::ServingClipboard, Moment::HandOver};
constexpr int kKills = 200;

const char* NameOf(Moment m) {
  switch (m) {
    case Moment::StartUp:
      return "start-up";
    case Moment::InputStorm:
      return "storm of clicks and keys";
    case Moment::ResizeStorm:
      return "resize storm";
    case Moment::ServingClipboard:
      return "clipboard served to xclip";
    case Moment::HandOver:
      return "clipboard hand-off at exit";
  }
  return "";
}

// The bus has nothing to do with this test: the program reaches none.
const std::vector<std::string> kProgramEnv = {"NO_AT_BRIDGE=1"};

using Body = void (*)(const std::string&, std::uint32_t, const std::function<void()>&);

using Body = void (*)(const std::string&, std::uint32_t, const stress::Ready&);

Body BodyOf(Moment m) {
  switch (m) {
    case Moment::InputStorm:
      return stress::InputStorm;
    case Moment::ResizeStorm:
      return stress::ResizeStorm;
    case Moment::ServingClipboard:
      return stress::ServeXclip;
    case Moment::HandOver:
      return stress::HungryManager;
    case Moment::StartUp:
      break;
  }
  return nullptr;
}

// How long after the program's start the window shows, as it is on this machine and build.
std::chrono::microseconds StartUpTime() {
  auto server = stress::FreshServer();
  const auto start = std::chrono::steady_clock::now();
  e2e::Program program(ROWMARK_BINARY, server->Name(), kProgramEnv);
  e2e::Client client(server->Name());
  client.FindWindow("Form1");
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

TEST(LostServerStress, EndsWithOneLineAndCodeOneAtAnyMoment) {
  const std::uint64_t seed = stress::Seed();
  Random random(seed);
  // From before the connection opens to after the first frame.
  const std::chrono::microseconds startUp = 2 * StartUpTime();
  const std::map<Moment, std::chrono::microseconds> longestDelay = {
      {Moment::StartUp, startUp},
      {Moment::InputStorm, 60ms},
      {Moment::ResizeStorm, 60ms},
      {Moment::ServingClipboard, 60ms},
      // Within the second the program waits for a manager that never answers.
      {Moment::HandOver, 700ms}};
  std::map<Moment, int> failed;
  std::vector<std::string> failures;
  for (int round = 0; round < kKills; ++round) {
    const Moment moment = kMoments[static_cast<std::size_t>(round) % kMoments.size()];
    const std::uint32_t helperSeed = random.Next();
    const std::chrono::microseconds delay = random.Upto(longestDelay.at(moment));
    // Every other kill finds the program stopped, as a loaded machine leaves it now and then: it
    // resumes with the server's last messages still unread and more of its own to send.
    const bool paused = random.Pick(2) == 0;
    const std::chrono::microseconds pause =
        paused ? random.Upto(std::min<std::chrono::microseconds>(20ms, delay)) : 0us;
    std::ostringstream where;
    where << "seed " << seed << ", kill " << round << " during the " << NameOf(moment) << ", "
          << delay.count() << " us in";
    if (paused) where << ", the program stopped for the last " << pause.count() << " us of them";

    auto server = stress::FreshServer();
    e2e::Program program(ROWMARK_BINARY, server->Name(), kProgramEnv);
    std::unique_ptr<Helper> helper;
    if (Body body = BodyOf(moment)) {
      const std::string display = server->Name();
      helper = std::make_unique<Helper>(
          [&](const std::function<void()>& ready) { body(display, helperSeed, ready); });
      if (!helper->WaitReady(20s)) {
        failures.push_back(where.str() + ": the program never got busy; stderr: " + program.Stderr());
        ++failed[moment];
        continue;
      }
    }
    std::this_thread::sleep_for(delay - pause);
    if (paused) kill(program.Pid(), SIGSTOP);
    std::this_thread::sleep_for(pause);
    server->Kill();
    if (paused) kill(program.Pid(), SIGCONT);
    const std::optional<int> code = program.WaitExit(20s);
    helper.reset();
    const std::string err = program.Stderr();
    if (code != 1 || !stress::IsOneLine(err)) {
      ++failed[moment];
      failures.push_back(where.str() + ": exit " + (code ? std::to_string(*code) : "none (still running)") +
                         ", stderr \"" + err + "\"");
    }
  }
  std::ostringstream report;
  report << failures.size() << " of " << kKills << " kills went wrong (seed " << seed << ");";
  for (Moment m : kMoments) report << " " << NameOf(m) << ": " << failed[m] << ";";
  for (std::size_t i = 0; i < failures.size() && i < 10; ++i) report << "\n  " << failures[i];
  EXPECT_TRUE(failures.empty()) << report.str();
  std::printf("%s\n", report.str().c_str());
}

}  // namespace
