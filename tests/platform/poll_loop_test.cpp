/*
 * Exercises PollLoop, which watches file descriptors, runs timed deadlines and posted work, one
 * turn per RunOnce call. RunOnce(false) polls without blocking, while RunOnce(true) blocks until a
 * source is ready, a deadline is due, posted work is waiting or a prepare hook reports buffered
 * work; the return value says whether anything ran. Prepare hooks run before each wait and may
 * change what their source waits for. Several tests check that callbacks may remove sources,
 * cancel deadlines or add new ones while a turn is running. The Pipe helper supplies nonblocking
 * descriptors whose readiness the tests control.
 */
#include "platform/poll_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::PollLoop;
using namespace std::chrono_literals;

// A pipe whose read end the loop watches.
class Pipe {
 public:
  // Both ends are nonblocking, so Drain stops when the pipe is empty instead of hanging. If pipe2
  // fails, both ends stay -1.
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      read_ = fds[0];
      write_ = fds[1];
    }
  }
  ~Pipe() {
    if (read_ >= 0) close(read_);
    if (write_ >= 0) close(write_);
  }
  int ReadEnd() const { return read_; }
  void Write(const std::string& text) {
    // Each Write must go out whole in one call; the short texts used here fit in the pipe's
    // buffer.
    ASSERT_EQ(write(write_, text.data(), text.size()), ssize_t(text.size()));
  }
  std::string Drain() {
    std::string out;
    char buffer[64];
    ssize_t n;
    while ((n = read(read_, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }
  void CloseWriteEnd() {
    // Setting the end to -1 keeps the destructor from closing it a second time. With no writer
    // left, poll reports POLLHUP on the read end.
    close(write_);
    write_ = -1;
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

TEST(PollLoop, WithNothingReadyAndNoWaitReturnsAtOnceHavingRunNothing) {
  PollLoop loop;
  Pipe pipe;
  int calls = 0;
  loop.AddSource(pipe.ReadEnd(), POLLIN, [&](short) { ++calls; });
  // Nothing has been written yet, so the poll finds nothing ready and the callback must not run.
  EXPECT_FALSE(loop.RunOnce(false));
  EXPECT_EQ(calls, 0);
}

TEST(PollLoop, APipeWithDataRunsItsCallbackWithTheReadyEvents) {
  PollLoop loop;
  Pipe pipe;
  std::vector<std::string> got;
  short seen = 0;
  loop.AddSource(pipe.ReadEnd(), POLLIN, [&](short revents) {
    seen = revents;
    got.push_back(pipe.Drain());
  });
  pipe.Write("abc");
  EXPECT_TRUE(loop.RunOnce(true));
  EXPECT_EQ(got, std::vector<std::string>{"abc"});
  EXPECT_TRUE(seen & POLLIN);
  // Drained: a second turn without wait finds nothing.
  EXPECT_FALSE(loop.RunOnce(false));
  EXPECT_EQ(got.size(), 1u);
}

TEST(PollLoop, AWaitBlocksUntilAnotherThreadWrites) {
  PollLoop loop;
  Pipe pipe;
  std::string got;
  loop.AddSource(pipe.ReadEnd(), POLLIN, [&](short) { got = pipe.Drain(); });
  std::thread writer([&] {
    // The writer sleeps 50 ms. The check below allows 40 ms, leaving slack for timer granularity,
    // and proves that the turn really blocked.
    std::this_thread::sleep_for(50ms);
    pipe.Write("late");
  });
  const auto start = PollLoop::Clock::now();
  EXPECT_TRUE(loop.RunOnce(true));
  writer.join();
  EXPECT_EQ(got, "late");
  EXPECT_GE(PollLoop::Clock::now() - start, 40ms);
}

TEST(PollLoop, AClosedPeerIsReportedAsHangUp) {
  PollLoop loop;
  Pipe pipe;
  short seen = 0;
  loop.AddSource(pipe.ReadEnd(), POLLIN, [&](short revents) { seen = revents; });
  pipe.CloseWriteEnd();
  EXPECT_TRUE(loop.RunOnce(true));
  EXPECT_TRUE(seen & POLLHUP);
}

TEST(PollLoop, ADeadlineFiresOnceWhenItsTimeHasCome) {
  PollLoop loop;
  int fired = 0;
  const auto start = PollLoop::Clock::now();
  // The deadline is 30 ms away. A turn without a wait finds it not yet due. A waiting turn with no
  // sources can only end at the nearest deadline, so it returns after at least 30 ms, and the
  // fired deadline is then removed.
  loop.AddDeadline(start + 30ms, [&] { ++fired; });
  EXPECT_FALSE(loop.RunOnce(false));  // not yet
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(loop.RunOnce(true));  // no source: the wait ends at the deadline
  EXPECT_EQ(fired, 1);
  EXPECT_GE(PollLoop::Clock::now() - start, 30ms);
  EXPECT_EQ(loop.DeadlineCount(), 0u);
  EXPECT_FALSE(loop.RunOnce(false));
  EXPECT_EQ(fired, 1);
}

TEST(PollLoop, DeadlinesFireInTheirOwnOrderNotTheOrderAdded) {
  PollLoop loop;
  std::vector<int> order;
  // Both early deadlines are about a second in the past. The one added second is due first, so it
  // runs first. The deadline an hour away neither runs nor delays this turn.
  const auto past = PollLoop::Clock::now() - 1s;
  loop.AddDeadline(past + 20ms, [&] { order.push_back(2); });
  loop.AddDeadline(past + 10ms, [&] { order.push_back(1); });
  loop.AddDeadline(PollLoop::Clock::now() + 1h, [&] { order.push_back(3); });
  EXPECT_TRUE(loop.RunOnce(true));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(loop.DeadlineCount(), 1u);
}

TEST(PollLoop, ACancelledDeadlineNeverFiresAndNoLongerBoundsTheWait) {
  PollLoop loop;
  Pipe pipe;
  int fired = 0;
  auto id = loop.AddDeadline(PollLoop::Clock::now() + 20ms, [&] { ++fired; });
  // Cancelling before the first turn removes the deadline outright. If it were still pending, the
  // wait would end at 20 ms with the pipe still empty, and RunOnce would return before the
  // writer's 80 ms.
  loop.CancelDeadline(id);
  EXPECT_EQ(loop.DeadlineCount(), 0u);
  std::string got;
  loop.AddSource(pipe.ReadEnd(), POLLIN, [&](short) { got = pipe.Drain(); });
  std::thread writer([&] {
    std::this_thread::sleep_for(80ms);
    pipe.Write("x");
  });
  EXPECT_TRUE(loop.RunOnce(true));  // wakes for the pipe, not at the cancelled deadline
  writer.join();
  EXPECT_EQ(got, "x");
  EXPECT_EQ(fired, 0);
}

TEST(PollLoop, ADeadlineCallbackMayCancelAnotherDueOneAndAddANewOne) {
  PollLoop loop;
  std::vector<std::string> ran;
  const auto past = PollLoop::Clock::now() - 1s;
  PollLoop::DeadlineId second = 0;
  // Both the first and second deadlines are due in the same turn. The first one's callback cancels
  // the second and adds a new deadline that is already due, and that new one still runs within
  // this turn, giving "first" then "added".
  loop.AddDeadline(past, [&] {
    ran.push_back("first");
    loop.CancelDeadline(second);
    loop.AddDeadline(PollLoop::Clock::now() - 1ms, [&] { ran.push_back("added"); });
  });
  second = loop.AddDeadline(past + 1ms, [&] { ran.push_back("second"); });
  EXPECT_TRUE(loop.RunOnce(false));
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "added"}));
}

TEST(PollLoop, ASourceRemovedInsideItsOwnCallbackIsNeverCalledAgain) {
  PollLoop loop;
  Pipe pipe;
  int calls = 0;
  PollLoop::SourceId id = 0;
  // The id is stored before any callback can run, because callbacks run only inside RunOnce.
  id = loop.AddSource(pipe.ReadEnd(), POLLIN, [&](short) {
    ++calls;
    loop.RemoveSource(id);
    // Still valid here although the source is gone: the loop holds the running callback.
    EXPECT_GE(calls, 1);
  });
  pipe.Write("1");
  EXPECT_TRUE(loop.RunOnce(true));
  EXPECT_EQ(loop.SourceCount(), 0u);
  EXPECT_FALSE(loop.RunOnce(false));  // the data is still unread, but nobody watches it now
  EXPECT_EQ(calls, 1);
}

TEST(PollLoop, ACallbackRemovingAnotherReadySourceKeepsItFromRunning) {
  PollLoop loop;
  Pipe first, second;
  int firstCalls = 0, secondCalls = 0;
  PollLoop::SourceId secondId = 0;
  // Both pipes are ready in the same turn. The test relies on the first-added source running
  // first, so that its removal of the second takes effect before the second's turn.
  auto remover = [&](short) {
    ++firstCalls;
    loop.RemoveSource(secondId);
    first.Drain();
  };
  loop.AddSource(first.ReadEnd(), POLLIN, remover);
  secondId = loop.AddSource(second.ReadEnd(), POLLIN, [&](short) { ++secondCalls; });
  first.Write("a");
  second.Write("b");
  EXPECT_TRUE(loop.RunOnce(true));
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 0);
}

