// The loop the bridge's module hands the bridge: nothing raised in a callback reaches the program's
// loop, and a bridge that failed leaves nothing on it.
#include "a11y/atspi/module/guarded_loop.h"
#include "platform/poll_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::EventLoop;
using platform::PollLoop;
using platform::atspi::module::GuardedLoop;

// Each test gets a fresh host loop, a guarded loop on it whose reporter stores every message in
// `errors`, and a pipe. Members are built in declaration order, so `host` and `errors` exist
// before `loop` takes them, and `loop` is destroyed before `host`.
class GuardedLoopTest : public testing::Test {
 protected:
  GuardedLoopTest() {
    // O_NONBLOCK keeps the one write from blocking, and O_CLOEXEC keeps the pipe out of spawned
    // children.
    EXPECT_EQ(pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0);
    // The byte is never read, so a POLLIN source on fds_[0] is ready on every host turn and fires
    // each time the host polls.
    EXPECT_EQ(write(fds_[1], "x", 1), 1);  // readable from the start, and never drained
  }
  ~GuardedLoopTest() override {
    close(fds_[0]);
    close(fds_[1]);
  }

  PollLoop host;
  std::vector<std::string> errors;
  GuardedLoop loop{host, [this](const char* what) { errors.emplace_back(what); }};
  int fds_[2] = {-1, -1};
};

TEST_F(GuardedLoopTest, PassesWorkThroughWhileNothingFails) {
  int ready = 0, due = 0, posted = 0;
  // A source, a due deadline, a cancelled deadline and a post: one non-blocking host turn should
  // run each live item once, and never the cancelled one.
  const auto source = loop.AddSource(fds_[0], POLLIN, [&](short) { ++ready; });
  loop.AddDeadline(EventLoop::Clock::now(), [&] { ++due; });
  const auto cancelled = loop.AddDeadline(EventLoop::Clock::now(), [&] { ++due; });
  loop.CancelDeadline(cancelled);
  loop.Post([&] { ++posted; });
  host.RunOnce(false);
  EXPECT_EQ(ready, 1);
  EXPECT_EQ(due, 1);
  EXPECT_EQ(posted, 1);
  // A fired deadline and a cancelled one leave nothing on the host.
  EXPECT_EQ(host.DeadlineCount(), 0u);
  // Removing through the guarded loop must take the source off the host too.
  loop.RemoveSource(source);
  EXPECT_EQ(host.SourceCount(), 0u);
  EXPECT_TRUE(errors.empty());
}

// Each way in raises once; afterwards the program's loop holds none of the module's work and
// runs nothing of it, however often it turns.
struct Failure {
  // `name` becomes the test's suffix through the generator below; `raise` installs one throwing
  // callback on the loop, given the pipe's read end.
  const char* name;
  void (*raise)(GuardedLoop&, int fd);
};

// Deriving from the fixture gives each parameter its own host, pipe and error list.
class GuardedLoopFailureTest : public GuardedLoopTest, public testing::WithParamInterface<Failure> {};

TEST_P(GuardedLoopFailureTest, IsToldOnceAndLeavesTheProgramsLoop) {
  int calls = 0;
  // Work of the module's that must stop with the failure.
  loop.AddSource(fds_[0], POLLIN, [&](short) { ++calls; });
  // An hour away, it never comes due in this test: it is only there to show that the failure
  // removes it from the host.
  loop.AddDeadline(EventLoop::Clock::now() + std::chrono::hours(1), [&] { ++calls; });
  GetParam().raise(loop, fds_[0]);
  // Three turns: the exception must not escape the host's RunOnce, and the later turns show that
  // nothing is run or reported again.
  for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(host.RunOnce(false));
  // Exactly one report, carrying the exception's what() text.
  ASSERT_EQ(errors, std::vector<std::string>{"bridge broke"});
  EXPECT_TRUE(loop.Failed());
  EXPECT_EQ(host.SourceCount(), 0u) << "a readable source left behind would make every wait return";
  EXPECT_EQ(host.DeadlineCount(), 0u);
  loop.Post([&] { ++calls; });
  // Once failed, AddSource returns 0 and puts nothing on the host.
  EXPECT_EQ(loop.AddSource(fds_[0], POLLIN, [&](short) { ++calls; }), 0u);
  host.RunOnce(false);
  // The readable source added above may run in the same turn before the throwing one, so one call
  // is allowed and no more.
  EXPECT_LE(calls, 1) << "at most the first turn's own source ran before the failure";
}

INSTANTIATE_TEST_SUITE_P(
    WaysIn, GuardedLoopFailureTest,
    testing::Values(
        Failure{"Ready",
                [](GuardedLoop& l, int fd) {
                  l.AddSource(fd, POLLIN, [](short) { throw std::runtime_error("bridge broke"); });
                }},
        Failure{"Prepare",
                [](GuardedLoop& l, int fd) {
                  // Events 0 keeps poll from ever waking this source, so the throw can only come
                  // from the fourth argument, the prepare callback.
                  l.AddSource(
                      fd, 0, [](short) {}, []() -> bool { throw std::runtime_error("bridge broke"); });
                }},
        Failure{"Deadline",
                [](GuardedLoop& l, int) {
                  l.AddDeadline(EventLoop::Clock::now(), [] { throw std::runtime_error("bridge broke"); });
                }},
        Failure{"Posted",
                [](GuardedLoop& l, int) { l.Post([] { throw std::runtime_error("bridge broke"); }); }}),
    [](const testing::TestParamInfo<Failure>& param) { return std::string(param.param.name); });

// The guarded loop is destroyed before the host takes a turn, so neither the post nor the due
// deadline may run, and no deadline may stay on the host. A null reporter is accepted.
TEST(GuardedLoopLifetime, WorkPostedBeforeTheLoopWentRunsNothing) {
  PollLoop host;
  int calls = 0;
  {
    GuardedLoop loop(host, nullptr);
    loop.Post([&] { ++calls; });
    loop.AddDeadline(EventLoop::Clock::now(), [&] { ++calls; });
  }
  host.RunOnce(false);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(host.DeadlineCount(), 0u);
}

}  // namespace