TEST(PollLoop, APrepareThatReportsWorkKeepsTheWaitFromBlocking) {
  PollLoop loop;
  Pipe pipe;
  bool buffered = true;
  int prepares = 0;
  // The pipe stays empty, so RunOnce(true) returns only because the prepare reported work. The
  // prepare is called once per turn.
  loop.AddSource(
      pipe.ReadEnd(), POLLIN, [](short) {},
      [&] {
        ++prepares;
        return buffered;
      });
  EXPECT_TRUE(loop.RunOnce(true));  // would block forever if the prepare were ignored
  EXPECT_EQ(prepares, 1);
  buffered = false;
  // Once the prepare reports no work, a turn without a wait finds nothing, but it still calls the
  // prepare.
  EXPECT_FALSE(loop.RunOnce(false));
  EXPECT_EQ(prepares, 2);
}

TEST(PollLoop, APrepareMayChangeWhatItsSourceWaitsFor) {
  PollLoop loop;
  Pipe pipe;
  PollLoop::SourceId id = 0;
  short seen = 0;
  // The write end of a pipe is writable at once: a source switched to POLLOUT in its prepare wakes.
  int writeEnd = -1;
  {
    int fds[2];
    // The read end is closed at once, so the write end has no reader. Depending on the system,
    // poll may report it as POLLERR rather than POLLOUT, which is why both are accepted below.
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    close(fds[0]);
    writeEnd = fds[1];
  }
  // The source is added waiting for no events at all. Only the prepare's switch to POLLOUT, made
  // before the poll, lets it wake.
  id = loop.AddSource(
      writeEnd, 0, [&](short revents) { seen = revents; },
      [&] {
        loop.SetEvents(id, POLLOUT);
        return false;
      });
  EXPECT_TRUE(loop.RunOnce(true));
  EXPECT_TRUE(seen & (POLLOUT | POLLERR));
  close(writeEnd);
}

}  // namespace

namespace {

// Posted work runs at the start of the next turn without blocking, even though the only source
// never becomes ready. Work posted from inside posted work waits for the following turn.
// PostedTurns counts the turns that ran posted work, here 1 and then 2, and a turn with nothing
// posted leaves the count unchanged.
TEST(PollLoop, PostedWorkRunsAtTheNextTurnInOrderWithoutWaitingAndIsCounted) {
  PollLoop loop;
  Pipe idle;  // never ready: a wait would block
  loop.AddSource(idle.ReadEnd(), POLLIN, [](short) {});
  std::vector<int> ran;
  loop.Post([&] {
    ran.push_back(1);
    // Posted from posted work: the turn after.
    loop.Post([&] { ran.push_back(3); });
  });
  loop.Post([&] { ran.push_back(2); });
  EXPECT_TRUE(ran.empty());
  const auto start = PollLoop::Clock::now();
  EXPECT_TRUE(loop.RunOnce(true));
  EXPECT_LT(PollLoop::Clock::now() - start, 1s);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(loop.PostedTurns(), 1u);
  EXPECT_TRUE(loop.RunOnce(true));
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(loop.PostedTurns(), 2u);
  EXPECT_FALSE(loop.RunOnce(false));
  EXPECT_EQ(loop.PostedTurns(), 2u);
}

}  // namespace
